#pragma once
// The height of the transcript's row stack. While it keeps its height, a pacing step that makes
// rows shorter (a call finishing, a group folding) does not make the stack shorter: the height
// from before the step stays until the content grows back to it, and the space left sits just
// above the trailing rows.

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace mgkit {

class TranscriptStack {
public:
    static constexpr double growWindow = 0.22;

    // The stack's height for the rows' natural height at a width; `now` in monotonic seconds.
    double height(double width, double natural, bool keepsHeight, int shrinkStep, double now);
    // Top of each row in a stack of `height`: the gap sits before the first trailing row.
    static std::vector<double> tops(const std::vector<double>& heights, std::size_t firstTrailing, double height);
    void reset() { *this = TranscriptStack{}; }

private:
    std::map<double, double> natural_;
    std::map<double, double> kept_;
    std::set<double> shrunk_;
    std::set<double> awaitsShrink_;
    double awaitsUntil_ = 0;
    std::optional<int> shrinkStep_;
};

} // namespace mgkit
