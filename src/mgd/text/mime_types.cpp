/*
 * Maps a file name to a MIME type by cutting out its extension, lowering it and scanning a fixed
 * table. The returned views point at string literals, so they stay valid for the whole run.
 */
#include "mgd/text/mime_types.hpp"

#include <array>
#include <string>
#include <utility>

namespace mgd::text::mime_types {

namespace {

// Keys are lower case without the dot. The count must equal the entries: spare pairs would be
// empty, and a name ending in a dot would match one and get an empty type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 28> table{{
    {"html", "text/html"},        {"htm", "text/html"},          {"css", "text/css"},
    {"js", "text/javascript"},    {"mjs", "text/javascript"},    {"json", "application/json"},
    {"txt", "text/plain"},        {"md", "text/markdown"},       {"xml", "application/xml"},
    {"svg", "image/svg+xml"},     {"png", "image/png"},          {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},       {"gif", "image/gif"},          {"webp", "image/webp"},
    {"heic", "image/heic"},       {"ico", "image/x-icon"},       {"woff", "font/woff"},
    {"woff2", "font/woff2"},      {"ttf", "font/ttf"},           {"otf", "font/otf"},
    {"pdf", "application/pdf"},   {"mp4", "video/mp4"},          {"m4v", "video/x-m4v"},
    {"mov", "video/quicktime"},   {"webm", "video/webm"},        {"wasm", "application/wasm"},
    {"mkv", "video/x-matroska"},
}};

constexpr std::string_view fallback = "application/octet-stream";

} // namespace

std::string_view of(std::string_view name) {
    // Without this cut, "a.b/readme" would yield the extension "b/readme", and the dot in
    // "dir/.bashrc" would not be at position 0.
    if (auto slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    auto dot = name.rfind('.');
    // A name whose only dot is its first character (".bashrc") has no extension.
    if (dot == std::string_view::npos || dot == 0)
        return fallback;
    // From "photos/IMG.JPG" this takes "JPG", lowered to "jpg"; "a.tar.gz" gives "gz".
    std::string ext(name.substr(dot + 1));
    for (auto& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const auto& [e, type] : table)
        if (e == ext)
            return type;
    return fallback;
}

} // namespace mgd::text::mime_types
