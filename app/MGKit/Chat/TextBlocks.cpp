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

// One line at `pos` (without its line feed) moves the scan on; a block starting there is added.
void line(std::string_view text, std::size_t pos, bool& inFence, bool& nextStarts, std::vector<std::size_t>& out) {
    auto t = trimmed(text);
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
}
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
        line(text.substr(pos, lineEnd - pos), pos, inFence, nextStarts, out);
        if (limit && out.size() >= *limit)
            break;
        if (end == std::string_view::npos)
            break;
        pos = end + 1;
    }
    return out;
}

const std::vector<std::size_t>& Scan::starts(const SharedText& shared) {
    const std::string_view text = shared.view();
    if (!shared.startsWith(lines_)) {
        lines_ = {};
        done_.clear();
        inFence_ = false;
        nextStarts_ = true;
    }
    std::size_t pos = lines_.size();
    for (std::size_t end; (end = text.find('\n', pos)) != std::string_view::npos; pos = end + 1)
        line(text.substr(pos, end - pos), pos, inFence_, nextStarts_, done_);
    lines_ = shared.prefix(pos);
    starts_ = done_;
    // The unfinished last line counts as it stands, and is read again once it is whole.
    if (pos < text.size()) {
        bool inFence = inFence_, nextStarts = nextStarts_;
        line(text.substr(pos), pos, inFence, nextStarts, starts_);
    }
    return starts_;
}

std::string_view Scan::prefix(const SharedText& text, std::size_t blocks) {
    const auto& s = starts(text);
    return s.size() <= blocks ? text.view() : text.view().substr(0, s[blocks]);
}

std::string_view prefix(std::string_view text, std::size_t blocks) {
    auto s = starts(text, blocks + 1);
    if (s.size() <= blocks)
        return text;
    return text.substr(0, s[blocks]);
}

} // namespace mgkit::TextBlocks
