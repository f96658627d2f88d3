#pragma once
// Which transcript rows are parked: a parked row keeps its place and its last measured height,
// but the view draws only a clear spacer of that height. A row coming back is held at its old
// height for a moment, so rebuilding it cannot move the content under the reader's eyes.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "MGKit/Transcript/TranscriptRowPlaces.hpp"

namespace mgkit {

class TranscriptParking {
public:
    enum class Mode { end, view, off };

    static constexpr double releaseDelay = 0.3;
    // How soon after a scroll, a page or a row's new height the rows are judged again.
    static constexpr double settleDelay = 0.1;

    // Called on every build with the shown rows in order. How many rows were put in before the
    // last update's (0 for the same rows), or none for other rows.
    std::optional<std::size_t> update(std::vector<std::string> rowIds, Mode mode);
    // The same with the rows of the last update.
    void update(Mode mode);
    void measured(const std::string& rowId, double height);
    // What a row not yet measured stands at in the view (an earlier page's row, at the estimate
    // of its kind): a pass places the rows below it by that, not as if it had no height.
    void estimated(const std::string& rowId, double height);
    const double* heldHeight(const std::string& rowId) const;
    // Forgets every measurement and unparks everything without holding; true when anything was
    // parked or held.
    bool reset();
    // A new scroll position; true when rows were parked or unparked. The view pass runs once per
    // half viewport of scrolling.
    bool scrolled(double visibleTop);
    // The scroll settled: the view pass runs if anything it judges by moved since the last one
    // (the position, the rows' places or heights, the viewport's height), so no parked row is left
    // touching the keep window; true when rows were parked or unparked.
    bool settle();
    // Whether `settle()` has anything to judge.
    bool isSettleDue() const noexcept;
    // What the view pass may not park. Everything while an earlier page comes in, until the view
    // has stood its rows and followed the row it holds at the top: the page's rows move every row
    // below them before the view's scroll position does, so a pass then judges rows in view as
    // far. The rows above the viewport for the rest of the page's hold: the page's rows are
    // taking their heights there, as the view follows them. Rows below still park: pages read
    // back one after another, each inside the last one's hold, left every row read back built.
    enum class Hold { none, above, all };
    void hold(Hold held);
    // Where the first row stands in the scroll positions' coordinates (what stands above the rows).
    void setRowsTop(double top);
    double rowsTop() const noexcept { return rowsTop_; }
    // Ends the holding of unparked rows (the caller waits `releaseDelay` first); true when it
    // released anything.
    bool releaseHeld();

    using RowSet = std::unordered_set<std::string>;
    using Heights = std::unordered_map<std::string, double>;
    const RowSet& parked() const noexcept { return parked_; }
    const RowSet& wereParked() const noexcept { return wereParked_; }
    const RowSet& holding() const noexcept { return holding_; }
    const Heights& heights() const noexcept { return heights_; }
    Mode mode() const noexcept { return mode_; }
    const std::vector<std::string>& rowIds() const noexcept { return places_.ids(); }
    // By place in `rowIds()`: whether the row is parked, and its height (NaN while not measured).
    bool isParkedAt(std::size_t at) const noexcept { return at < parkedAt_.size() && parkedAt_[at]; }
    double heightAt(std::size_t at) const noexcept {
        return at < heightAt_.size() ? heightAt_[at] : std::numeric_limits<double>::quiet_NaN();
    }
    double passTop() const noexcept { return passTop_; }
    double visibleTop() const noexcept { return visibleTop_; }

    double viewportHeight = 0;

    // The places (in `rowIds()`) of the rows parked, unparked or released since the last call,
    // so a caller redraws only those; none when any row may have changed (a new row list other
    // than rows put in before the last ones, a reset, the off mode).
    std::optional<std::vector<std::size_t>> takeChangedRows();

private:
    void park(const std::string& rowId, std::size_t at);
    void unpark(const std::string& rowId, std::size_t at);
    void parkAboveEnd();
    bool parkAroundView();
    bool nearFirstRow(double top) const noexcept;

    RowSet parked_;
    RowSet wereParked_;
    RowSet holding_;
    Heights heights_;
    Heights passHeights_;
    // Rows whose height was stored or changed since the last view pass.
    RowSet measuredSincePass_;
    std::vector<std::size_t> changedRows_;
    bool allChanged_ = true;
    TranscriptRowPlaces places_;
    // By place in the rows: each row's height (NaN while not measured) and whether it is parked,
    // so a pass over every row looks none of them up.
    std::vector<double> heightAt_;
    std::vector<char> parkedAt_;
    Heights estimates_;
    std::vector<double> estimateAt_; // 0 without one
    void placeRows(std::optional<std::size_t> prepended);
    Mode mode_ = Mode::off;
    double visibleTop_ = 0;
    double passTop_ = 0;
    double passViewport_ = 0;
    double rowsTop_ = 0;
    // Rows came, went or took other heights since the last view pass: where each stands moved,
    // so the last pass's judgement of them no longer holds.
    bool placesMoved_ = true;
    Hold held_ = Hold::none;
};

} // namespace mgkit
