#pragma once
// How near the visible part of the transcript each row lies, for the attachments it shows: a row
// within a screen of it fetches its media, one a few screens off reads only its pictures' headers
// (so it has its height before it scrolls in), and rows further away fetch nothing. A row's place
// is the measured heights of the rows above it, stacked from the entries' top; a row not measured
// yet adds nothing, like in parking.
//
// The gate keeps the rows' heights in a sum tree, so a scroll step judges only the rows near the
// old and the new visible part instead of walking the whole chat: on a long chat that walk, and
// the flags of every row it marked changed, were most of a scroll step.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "MGKit/Transcript/TranscriptRowPlaces.hpp"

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

    using Heights = std::unordered_map<std::string, double>;

    // The rows in order with their measured heights (a row absent from `heights` is not
    // measured); the next placing judges every row.
    void setRows(std::span<const std::string> rowIds, const Heights& heights);
    // The same when rows were put in before the last ones: only those are looked up, and the last
    // placing's judgement of the others stands, so the next placing names the places whose reach
    // changed (the new rows' among them). False when the rows are not such, and set as `setRows` does.
    bool putBefore(std::span<const std::string> rowIds, const Heights& heights);
    // A row's height changed; none when it is no longer measured. A row not in the rows is ignored.
    void measured(const std::string& rowId, const double* height);
    // Whether the rows were set since the last reset.
    bool hasRows() const noexcept { return synced_; }
    // The sum of the measured heights.
    double rowsHeight() const;

    // Judges the rows near the old and the new visible part; the places (in the rows) whose reach
    // changed, or none when every row was judged anew (new rows). Nothing reaches anything before
    // the viewport's height is known.
    std::optional<std::vector<std::size_t>> place(double entriesTop, double visibleTop, double viewportHeight);
    // None for a row the last placing did not judge.
    MediaReach reach(const std::string& rowId) const;
    // The same by the row's place in the rows.
    MediaReach reachAt(std::size_t at) const;
    bool judged(const std::string& rowId) const;
    bool isDue(double visibleTop, double viewportHeight) const;
    void reset();

private:
    // The sum of the heights of the rows before `end`.
    double sumBefore(std::size_t end) const;
    // The first row whose rows up to and including it sum to at least `total`; the row count if none.
    std::size_t firstReaching(double total) const;
    void setHeight(std::size_t at, double height);
    void fill(std::size_t fresh, const Heights& heights);
    // The rows that may reach anything for a visible part: [first, last).
    std::pair<std::size_t, std::size_t> span(double entriesTop, double visibleTop, double viewportHeight) const;
    void judge(std::size_t from, std::size_t to, double entriesTop, double visibleTop, double viewportHeight,
               std::vector<std::size_t>* changed);

    TranscriptRowPlaces rows_;
    std::vector<double> heights_;
    std::vector<bool> measured_;
    // Sums of the heights over halves, a node the sum of its two below, the rows at the leaves
    // from `leaves_`: a changed height sums its nodes again, so no rounding of past changes
    // builds up.
    std::vector<double> tree_;
    std::size_t leaves_ = 0;
    std::vector<MediaReach> reach_;
    // The rows the last placing judged near, and whether a placing was made since the rows were set.
    std::pair<std::size_t, std::size_t> near_{0, 0};
    bool placed_ = false;
    bool synced_ = false;
    std::optional<double> placedTop_;
    double placedViewport_ = 0;
};

} // namespace mgkit
