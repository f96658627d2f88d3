#pragma once
// The lines a file edit shows: only what changed, every removed line (last first) and then every
// added line, from a minimal line edit script. A line ends at a line feed; a CR before it is part
// of the line end and dropped.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mgkit {

struct DiffLine {
    bool isRemoved = false; // else added
    std::string text;       // "- " or "+ " and the line
    friend bool operator==(const DiffLine&, const DiffLine&) = default;
};

namespace DiffLines {

// Texts longer than this many lines are not compared: the view says "diff too large".
inline constexpr std::size_t maxLines = 20000;
inline constexpr const char* tooLargeText = "diff too large";

std::vector<std::string> split(std::string_view text);
// None when either text has more than `maxLines` lines.
std::optional<std::vector<DiffLine>> compute(const std::optional<std::string>& oldText, const std::string& newText);

} // namespace DiffLines
} // namespace mgkit
