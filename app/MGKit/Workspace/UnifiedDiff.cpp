/*
 * Cuts git's multi-file diff text into one piece per file and turns diff text into styled lines,
 * going by line prefixes alone and keeping no state. section() works on views into the caller's
 * text and copies only the piece it returns. lines() hands each piece to ink() and tint(), which
 * decide independently of each other. A status letter maps to a colour, and the colour to its
 * word.
 */
#include "MGKit/Workspace/UnifiedDiff.hpp"

namespace mgkit::unifiedDiff {

namespace {

constexpr std::string_view sectionStart = "diff --git ";

// A separator counts only right after a line feed, so an added line "+diff --git " does not cut.
// Text in front of the first header becomes a piece of its own, and the empty text gives one empty
// piece. The views are valid only as long as the text behind `diff`.
std::vector<std::string_view> sections(std::string_view diff) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const auto at = diff.find("\n" + std::string(sectionStart), start);
        if (at == std::string_view::npos) {
            out.push_back(diff.substr(start));
            return out;
        }
        out.push_back(diff.substr(start, at - start));
        start = at + 1; // the separator's line feed goes; its "diff --git " stays with the next
    }
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// True only when the match fills a whole line: "+++ b/a.c" is found inside "+++ b/a.cpp", but the
// next character is 'p', so the search goes on.
bool hasLine(std::string_view section, std::string_view line) {
    for (std::size_t at = 0; (at = section.find(line, at)) != std::string_view::npos; ++at) {
        const bool startsLine = at == 0 || section[at - 1] == '\n';
        const auto end = at + line.size();
        if (startsLine && (end == section.size() || section[end] == '\n')) return true;
    }
    return false;
}

} // namespace

std::string section(std::string_view diff, std::string_view path) {
    const auto all = sections(diff);
    const std::string p(path);
    const std::string header = "diff --git a/" + p + " b/" + p;
    const std::string added = "+++ b/" + p;
    for (auto s : all)
        if (startsWith(s, sectionStart) && (hasLine(s, header) || hasLine(s, added))) return std::string(s);
    // A pure rename has the header "diff --git a/old.c b/new.c" and no "+++" line, so new.c is
    // found only in this pass.
    for (auto s : all) {
        if (!startsWith(s, sectionStart)) continue;
        if (s.find(" b/" + p + "\n") != std::string_view::npos || s.find(p + "\n") != std::string_view::npos)
            return std::string(s);
    }
    return {};
}

Ink ink(std::string_view line) {
    if (startsWith(line, "@@")) return Ink::hunk;
    for (auto h : {"diff ", "index ", "---", "+++", "new file"})
        if (startsWith(line, h)) return Ink::header;
    return Ink::plain;
}

// File headers also begin with "+" or "-", so the three-character test is what keeps "+++ b/a.c"
// untinted while "+x" counts as added.
Tint tint(std::string_view line) {
    if (startsWith(line, "+") && !startsWith(line, "+++")) return Tint::added;
    if (startsWith(line, "-") && !startsWith(line, "---")) return Tint::removed;
    return Tint::none;
}

std::vector<Line> lines(std::string_view diff) {
    std::vector<Line> out;
    std::size_t start = 0;
    for (;;) {
        const auto end = diff.find('\n', start);
        const auto piece = diff.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // The looks are taken from the piece itself, before the space stands in for an empty one;
        // "a\n" gives the two lines "a" and " ".
        out.push_back(Line{piece.empty() ? std::string(" ") : std::string(piece), ink(piece), tint(piece)});
        if (end == std::string_view::npos) return out;
        start = end + 1;
    }
}

StatusColor statusColor(std::string_view status) {
    // Must come before front(), which is undefined on an empty view. Only the first character
    // counts, so "R100" is purple like "R".
    if (status.empty()) return StatusColor::orange;
    switch (status.front()) {
    case 'A':
    case '?': return StatusColor::green;
    case 'D': return StatusColor::red;
    case 'R': return StatusColor::purple;
    default: return StatusColor::orange;
    }
}

std::string_view name(StatusColor color) {
    switch (color) {
    case StatusColor::green: return "green";
    case StatusColor::red: return "red";
    case StatusColor::purple: return "purple";
    case StatusColor::orange: break;
    }
    return "orange";
}

} // namespace mgkit::unifiedDiff
