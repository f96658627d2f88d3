#pragma once
// The rows of a screen changed since the view last drew it: one span, grown by each change.

#include <algorithm>
#include <optional>
#include <utility>

namespace mgkit {

class TerminalDamage {
public:
    // Rows first to last of a screen of `rows` rows; what lies outside it is dropped.
    void add(int first, int last, int rows) {
        first = std::max(first, 0);
        last = std::min(last, rows - 1);
        if (last < first) return;
        first_ = first_ < 0 ? first : std::min(first_, first);
        last_ = std::max(last_, last);
    }
    // The span, once; within a screen that may have shrunk since.
    std::optional<std::pair<int, int>> take(int rows) {
        if (first_ < 0) return std::nullopt;
        const std::pair span(first_, std::min(last_, rows - 1));
        first_ = last_ = -1;
        return span;
    }

private:
    int first_ = -1;
    int last_ = -1;
};

} // namespace mgkit
