#pragma once
// A terminal's output history as plain lines for agents: carriage returns, backspaces, cursor
// moves along the line and line erases are applied; colours, titles and other sequences vanish.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mgd::terminals::terminal_text {

// The widest line kept; what is written past it lands in its last column.
inline constexpr std::size_t max_line_columns = 4096;
// The most text one rendering gives: as much as the output history holds. The newest lines are
// kept, after a line "[N earlier lines cut]".
inline constexpr std::size_t max_text_bytes = 2'097'152;

struct Line {
    std::u32string chars;
    std::size_t cursor = 0;

    void put(char32_t c);
    // The characters without trailing whitespace, as UTF-8.
    std::string text() const;
};

// `utf8` is decoded with U+FFFD for invalid sequences; lines are joined with "\n".
std::string render(std::string_view utf8, std::size_t max_bytes = max_text_bytes);

} // namespace mgd::terminals::terminal_text
