#pragma once
// What the app holds of a terminal's screen while its emulator runs in a process of its own
// (`TerminalEmulator`): the rows, the lines that scrolled off, the cursor and the modes, as the
// emulator's updates tell them. The view reads and paints it as it would the emulator itself.
//
// Keys, pastes and clicks are encoded here, by an engine that reads only the bytes this mirror
// writes to set the modes the emulator reported: no byte of a program's output reaches it.
//
// Not thread-safe; one owner on the GUI thread.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

#include "MGKit/Terminal/TerminalDamage.hpp"
#include "MGKit/Terminal/TerminalLink.hpp"
#include "MGKit/Terminal/TerminalScreen.hpp"
#include "MGKit/Terminal/TerminalText.hpp"

namespace mgkit {

class TerminalMirror : public terminal_text::RowTexts<TerminalMirror, TerminalPos> {
public:
    using Key = TerminalScreen::Key;
    using Modifiers = TerminalModifiers;
    using Pos = TerminalScreen::Pos;

    TerminalMirror(int rows, int cols);

    // Takes an update; the bells it rang.
    std::uint32_t apply(terminal_link::Update&& update);
    // The emulator follows.
    void resize(int rows, int cols);
    int rows() const noexcept { return rows_; }
    int cols() const noexcept { return cols_; }
    // Output bytes the emulator had read when it sent the update shown.
    std::uint64_t parsed() const noexcept { return parsed_; }

    // As `TerminalScreen`'s of the same names.
    TerminalCell cell(int row, int col) const;
    void runs(int row, std::span<const int> breaks, std::vector<TerminalRun>& out) const;
    // `rowText(row)`, `text()` and `text(from, to)` as `terminal_text::RowTexts` reads them.
    int scrollbackSize() const noexcept { return int(scrollback_.size()); }
    std::optional<std::pair<int, int>> takeDamage();
    std::optional<QString> hyperlinkAt(Pos cell) const;
    std::vector<std::pair<int, int>> hyperlinkColumns(int row) const;
    Pos cursor() const noexcept { return cursor_; }
    bool cursorVisible() const noexcept { return cursorVisible_; }
    const QString& title() const noexcept { return title_; }
    bool reportsMouse() const noexcept { return encoder_.reportsMouse(); }
    bool altScreen() const noexcept { return altScreen_; }

    void type(const QString& text, Modifiers mods = {}) { encoder_.type(text, mods); }
    void press(Key key, Modifiers mods = {}) { encoder_.press(key, mods); }
    void pressFunction(int n, Modifiers mods = {}) { encoder_.pressFunction(n, mods); }
    void paste(const QString& text) { encoder_.paste(text); }
    void mouseButton(Pos at, int button, bool pressed, Modifiers mods = {}) { encoder_.mouseButton(at, button, pressed, mods); }
    void mouseMove(Pos at, Modifiers mods = {}) { encoder_.mouseMove(at, mods); }

    std::function<void(const QByteArray&)> onInput;

private:
    friend class terminal_text::RowTexts<TerminalMirror, TerminalPos>;
    using Row = terminal_link::Row;
    const Row* line(int row) const;
    QString slice(int row, int first, int last) const;
    void damage(int first, int last);
    void setModes(std::uint32_t modes);

    int rows_;
    int cols_;
    std::vector<Row> grid_;
    std::deque<Row> scrollback_; // newest first
    Pos cursor_;
    bool cursorVisible_ = true;
    bool altScreen_ = false;
    QString title_;
    std::uint64_t parsed_ = 0;
    std::uint32_t modes_ = 0;
    TerminalDamage damage_;
    TerminalScreen encoder_;
};

} // namespace mgkit
