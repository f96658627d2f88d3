#pragma once
// Where the blocks of a Markdown-ish text start: paragraphs split by blank lines, and a fenced
// code block (blank lines included) as one block. Positions are byte offsets into the text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MGKit/Chat/SharedText.hpp"

namespace mgkit::TextBlocks {

std::vector<std::size_t> starts(std::string_view text, std::optional<std::size_t> limit = std::nullopt);
// The text of its first `blocks` blocks with the blank lines after them; the whole text when it
// has no more blocks than that.
std::string_view prefix(std::string_view text, std::size_t blocks);
inline std::size_t count(std::string_view text) { return starts(text).size(); }

// The block starts of a text that grows at its end, as a streamed reply does: each call scans
// only the lines added since the last one (a text that does not extend the last is scanned
// afresh), so a reply of megabytes is not read again whole for every chunk. It keeps the lines as
// a copy of the text: a text sharing their buffer extends them without a compare.
class Scan {
public:
    const std::vector<std::size_t>& starts(const SharedText& text);
    std::string_view prefix(const SharedText& text, std::size_t blocks);

private:
    SharedText lines_;               // the whole lines scanned so far
    std::vector<std::size_t> done_;  // their block starts
    bool inFence_ = false;
    bool nextStarts_ = true;
    std::vector<std::size_t> starts_; // of the last text: done_ and those of its unfinished line
};

} // namespace mgkit::TextBlocks
