#pragma once
// A screen's text from the slices of its rows: the whole screen, and the span between two cells.
// The engine's screen and the app's mirror of it each slice their own cells, and read the same
// texts out of them.

#include <utility>

#include <QString>
#include <QStringList>

namespace mgkit::terminal_text {

// Without its trailing blanks, as a terminal's copied line reads.
inline QString trimmedRight(QString s) {
    auto n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    s.truncate(n);
    return s;
}

// `slice(row, first, last)`: the text of one row's columns first to last.
template <class Slice>
QString screen(int rows, int cols, const Slice& slice) {
    QStringList out;
    for (int r = 0; r < rows; ++r) out << slice(r, 0, cols - 1);
    return out.join(QLatin1Char('\n'));
}

// From one cell to another, whichever comes first.
template <class Pos, class Slice>
QString span(Pos from, Pos to, int cols, const Slice& slice) {
    if (to.row < from.row || (to.row == from.row && to.col < from.col)) std::swap(from, to);
    QStringList out;
    for (int r = from.row; r <= to.row; ++r)
        out << slice(r, r == from.row ? from.col : 0, r == to.row ? to.col : cols - 1);
    return out.join(QLatin1Char('\n'));
}

// The texts a screen reads out of its rows, for a screen that slices them
// (`slice(row, first, last)`, which this base may call) and tells its `rows()` and `cols()`.
template <class Screen, class Pos>
class RowTexts {
public:
    // The row's characters, trailing blanks dropped.
    QString rowText(int row) const { return self().slice(row, 0, self().cols() - 1); }
    // The visible rows joined with line feeds.
    QString text() const { return screen(self().rows(), self().cols(), slicer()); }
    // Text from `from` to `to` (either order, both included, rows may be negative), rows
    // joined with line feeds, each row's trailing blanks dropped.
    QString text(Pos from, Pos to) const { return span(from, to, self().cols(), slicer()); }

private:
    const Screen& self() const { return static_cast<const Screen&>(*this); }
    auto slicer() const {
        return [this](int r, int f, int l) { return self().slice(r, f, l); };
    }
};

} // namespace mgkit::terminal_text
