/*
 * Replays terminal output onto one editable line at a time and collects the finished lines.
 * `render` walks the decoded characters once: printable ones go through `Line::put`, control
 * characters move the cursor or end the line, and escape sequences are consumed whole. A line feed
 * makes the current line final, so later sequences cannot change it.
 */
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
    // Parameters of digits alone, or digits after one "+", give a number: "12" is 12, while "1;2"
    // stops the parser at ";" and gives 1.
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

// Overwrites at the cursor or extends the line, filling any gap with spaces: with "ab" and the
// cursor at 5, writing "x" adds three spaces and puts "x" at index 5. After "100%", a carriage
// return and "5%" leave "5%0%", since nothing is erased.
void Line::put(char32_t c) {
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

std::string render(std::string_view utf8) {
    const auto s = text::decode_lossy(utf8);
    std::vector<std::string> lines;
    Line line;
    const std::size_t n = s.size();
    std::size_t i = 0;
    // Text after the last line feed counts only if something visible is left, so "a\n" gives one
    // line. Empty lines ended by a line feed are kept.
    auto finish = [&] {
        if (auto t = line.text(); !t.empty()) lines.push_back(std::move(t));
    };
    while (i < n) {
        char32_t c = s[i++];
        if (c == 8) {
            if (line.cursor > 0) --line.cursor;
        } else if (c == 9) {
            line.put(c);
        } else if (c == 10) {
            lines.push_back(line.text());
            line = Line{};
        } else if (c == 13) {
            line.cursor = 0;
        } else if (c == 27) {
            if (i >= n) break;
            char32_t k = s[i++];
            if (k == '#' || k == '(' || k == ')' || k == '*' || k == '+') {
                // Skips the one character these sequences take as argument, such as the "B" of ESC
                // ( B. At the end of the input `i` may pass `n`, which the loop condition
                // tolerates.
                ++i;
            } else if (k == 'P' || k == ']' || k == '^' || k == '_') {
                // These strings run to BEL or ESC \. One without an end swallows the rest of the
                // input.
                while (i < n) {
                    if (s[i] == 7) { ++i; break; }
                    if (s[i] == 27 && i + 1 < n && s[i + 1] == '\\') { i += 2; break; }
                    ++i;
                }
            } else if (k == '[') {
                std::size_t start = i;
                while (i < n && !(s[i] >= 0x40 && s[i] <= 0x7E)) ++i;
                // A sequence cut off by the end of the input is dropped; the line so far is still
                // finished after the loop.
                if (i >= n) break;
                std::u32string params(s, start, i - start);
                char32_t final_char = s[i++];
                auto count = count_of(params);
                if (final_char == 'C') {
                    // Saturates instead of wrapping around, since the count may be as large as 64
                    // bits allow.
                    line.cursor = count > SIZE_MAX - line.cursor ? SIZE_MAX : line.cursor + count;
                    // A cursor far right pads only when a character is written; keep it sane.
                    if (line.cursor > line.chars.size() + 65536) line.cursor = line.chars.size() + 65536;
                } else if (final_char == 'D') {
                    line.cursor = count >= line.cursor ? 0 : line.cursor - count;
                } else if (final_char == 'K') {
                    // Erasing leaves the cursor where it is: after "abc", ESC [2K and "x" give
                    // three spaces and "x".
                    if (params == U"1") {
                        for (std::size_t j = 0; j < line.cursor && j < line.chars.size(); ++j) line.chars[j] = U' ';
                    } else if (params == U"2") {
                        line.chars.clear();
                    } else if (line.chars.size() > line.cursor) {
                        line.chars.resize(line.cursor);
                    }
                }
            }
        } else if (c < 32 || (c >= 127 && c <= 159)) {
            // dropped
        } else {
            line.put(c);
        }
    }
    finish();
    std::string out;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        if (j) out += '\n';
        out += lines[j];
    }
    return out;
}

} // namespace mgd::terminals::terminal_text
