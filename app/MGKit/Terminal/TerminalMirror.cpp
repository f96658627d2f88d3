/*
 * Replays the emulator's updates into a local grid and scrollback, and collects the touched rows
 * as damage until the view takes them. Readers reach a row through one lookup, where negative
 * numbers mean scrollback. Input goes the other way, through an encoder whose modes follow the
 * updates and whose size follows the grid.
 */
#include "MGKit/Terminal/TerminalMirror.hpp"
#include "MGKit/Terminal/TerminalText.hpp"

#include <algorithm>

namespace mgkit {

namespace {

namespace modes = TerminalInputModes;

// The right half of a wide character: an empty cell after one of two columns.
bool wideTail(const std::vector<TerminalCell>& cells, std::size_t c) {
    // An empty cell after a narrow one is a real blank, so the width of the left neighbour
    // decides.
    return c > 0 && cells[c].text.isEmpty() && cells[c - 1].width == 2;
}

} // namespace

TerminalMirror::TerminalMirror(int rows, int cols)
    : rows_(std::max(rows, 1)), cols_(std::max(cols, 1)), grid_(std::size_t(rows_)), encoder_(rows_, cols_) {
    // `onInput` is looked up at each call, so the owner may set or replace it after construction.
    encoder_.onInput = [this](const QByteArray& bytes) {
        if (onInput) onInput(bytes);
    };
}

void TerminalMirror::setModes(std::uint32_t m) {
    if (m == modes_) return;
    modes_ = m;
    const auto on = [m](std::uint32_t bit) { return (m & bit) != 0; };
    QByteArray bytes = on(modes::applicationCursor) ? "\x1b[?1h" : "\x1b[?1l";
    // In libvterm a reset of any one of these turns mouse reporting off, so all resets come before
    // the sets. The last set wins: with click and move both on, move stays.
    bytes += "\x1b[?1000l\x1b[?1002l\x1b[?1003l";
    if (on(modes::mouseClick)) bytes += "\x1b[?1000h";
    if (on(modes::mouseDrag)) bytes += "\x1b[?1002h";
    if (on(modes::mouseMove)) bytes += "\x1b[?1003h";
    bytes += "\x1b[?1005l\x1b[?1006l\x1b[?1015l";
    if (on(modes::mouseUtf8)) bytes += "\x1b[?1005h";
    if (on(modes::mouseSgr)) bytes += "\x1b[?1006h";
    if (on(modes::mouseRxvt)) bytes += "\x1b[?1015h";
    bytes += on(modes::bracketedPaste) ? "\x1b[?2004h" : "\x1b[?2004l";
    // Feeding as a replay keeps the encoder from sending replies of its own.
    encoder_.feed(bytes, true);
}

std::uint32_t TerminalMirror::apply(terminal_link::Update&& u) {
    // Clearing comes first, because the lines pushed by this same update belong to the new screen.
    if (u.fresh) {
        scrollback_.clear();
        damage(0, rows_ - 1);
    }
    for (auto& row : u.pushed) {
        // Each line goes to the front, so the last one pushed becomes row -1; at the limit the
        // oldest makes room.
        if (scrollback_.size() >= TerminalScreen::scrollbackLimit) scrollback_.pop_back();
        scrollback_.push_front(std::move(row));
    }
    for (std::size_t i = 0; i < u.damaged.size(); ++i) {
        const auto at = std::size_t(u.firstDamaged) + i;
        // Rows that do not fit the present grid are dropped.
        if (u.firstDamaged < 0 || at >= grid_.size()) break;
        grid_[at] = std::move(u.damaged[i]);
    }
    if (!u.damaged.empty()) damage(u.firstDamaged, u.firstDamaged + int(u.damaged.size()) - 1);
    // Compared before the new cursor is stored, since both the row it leaves and the row it enters
    // need painting.
    if (cursor_ != u.cursor || cursorVisible_ != u.cursorVisible) {
        damage(cursor_.row, cursor_.row);
        damage(u.cursor.row, u.cursor.row);
    }
    if (altScreen_ != u.altScreen) damage(0, rows_ - 1);
    cursor_ = u.cursor;
    cursorVisible_ = u.cursorVisible;
    altScreen_ = u.altScreen;
    title_ = std::move(u.title);
    parsed_ = u.parsed;
    // An update without modes leaves the encoder as it was.
    if (u.modes) setModes(*u.modes);
    return u.bells;
}

void TerminalMirror::resize(int rows, int cols) {
    rows_ = std::max(rows, 1);
    cols_ = std::max(cols, 1);
    // Rows keep their old cells, whose count may differ from `cols_` until an update replaces
    // them, so readers check both.
    grid_.resize(std::size_t(rows_));
    encoder_.resize(rows_, cols_);
    damage(0, rows_ - 1);
}

void TerminalMirror::damage(int first, int last) { damage_.add(first, last, rows_); }

std::optional<std::pair<int, int>> TerminalMirror::takeDamage() { return damage_.take(rows_); }

const TerminalMirror::Row* TerminalMirror::line(int row) const {
    if (row < 0) {
        // Row -1 is index 0, the newest line; row -3 is index 2.
        const auto back = std::size_t(-row - 1);
        return back < scrollback_.size() ? &scrollback_[back] : nullptr;
    }
    if (row >= rows_) return nullptr;
    return &grid_[std::size_t(row)];
}

TerminalCell TerminalMirror::cell(int row, int col) const {
    // Only screen rows are cut at `cols_`; a scrollback line may be wider and is bounded by its
    // own length.
    if (col < 0 || (row >= 0 && col >= cols_)) return {};
    const auto* l = line(row);
    if (!l || std::size_t(col) >= l->cells.size()) return {};
    return l->cells[std::size_t(col)];
}

void TerminalMirror::runs(int row, std::span<const int> breaks, std::vector<TerminalRun>& out) const {
    const auto* l = line(row);
    const int kept = l ? std::min(cols_, int(l->cells.size())) : 0;
    terminal_runs::split(cols_, kept, breaks, out, [&](TerminalRun& run, int col, int limit) {
        const auto& cells = l->cells;
        const auto& first = cells[std::size_t(col)];
        // The run borrows the first cell's attributes; its text and width are reset because they
        // belong to that cell alone.
        run.look = first;
        run.look.text.clear();
        run.look.width = 1;
        int end = col;
        // The first cell is taken without comparison, so a run always advances by at least one
        // column.
        while (end < limit && (end == col || terminal_look::alike(cells[std::size_t(end)], first))) {
            const auto& c = cells[std::size_t(end)];
            if (wideTail(cells, std::size_t(end))) {
                // A right half that starts a run stands in as a blank, so the run's text
                // keeps to its columns.
                if (end == col) run.text += QLatin1Char(' ');
            } else if (c.text.isEmpty()) {
                run.text += QLatin1Char(' ');
            } else {
                run.text += c.text;
            }
            ++end;
        }
        return end;
    });
}

QString TerminalMirror::slice(int row, int first, int last) const {
    QString out;
    const auto* l = line(row);
    if (!l) return out;
    // `last` is inclusive: columns 5 to 200 of a row with 30 cells on an 80-column screen read 5
    // to 29.
    const int end = std::min({last + 1, cols_, int(l->cells.size())});
    for (int c = std::max(first, 0); c < end; ++c) {
        if (wideTail(l->cells, std::size_t(c))) continue;
        const auto& t = l->cells[std::size_t(c)].text;
        if (t.isEmpty()) out += QLatin1Char(' ');
        else out += t;
    }
    return terminal_text::trimmedRight(out);
}

std::optional<QString> TerminalMirror::hyperlinkAt(Pos cell) const {
    const auto* l = line(cell.row);
    if (!l) return std::nullopt;
    // Both ends of a link are inclusive, and the first that covers the column wins.
    for (const auto& link : l->links)
        if (cell.col >= link.first && cell.col <= link.last) return link.uri;
    return std::nullopt;
}

std::vector<std::pair<int, int>> TerminalMirror::hyperlinkColumns(int row) const {
    std::vector<std::pair<int, int>> out;
    if (const auto* l = line(row))
        for (const auto& link : l->links) out.emplace_back(link.first, link.last);
    return out;
}

} // namespace mgkit
