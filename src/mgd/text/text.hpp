#pragma once
// UTF-8 decoding with replacement, as the daemon reads program output and file names.

#include <string>
#include <string_view>
#include <vector>

namespace mgd::text {

// Code points of `s`; each invalid sequence becomes U+FFFD.
std::u32string decode_lossy(std::string_view s);
void append_utf8(std::string& out, char32_t c);
std::string encode(std::u32string_view s);
// `s` with invalid sequences replaced by U+FFFD.
std::string utf8_lossy(std::string_view s);

// Without Unicode white space (line ends included) at either end; invalid sequences replaced.
std::string trim_space(std::string_view s);
// Without ASCII white space (" \t\r\n\f\v") at either end.
std::string_view trim_ascii(std::string_view s);

} // namespace mgd::text
