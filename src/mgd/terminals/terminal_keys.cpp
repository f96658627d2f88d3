/*
 * Translates a key name into the byte sequence for a terminal's input. The name is normalised
 * first and then compared with fixed spellings, so every alias below is written in lower case with
 * "-". Only the arrows, home and end depend on the cursor mode; a name that matches nothing is
 * quoted, in its normalised form, in the exception.
 */
#include "mgd/terminals/terminal_keys.hpp"

#include <cstdio>
#include <stdexcept>

namespace mgd::terminals::terminal_keys {

namespace {

// A value as a double-quoted string with backslashes, quotes and control characters escaped.
std::string escaped(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        // The range test below needs the unsigned value: where `char` is signed, bytes of 0x80 and
        // above are negative and would count as control characters.
        auto c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u{%x}", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

} // namespace

std::string bytes(std::string_view name, bool application_cursor) {
    std::string n(name);
    for (auto& c : n) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '+') c = '-';
    }
    // With application cursor keys on, up is ESC O A; otherwise it is ESC [ A.
    const std::string prefix = application_cursor ? "\x1bO" : "\x1b[";
    if (n == "enter" || n == "return") return "\r";
    if (n == "esc" || n == "escape") return "\x1b";
    if (n == "tab") return "\t";
    if (n == "shift-tab" || n == "backtab") return "\x1b[Z";
    if (n == "backspace") return "\x7f";
    if (n == "delete" || n == "del") return "\x1b[3~";
    if (n == "space") return " ";
    if (n == "up") return prefix + "A";
    if (n == "down") return prefix + "B";
    if (n == "right") return prefix + "C";
    if (n == "left") return prefix + "D";
    if (n == "home") return prefix + "H";
    if (n == "end") return prefix + "F";
    if (n == "pageup" || n == "page-up") return "\x1b[5~";
    if (n == "pagedown" || n == "page-down") return "\x1b[6~";
    // The size test comes before the index, and exactly one letter may follow the dash. Masking
    // keeps the low five bits: "Ctrl+C" is normalised to "ctrl-c", and 'c' (0x63) becomes 0x03.
    if (n.size() == 6 && n.starts_with("ctrl-") && n[5] >= 'a' && n[5] <= 'z')
        return std::string(1, static_cast<char>(n[5] & 0x1F));
    throw std::invalid_argument("unknown key " + escaped(n) +
                                ": use enter, esc, tab, shift-tab, backspace, delete, space, up, down, left, right, "
                                "home, end, page-up, page-down or ctrl-<letter>");
}

} // namespace mgd::terminals::terminal_keys
