#pragma once
// Whether a text a user set as a project's emoji is one emoji.

#include <string_view>

namespace mgd::projects {

// Exactly one grapheme cluster whose first character is encoded in three or four UTF-8 bytes and
// lies in U+2300..U+27BF, U+2B00..U+2BFF or U+1F000..U+1FAFF. The clusters are the emoji forms of
// extended grapheme clusters: a base with combining marks, variation selectors, skin tones, tags
// and keycaps; pictographs joined by U+200D; pairs of regional indicators (flags).
bool is_single_emoji(std::string_view text);

} // namespace mgd::projects
