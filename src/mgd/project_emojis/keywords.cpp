#include "mgd/project_emojis/keywords.hpp"

#include <array>
#include <vector>

#include "mgd/text/text.hpp"

namespace mgd::project_emojis {

namespace {

struct Row {
    std::vector<std::string_view> keywords;
    std::string_view emoji;
};

const std::array<Row, 7>& table() {
    static const std::array<Row, 7> rows{{
        {{"game", "games", "unity", "godot"}, "\U0001F3AE"},
        {{"ios", "iphone", "ipad", "swift", "swiftui"}, "\U0001F4F1"},
        {{"android", "kotlin"}, "\U0001F916"},
        {{"web", "site", "website", "frontend", "webapp"}, "\U0001F310"},
        {{"server", "api", "backend", "daemon", "service"}, "\U0001F5A5\uFE0F"},
        {{"rust"}, "\U0001F980"},
        {{"notes", "docs", "documentation", "wiki", "blog"}, "\U0001F4DD"},
    }};
    return rows;
}

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

// Letters and digits. Outside ASCII the punctuation, symbol, space, mark-like and emoji blocks
// split a name; every other character is taken as a letter (no keyword holds one, so that only
// decides where an ASCII keyword may end).
bool is_alphanumeric(char32_t c) {
    if (c < 0x80)
        return in(c, U'0', U'9') || in(c, U'a', U'z') || in(c, U'A', U'Z');
    if (in(c, 0x80, 0xBF))
        return c == 0xAA || c == 0xB2 || c == 0xB3 || c == 0xB5 || c == 0xB9 || c == 0xBA || in(c, 0xBC, 0xBE);
    return !(c == 0xD7 || c == 0xF7 || in(c, 0x0300, 0x036F) || in(c, 0x2000, 0x2BFF) || in(c, 0x3000, 0x303F) ||
             in(c, 0xFE00, 0xFE0F) || in(c, 0xFF00, 0xFF0F) || c == 0xFFFD || in(c, 0x1F000, 0x1FAFF) ||
             in(c, 0xE0000, 0xE01EF));
}

char32_t lower(char32_t c) { return in(c, U'A', U'Z') ? c - U'A' + U'a' : c; }

} // namespace

std::optional<std::string> keyword_emoji(std::string_view name) {
    std::vector<std::string> pieces(1);
    for (char32_t c : text::decode_lossy(name)) {
        if (is_alphanumeric(c))
            text::append_utf8(pieces.back(), lower(c));
        else
            pieces.emplace_back();
    }
    for (const auto& row : table())
        for (auto keyword : row.keywords)
            for (const auto& piece : pieces)
                if (piece == keyword)
                    return std::string(row.emoji);
    return std::nullopt;
}

} // namespace mgd::project_emojis
