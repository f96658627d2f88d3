#pragma once
// The HTTPS rules of registry traffic: every URL, and every redirect hop, must be https.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "mgd/updates/http.hpp"

namespace mgd::agents::install {

inline constexpr std::string_view https_only = "Registry downloads must use HTTPS";
inline constexpr std::string_view too_many_redirects = "Too many redirects";
inline constexpr std::size_t max_redirects = 10;

// One part of `url` (CURLUPART_SCHEME, CURLUPART_PATH, ...) as libcurl's parser reads it, so what
// is checked is what gets fetched; "" when the URL has none. Throws the parser's message.
std::string url_part(std::string_view url, int part);

// Throws std::runtime_error(https_only) unless `url` parses and its scheme is exactly "https";
// an unparsable URL fails with the parser's message.
void require_https(std::string_view url);

// The redirect rule of registry requests: an https target is followed while at most ten URLs
// were requested before it.
void https_redirects(std::string_view next, const std::vector<std::string>& requested);

// GET under the rules above (the first URL included).
updates::http::Response https_get(std::string_view url, std::chrono::milliseconds limit, const updates::http::Body& body);

} // namespace mgd::agents::install
