/*
 * Packs what changed on an emulator's screen into one flat run of bytes and unpacks it on the
 * app's side. Nothing in the bytes names a field, so `encodeUpdate` and `decodeUpdate`, like
 * `writeRow` and `readRow`, must agree on the order and width of every value; a change to one
 * needs the same change in the other. The head comes first, then the lines that scrolled off, then
 * the damaged rows, both kinds in the same row form. Numbers go in the machine's own byte order,
 * which suits two processes of one program on one machine.
 */
#include "MGKit/Terminal/TerminalLink.hpp"

#include <algorithm>

namespace mgkit::terminal_link {

namespace {

class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}
    template <class T>
    void put(T value) {
        // The value's raw bytes, so the type passed in fixes the width: callers cast wherever
        // theirs could differ from what the reader gets.
        out_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void text(const QString& s) {
        // Counts UTF-16 units, not bytes or characters.
        put(std::uint32_t(s.size()));
        out_.append(reinterpret_cast<const char*>(s.utf16()), std::size_t(s.size()) * 2);
    }

private:
    std::string& out_;
};

// Once a read runs short, `bad_` stays set and that read yields zero or an empty string. Callers
// can therefore read several fields and check once, before they trust a count enough to allocate
// by it.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    template <class T>
    T get() {
        T value{};
        if (in_.size() < sizeof value) {
            bad_ = true;
            return value;
        }
        std::memcpy(&value, in_.data(), sizeof value);
        in_.remove_prefix(sizeof value);
        return value;
    }
    QString units(std::size_t n) {
        // Divided rather than multiplied, so a huge `n` cannot overflow the check.
        if (in_.size() / 2 < n) {
            bad_ = true;
            return {};
        }
        QString s(qsizetype(n), Qt::Uninitialized);
        std::memcpy(s.data(), in_.data(), n * 2);
        in_.remove_prefix(n * 2);
        return s;
    }
    QString text() { return units(get<std::uint32_t>()); }
    bool bad() const noexcept { return bad_; }
    bool done() const noexcept { return in_.empty(); }

private:
    std::string_view in_;
    bool bad_ = false;
};

enum : std::uint8_t { sameLook = 1, wide = 2 };

void writeRow(Writer& w, const TerminalScreen& screen, int row) {
    const int cols = screen.cols();
    w.put(std::uint16_t(cols));
    TerminalCell last;
    for (int c = 0; c < cols; ++c) {
        const auto cell = screen.cell(row, c);
        // The first cell carries its look in full, since the reader starts each row without one.
        // Two cells "ab" of one look take 13 bytes (2 of head, 9 of look, 2 of text) and then 4.
        const bool same = c > 0 && terminal_look::alike(cell, last);
        // A cell holds at most six characters, each of one or two units.
        const auto units = std::min<qsizetype>(cell.text.size(), 255);
        w.put(std::uint8_t((same ? sameLook : 0) | (cell.width == 2 ? wide : 0)));
        w.put(std::uint8_t(units));
        if (!same) {
            w.put(cell.fg);
            w.put(cell.bg);
            // Every bit of the look fits in one byte.
            w.put(std::uint8_t(terminal_look::flags(cell)));
        }
        for (qsizetype i = 0; i < units; ++i) w.put(std::uint16_t(cell.text.at(i).unicode()));
        last = cell;
    }
    const auto links = screen.hyperlinkColumns(row);
    w.put(std::uint16_t(std::min<std::size_t>(links.size(), 0xffff)));
    for (std::size_t i = 0; i < links.size() && i < 0xffff; ++i) {
        w.put(std::uint16_t(links[i].first));
        w.put(std::uint16_t(links[i].second));
        // An empty address is still written when no link is found there, as the reader expects a
        // string after each pair of columns.
        w.text(screen.hyperlinkAt({row, links[i].first}).value_or(QString()));
    }
}

bool readRow(Reader& r, Row& row) {
    // Sixteen bits bound the resize below to 65535 cells, even when the body is cut short.
    const int cols = r.get<std::uint16_t>();
    row.cells.resize(std::size_t(cols));
    TerminalCell look;
    for (auto& cell : row.cells) {
        const auto flags = r.get<std::uint8_t>();
        const auto units = r.get<std::uint8_t>();
        if (!(flags & sameLook)) {
            const auto fg = r.get<std::uint32_t>();
            const auto bg = r.get<std::uint32_t>();
            look = terminal_look::cell(fg, bg, r.get<std::uint8_t>());
        }
        // Width and text are set on the cell and not on `look`, so neither carries over to the
        // next cell.
        cell = look;
        cell.width = (flags & wide) ? 2 : 1;
        if (units > 0) cell.text = r.units(units);
        if (r.bad()) return false;
    }
    const int links = r.get<std::uint16_t>();
    row.links.resize(std::size_t(links));
    for (auto& l : row.links) {
        l.first = r.get<std::uint16_t>();
        l.last = r.get<std::uint16_t>();
        l.uri = r.text();
    }
    return !r.bad();
}

} // namespace

// From `u` come only `fresh`, `parsed`, `modes` and `bells`; the rest is read off the screen.
std::string encodeUpdate(const Update& u, TerminalScreen& screen, int pushed, std::optional<std::pair<int, int>> damage) {
    std::string out;
    Writer w(out);
    w.put(std::uint8_t(u.fresh));
    w.put(u.parsed);
    w.put(std::uint16_t(screen.rows()));
    w.put(std::uint16_t(screen.cols()));
    w.put(std::int32_t(screen.cursor().row));
    w.put(std::int32_t(screen.cursor().col));
    w.put(std::uint8_t(screen.cursorVisible() | screen.altScreen() << 1 | screen.reportsMouse() << 2 | u.modes.has_value() << 3));
    // Written even when unknown, to keep the layout fixed; bit 3 of the flags tells a real 0 from
    // none.
    w.put(u.modes.value_or(0));
    w.put(u.bells);
    w.text(screen.title());
    pushed = std::clamp(pushed, 0, screen.scrollbackSize());
    w.put(std::uint32_t(pushed));
    // Scrollback rows are negative, with -1 the newest: three pushed lines go as -3, -2, -1,
    // oldest first.
    for (int row = -pushed; row < 0; ++row) writeRow(w, screen, row);
    w.put(std::int32_t(damage ? damage->first : -1));
    // Both ends of the span count: damage of rows 2 to 4 is sent as first 2, count 3; none is sent
    // as -1 and 0.
    w.put(std::int32_t(damage ? damage->second - damage->first + 1 : 0));
    if (damage)
        for (int row = damage->first; row <= damage->second; ++row) writeRow(w, screen, row);
    return out;
}

std::optional<Update> decodeUpdate(std::string_view body) {
    Reader r(body);
    Update u;
    u.fresh = r.get<std::uint8_t>() != 0;
    u.parsed = r.get<std::uint64_t>();
    u.rows = std::max<int>(1, r.get<std::uint16_t>());
    u.cols = std::max<int>(1, r.get<std::uint16_t>());
    u.cursor.row = r.get<std::int32_t>();
    u.cursor.col = r.get<std::int32_t>();
    const auto flags = r.get<std::uint8_t>();
    u.cursorVisible = flags & 1;
    u.altScreen = flags & 2;
    u.mouse = flags & 4;
    const auto modes = r.get<std::uint32_t>();
    if (flags & 8) u.modes = modes;
    u.bells = r.get<std::uint32_t>();
    u.title = r.text();
    const auto pushed = r.get<std::uint32_t>();
    // Checked before the resize, so a broken count cannot ask for a vast allocation.
    if (r.bad() || pushed > TerminalScreen::scrollbackLimit) return std::nullopt;
    u.pushed.resize(pushed);
    for (auto& row : u.pushed)
        if (!readRow(r, row)) return std::nullopt;
    u.firstDamaged = r.get<std::int32_t>();
    const auto damaged = r.get<std::int32_t>();
    if (r.bad() || damaged < 0 || damaged > u.rows) return std::nullopt;
    u.damaged.resize(std::size_t(damaged));
    for (auto& row : u.damaged)
        if (!readRow(r, row)) return std::nullopt;
    // Bytes left over mean the two sides disagree on the layout, so the whole update is refused.
    if (!r.done()) return std::nullopt;
    return u;
}

} // namespace mgkit::terminal_link
