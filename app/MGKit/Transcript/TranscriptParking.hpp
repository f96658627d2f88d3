#pragma once
// Which transcript rows are parked: a parked row keeps its place and its last measured height,
// but the view draws only a clear spacer of that height. A row coming back is held at its old
// height for a moment, so rebuilding it cannot move the content under the reader's eyes.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace mgkit {

class TranscriptParking {
public:
    enum class Mode { end, view, off };

    static constexpr double releaseDelay = 0.3;

    // Called on every build with the shown rows in order.
    void update(std::vector<std::string> rowIds, Mode mode);
    // The same with the rows of the last update.
    void update(Mode mode);
    void measured(const std::string& rowId, double height);
    const double* heldHeight(const std::string& rowId) const;
    // Forgets every measurement and unparks everything without holding; true when anything was
    // parked or held.
    bool reset();
    // A new scroll position; true when rows were parked or unparked.
    bool scrolled(double visibleTop);
    // Ends the holding of unparked rows (the caller waits `releaseDelay` first); true when it
    // released anything.
    bool releaseHeld();

    const std::set<std::string>& parked() const noexcept { return parked_; }
    const std::set<std::string>& wereParked() const noexcept { return wereParked_; }
    const std::set<std::string>& holding() const noexcept { return holding_; }
    const std::map<std::string, double>& heights() const noexcept { return heights_; }
    Mode mode() const noexcept { return mode_; }
    const std::vector<std::string>& rowIds() const noexcept { return rowIds_; }
    double passTop() const noexcept { return passTop_; }
    double visibleTop() const noexcept { return visibleTop_; }

    double viewportHeight = 0;

private:
    void park(const std::string& rowId);
    void unpark(const std::string& rowId);
    void parkAboveEnd();
    bool parkAroundView();

    std::set<std::string> parked_;
    std::set<std::string> wereParked_;
    std::set<std::string> holding_;
    std::map<std::string, double> heights_;
    std::map<std::string, double> passHeights_;
    std::vector<std::string> rowIds_;
    Mode mode_ = Mode::off;
    double visibleTop_ = 0;
    double passTop_ = 0;
};

} // namespace mgkit
