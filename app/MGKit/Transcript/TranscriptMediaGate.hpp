#pragma once
// How near the visible part of the transcript each row lies, for the attachments it shows: a row
// within a screen of it fetches its media, one a few screens off reads only its pictures' headers
// (so it has its height before it scrolls in), and rows further away fetch nothing. A row's place
// is the measured heights of the rows above it, stacked from the entries' top; a row not measured
// yet adds nothing, like in parking.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

namespace mgkit {

enum class MediaReach { none = 0, header = 1, bytes = 2 };

class TranscriptMediaGate {
public:
    // In viewport heights from the top of the visible part.
    static constexpr double bytesAbove = 1, bytesBelow = 2;
    static constexpr double headerAbove = 3, headerBelow = 4;
    // Scrolling less than this part of a viewport since the last placing moves no row's reach by
    // much, so it is not worth a new one.
    static constexpr double placeStep = 0.25;

    // Judges every row; true when a row's reach changed. Nothing reaches anything before the
    // viewport's height is known.
    bool place(std::span<const std::string> rowIds, const std::unordered_map<std::string, double>& heights, double entriesTop,
               double visibleTop, double viewportHeight);
    // None for a row the last placing did not judge.
    MediaReach reach(const std::string& rowId) const;
    bool judged(const std::string& rowId) const { return reach_.contains(rowId); }
    bool isDue(double visibleTop, double viewportHeight) const;
    void reset();

private:
    std::unordered_map<std::string, MediaReach> reach_;
    std::optional<double> placedTop_;
    double placedViewport_ = 0;
};

} // namespace mgkit
