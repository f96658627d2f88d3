#pragma once
// A screen's text from the slices of its rows: the whole screen, and the span between two cells.
// The engine's screen and the app's mirror of it each slice their own cells.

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

} // namespace mgkit::terminal_text
