#pragma once
// A workspace's unified diff as the changes panel shows it: the section of one file cut out of
// git's multi-file text, the lines with their looks, and the colour of a file's status. The
// text comes ready from the host; nothing here parses hunks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mgkit::unifiedDiff {

// The section of `path`: first the one whose "diff --git a/P b/P" or "+++ b/P" header names it
// exactly, else the first section holding " b/P" and a line feed, else the first holding P and a
// line feed; empty when none does. So selecting "a.c" never shows "lib/a.c" while a.c has one.
std::string section(std::string_view diff, std::string_view path);

enum class Ink : std::uint8_t { plain, hunk, header };
enum class Tint : std::uint8_t { none, added, removed };
Ink ink(std::string_view line);
Tint tint(std::string_view line);

struct Line {
    std::string text; // a single space for an empty line, so it keeps its height
    Ink ink = Ink::plain;
    Tint tint = Tint::none;
    friend bool operator==(const Line&, const Line&) = default;
};
// Split at every line feed, empty pieces kept (the empty text is one empty line).
std::vector<Line> lines(std::string_view diff);

enum class StatusColor : std::uint8_t { green, red, purple, orange };
StatusColor statusColor(std::string_view status);
std::string_view name(StatusColor color);

} // namespace mgkit::unifiedDiff
