#pragma once
// A terminal's output history as plain lines for agents: carriage returns, backspaces, cursor
// moves along the line and line erases are applied; colours, titles and other sequences vanish.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mgd::terminals::terminal_text {

struct Line {
    std::u32string chars;
    std::size_t cursor = 0;

    void put(char32_t c);
    // The characters without trailing whitespace, as UTF-8.
    std::string text() const;
};

// `utf8` is decoded with U+FFFD for invalid sequences; lines are joined with "\n".
std::string render(std::string_view utf8);

} // namespace mgd::terminals::terminal_text
