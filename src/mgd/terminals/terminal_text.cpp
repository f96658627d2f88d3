#include "mgd/terminals/terminal_text.hpp"

#include <charconv>
#include <cstdint>

#include "mgd/text/text.hpp"

namespace mgd::terminals::terminal_text {

namespace {

bool is_space(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The count of a control sequence: its parameters as a decimal number, 1 when empty, not a
// number, too large or 0.
std::uint64_t count_of(const std::u32string& params) {
    std::string ascii;
    for (char32_t c : params) {
        if (c > 0x7F) return 1;
        ascii.push_back(static_cast<char>(c));
    }
    std::string_view v = ascii;
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    if (v.empty()) return 1;
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc{} || end != v.data() + v.size() || n == 0) return 1;
    return n;
}

} // namespace

void Line::put(char32_t c) {
    // At the right margin, as on a terminal without wrapping, the last column is written over: a
    // few bytes of cursor moves must not become megabytes of padding.
    if (cursor >= max_line_columns)
        cursor = max_line_columns - 1;
    if (cursor < chars.size())
        chars[cursor] = c;
    else {
        chars.append(cursor - chars.size(), U' ');
        chars.push_back(c);
    }
    ++cursor;
}

std::string Line::text() const {
    std::size_t end = chars.size();
    while (end > 0 && is_space(chars[end - 1])) --end;
    std::string out;
    out.reserve(end);
    for (std::size_t i = 0; i < end; ++i) text::append_utf8(out, chars[i]);
    return out;
}

namespace {

enum class Step { Go, LineEnd, Stop };

// One character or sequence from `i`, applied to `line` when one is given. Lines are independent:
// a line end leaves no state behind, so the text can be cut into lines without rendering it.
Step step(const std::u32string& s, std::size_t& i, Line* line) {
    const std::size_t n = s.size();
    char32_t c = s[i++];
    if (c == 8) {
        if (line && line->cursor > 0) --line->cursor;
    } else if (c == 9) {
        if (line) line->put(c);
    } else if (c == 10) {
        return Step::LineEnd;
    } else if (c == 13) {
        if (line) line->cursor = 0;
    } else if (c == 27) {
        if (i >= n) return Step::Stop;
        char32_t k = s[i++];
        if (k == '#' || k == '(' || k == ')' || k == '*' || k == '+') {
            ++i;
        } else if (k == 'P' || k == ']' || k == '^' || k == '_') {
            while (i < n) {
                if (s[i] == 7) { ++i; break; }
                if (s[i] == 27 && i + 1 < n && s[i + 1] == '\\') { i += 2; break; }
                ++i;
            }
        } else if (k == '[') {
            std::size_t start = i;
            while (i < n && !(s[i] >= 0x40 && s[i] <= 0x7E)) ++i;
            if (i >= n) return Step::Stop;
            char32_t final_char = s[i++];
            if (!line) return Step::Go;
            std::u32string params(s, start, i - 1 - start);
            auto count = count_of(params);
            if (final_char == 'C') {
                const std::size_t margin = max_line_columns - 1;
                line->cursor = line->cursor >= margin || count >= margin - line->cursor ? margin : line->cursor + count;
            } else if (final_char == 'D') {
                line->cursor = count >= line->cursor ? 0 : line->cursor - count;
            } else if (final_char == 'K') {
                if (params == U"1") {
                    for (std::size_t j = 0; j < line->cursor && j < line->chars.size(); ++j) line->chars[j] = U' ';
                } else if (params == U"2") {
                    line->chars.clear();
                } else if (line->chars.size() > line->cursor) {
                    line->chars.resize(line->cursor);
                }
            }
        }
    } else if (c < 32 || (c >= 127 && c <= 159)) {
        // dropped
    } else if (line) {
        line->put(c);
    }
    return Step::Go;
}

} // namespace

std::string render(std::string_view utf8, std::size_t max_bytes) {
    const auto s = text::decode_lossy(utf8);
    const std::size_t n = s.size();
    // Where each line starts; the last runs to the end of the text.
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < n;) {
        auto r = step(s, i, nullptr);
        if (r == Step::Stop) break;
        if (r == Step::LineEnd) starts.push_back(i);
    }
    // Newest lines first, until the text is as long as it may be.
    std::vector<std::string> kept;
    std::size_t bytes = 0;
    std::size_t cut = 0;
    for (std::size_t k = starts.size(); k-- > 0;) {
        const bool last = k + 1 == starts.size();
        const std::size_t end = last ? n : starts[k + 1];
        Line line;
        for (std::size_t i = starts[k]; i < end;)
            if (step(s, i, &line) != Step::Go) break;
        auto t = line.text();
        if (last && t.empty()) continue;
        if (bytes + t.size() + 1 > max_bytes) {
            cut = k + 1;
            break;
        }
        bytes += t.size() + 1;
        kept.push_back(std::move(t));
    }
    std::string out;
    if (cut) out = "[" + std::to_string(cut) + (cut == 1 ? " earlier line cut]" : " earlier lines cut]");
    for (std::size_t j = kept.size(); j-- > 0;) {
        if (!out.empty() || j + 1 != kept.size()) out += '\n';
        out += kept[j];
    }
    return out;
}

} // namespace mgd::terminals::terminal_text
