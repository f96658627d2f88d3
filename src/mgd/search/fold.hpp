#pragma once
// Case folding for chat search: each character folds to the first character of its full
// lower-case mapping, so folded and unfolded text have the same length in characters.

#include <string>
#include <string_view>

namespace mgd::search {

char32_t fold(char32_t c);
// `fold` of every code point of UTF-8 text.
std::u32string fold_text(std::string_view utf8);
std::u32string fold_text(std::u32string_view text);
// The first position at which `query` occurs in `text`, both already folded; none for an empty query.
std::size_t find_folded(std::u32string_view text, std::u32string_view query);

} // namespace mgd::search
