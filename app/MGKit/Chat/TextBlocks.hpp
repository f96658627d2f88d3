#pragma once
// Where the blocks of a Markdown-ish text start: paragraphs split by blank lines, and a fenced
// code block (blank lines included) as one block. Positions are byte offsets into the text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mgkit::TextBlocks {

std::vector<std::size_t> starts(std::string_view text, std::optional<std::size_t> limit = std::nullopt);
// The text of its first `blocks` blocks with the blank lines after them; the whole text when it
// has no more blocks than that.
std::string_view prefix(std::string_view text, std::size_t blocks);
inline std::size_t count(std::string_view text) { return starts(text).size(); }

} // namespace mgkit::TextBlocks
