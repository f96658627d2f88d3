/*
 * Compares two texts line by line and returns the changed lines ready to show. compute checks the
 * size limit, splits both texts and hands them to a Differ, whose run trims what two ranges share,
 * asks middle for a point on a shortest script and recurses on both sides of it. The results are
 * line indices, which compute sorts and turns into prefixed text. The Differ keeps references to
 * both line vectors, so they have to outlive it.
 */
#include "MGKit/Transcript/DiffLines.hpp"

#include <algorithm>
#include <cstdint>

namespace mgkit::DiffLines {

namespace {

using Lines = std::vector<std::string>;

// Myers' shortest edit script in linear space: a middle snake splits each part in two until
// a part is only removals or only insertions. A part that needs more than `maxEdits` edits is
// listed as removed and inserted whole, so that no edit costs more than linear time.
class Differ {
public:
    // A diagonal k is x - y and can be negative, so offset_ shifts it to a valid index. The
    // buffers are sized for the whole texts once, and each smaller part in the recursion reuses
    // them.
    Differ(const Lines& a, const Lines& b) : a_(a), b_(b) {
        const auto n = a.size() + b.size() + 2;
        forward_.resize(2 * n + 2);
        backward_.resize(2 * n + 2);
        offset_ = static_cast<std::ptrdiff_t>(n + 1);
    }

    // Ranges are half open. Trimming equal lines at both ends first means middle gets two
    // non-empty ranges that differ in their first and in their last line.
    void run(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
        while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) ++a0, ++b0;
        while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) --a1, --b1;
        if (a0 == a1) {
            for (auto j = b0; j < b1; ++j) inserted.push_back(j);
            return;
        }
        if (b0 == b1) {
            for (auto i = a0; i < a1; ++i) removed.push_back(i);
            return;
        }
        auto split = middle(a0, a1, b0, b1);
        if (!split) {
            for (auto i = a0; i < a1; ++i) removed.push_back(i);
            for (auto j = b0; j < b1; ++j) inserted.push_back(j);
            return;
        }
        // The split is copied out before the recursion, because the calls below overwrite the
        // search buffers. x and y count from a0 and b0. For one line against a different one,
        // middle gives (1, 0): the first call lists the removal, the second the insertion.
        auto [x, y] = *split;
        run(a0, a0 + x, b0, b0 + y);
        run(a0 + x, a1, b0 + y, b1);
    }

    std::vector<std::size_t> removed;
    std::vector<std::size_t> inserted;

private:
    std::ptrdiff_t& f(std::ptrdiff_t k) { return forward_[static_cast<std::size_t>(k + offset_)]; }
    std::ptrdiff_t& r(std::ptrdiff_t k) { return backward_[static_cast<std::size_t>(k + offset_)]; }

    // Counts the edits of one direction. Both searches advance together, so a script found at d =
    // 1024 can have up to 2048 edits.
    static constexpr std::ptrdiff_t maxEdits = 1024;

    // Searches from both ends at once, storing the furthest x reached on each diagonal, and stops
    // when the two meet. Backward x and y count from the ends of the ranges.
    std::optional<std::pair<std::size_t, std::size_t>> middle(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1) {
        const auto n = static_cast<std::ptrdiff_t>(a1 - a0), m = static_cast<std::ptrdiff_t>(b1 - b0);
        const std::ptrdiff_t delta = n - m;
        const bool odd = (delta & 1) != 0;
        const std::ptrdiff_t most = (n + m + 1) / 2;
        auto same = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
            return a_[a0 + static_cast<std::size_t>(x)] == b_[b0 + static_cast<std::size_t>(y)];
        };
        auto sameBack = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
            return a_[a1 - 1 - static_cast<std::size_t>(x)] == b_[b1 - 1 - static_cast<std::size_t>(y)];
        };
        // Seeds the step d = 0, which reads diagonal 1 and so starts at x = 0. Older values need
        // no clearing, since a step reads only diagonals that the step before it wrote.
        f(1) = 0;
        r(1) = 0;
        for (std::ptrdiff_t d = 0; d <= most; ++d) {
            if (d > maxEdits) return std::nullopt;
            for (std::ptrdiff_t k = -d; k <= d; k += 2) {
                // Takes the better neighbour: from k + 1 an insertion keeps x, from k - 1 a
                // removal adds one. The edges k = -d and k = d have only one neighbour to use.
                std::ptrdiff_t x = (k == -d || (k != d && f(k - 1) < f(k + 1))) ? f(k + 1) : f(k - 1) + 1;
                std::ptrdiff_t y = x - k;
                while (x < n && y < m && same(x, y)) ++x, ++y;
                f(k) = x;
                const std::ptrdiff_t kr = delta - k;
                // With an odd delta the paths can meet only in the forward half. The backward
                // search has finished d - 1 steps by now, hence the narrower range for kr.
                if (odd && kr >= -(d - 1) && kr <= d - 1 && f(k) + r(kr) >= n)
                    return std::pair{static_cast<std::size_t>(x), static_cast<std::size_t>(x - k)};
            }
            for (std::ptrdiff_t kr = -d; kr <= d; kr += 2) {
                std::ptrdiff_t x = (kr == -d || (kr != d && r(kr - 1) < r(kr + 1))) ? r(kr + 1) : r(kr - 1) + 1;
                std::ptrdiff_t y = x - kr;
                while (x < n && y < m && sameBack(x, y)) ++x, ++y;
                r(kr) = x;
                const std::ptrdiff_t k = delta - kr;
                if (!odd && k >= -d && k <= d && f(k) + r(kr) >= n) {
                    // Turns the backward x into a distance from the start of the range, the form
                    // run expects.
                    const auto fx = n - x;
                    return std::pair{static_cast<std::size_t>(fx), static_cast<std::size_t>(fx - k)};
                }
            }
        }
        return std::nullopt; // not reached
    }

    const Lines& a_;
    const Lines& b_;
    std::vector<std::ptrdiff_t> forward_, backward_;
    std::ptrdiff_t offset_ = 0;
};

} // namespace

// Always gives at least one line: an empty text is one empty line, and "a\n" is "a" and an empty
// line. A CR at the very end of the text stays, as no line feed follows it.
std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const auto at = text.find('\n', from);
        auto line = text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        if (at != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        out.emplace_back(line);
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    return out;
}

std::optional<std::vector<DiffLine>> compute(const std::optional<std::string>& oldText, const std::string& newText) {
    // Counting line feeds plus one matches the size split would give, without building the lines
    // of a text that is too large.
    const auto count = [](std::string_view t) { return std::count(t.begin(), t.end(), '\n') + std::size_t(1); };
    if (count(oldText.value_or("")) > maxLines || count(newText) > maxLines) return std::nullopt;
    const auto a = split(oldText.value_or("")), b = split(newText);
    Differ d(a, b);
    d.run(0, a.size(), 0, b.size());
    std::sort(d.removed.begin(), d.removed.end(), std::greater<>());
    std::sort(d.inserted.begin(), d.inserted.end());
    std::vector<DiffLine> out;
    out.reserve(d.removed.size() + d.inserted.size());
    for (auto i : d.removed) out.push_back({true, "- " + a[i]});
    for (auto j : d.inserted) out.push_back({false, "+ " + b[j]});
    return out;
}

} // namespace mgkit::DiffLines
