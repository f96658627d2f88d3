#pragma once
// The hyperlinks a terminal program wrote around text (OSC 8: ESC ] 8 ; params ; URI ST, then
// the text, then the same with an empty URI). Each is kept as the span of cells it covered and
// the text they held; it counts only while those cells still show that text, so text written
// over it later is not taken for the link. Whether an address may be opened is not decided
// here: terminal output is outside input, and the view offers only http and https on a click.
//
// Lines are counted from the first line the terminal ever showed, so spans keep their place as
// lines scroll into the scrollback.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

namespace mgkit {

class TerminalHyperlinks {
public:
    static constexpr std::size_t maxLinks = 256;
    static constexpr qsizetype maxUriBytes = 2048;

    struct Place {
        std::int64_t line = 0;
        int col = 0;
        friend auto operator<=>(const Place&, const Place&) = default;
    };
    struct Span {
        QString uri;
        Place from; // the first cell
        Place to;   // the last cell
        QString text;
    };
    // The text the cells of a span show now.
    using TextOf = std::function<QString(Place from, Place to)>;

    // An OSC 8 sequence's body after "8;" ("params;URI"), met with the cursor at `at`. A
    // non-empty URI opens a link (ending one still open); an empty one ends it.
    void sequence(const QByteArray& body, Place at, int cols, const TextOf& textOf);
    // The URI of the link covering that cell, while its text is still there.
    std::optional<QString> at(Place cell, const TextOf& textOf) const;
    // The column ranges [first, last] of one line that links cover, for drawing them as links.
    std::vector<std::pair<int, int>> columns(std::int64_t line, int cols, const TextOf& textOf) const;
    std::size_t size() const noexcept { return spans_.size(); }

private:
    void end(Place at, int cols, const TextOf& textOf);

    std::optional<std::pair<QString, Place>> open_;
    std::deque<Span> spans_;
};

} // namespace mgkit
