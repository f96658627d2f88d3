#include "MGKit/Chat/TextBlocks.hpp"

namespace mgkit::TextBlocks {

namespace {
std::string_view trimmed(std::string_view line) {
    // A CR before the line feed is part of the line end, not of the line.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && blank(line.back()))
        line.remove_suffix(1);
    return line;
}

bool isFence(std::string_view t) { return t.starts_with("```") || t.starts_with("~~~"); }
} // namespace

std::vector<std::size_t> starts(std::string_view text, std::optional<std::size_t> limit) {
    std::vector<std::size_t> out;
    if (limit && *limit == 0)
        return out;
    bool inFence = false;
    bool nextStarts = true; // the first line, or one after a blank line / a closing fence
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        auto lineEnd = end == std::string_view::npos ? text.size() : end;
        auto t = trimmed(text.substr(pos, lineEnd - pos));
        if (inFence) {
            if (isFence(t)) {
                inFence = false;
                nextStarts = true;
            }
        } else if (t.empty()) {
            nextStarts = true;
        } else if (isFence(t)) {
            inFence = true;
            out.push_back(pos);
            nextStarts = false;
        } else if (nextStarts) {
            out.push_back(pos);
            nextStarts = false;
        }
        if (limit && out.size() >= *limit)
            break;
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return out;
}

std::string_view prefix(std::string_view text, std::size_t blocks) {
    auto s = starts(text, blocks + 1);
    if (s.size() <= blocks)
        return text;
    return text.substr(0, s[blocks]);
}

} // namespace mgkit::TextBlocks
