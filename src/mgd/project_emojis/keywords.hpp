#pragma once
// The emoji a project's folder name suggests by itself, for when the Claude program picks none.

#include <optional>
#include <string>
#include <string_view>

namespace mgd::project_emojis {

// The name split at every character that is not a letter or a digit, each piece lower-cased;
// the first row of the table with a keyword equal to a piece gives the emoji.
std::optional<std::string> keyword_emoji(std::string_view name);

} // namespace mgd::project_emojis
