#include "MGKit/Terminal/TerminalSgr.hpp"

#include <array>

namespace mgkit {

namespace {

// libvterm's parser keeps this many parameters of a sequence; past them it reads differently.
constexpr int argsMax = 16;
constexpr int missing = -1;

// The parameters as numbers (`missing` for an empty one); false for anything but digits and
// semicolons, for a number past 255 or for too many parameters.
bool parse(std::string_view params, std::array<int, argsMax>& args, int& count) {
    count = 0;
    int value = missing;
    int digits = 0;
    for (const char c : params) {
        if (c >= '0' && c <= '9') {
            if (++digits > 3) return false;
            value = (value == missing ? 0 : value * 10) + (c - '0');
            if (value > 255) return false;
        } else if (c == ';') {
            if (count == argsMax - 1) return false;
            args[std::size_t(count++)] = value;
            value = missing;
            digits = 0;
        } else {
            return false;
        }
    }
    args[std::size_t(count++)] = value;
    return true;
}

VTermColor indexed(int i) {
    VTermColor c;
    vterm_color_indexed(&c, std::uint8_t(i));
    return c;
}

} // namespace

bool TerminalEnginePen::apply(std::string_view params, const VTermColor& defaultFg, const VTermColor& defaultBg) {
    std::array<int, argsMax> args;
    int count = 0;
    if (!parse(params, args, count)) return false;
    // Read through once before any of it takes effect, so that a pen is changed whole or not at all.
    TerminalEnginePen p = *this;
    for (int i = 0; i < count; ++i) {
        const int a = args[std::size_t(i)];
        // An extended colour: 5;n or 2;r;g;b, every number given.
        auto extended = [&](VTermColor& into) {
            if (i + 2 < count && args[std::size_t(i + 1)] == 5 && args[std::size_t(i + 2)] != missing) {
                into = indexed(args[std::size_t(i + 2)]);
                i += 2;
                return true;
            }
            if (i + 4 < count && args[std::size_t(i + 1)] == 2) {
                const int r = args[std::size_t(i + 2)], g = args[std::size_t(i + 3)], b = args[std::size_t(i + 4)];
                if (r == missing || g == missing || b == missing) return false;
                vterm_color_rgb(&into, std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
                i += 4;
                return true;
            }
            return false;
        };
        if (a == missing || a == 0) {
            p.bold = p.italic = p.blink = p.reverse = p.strike = false;
            p.underline = p.font = 0;
            p.fg = defaultFg;
            p.bg = defaultBg;
        } else if (a >= 30 && a <= 37) {
            p.fg = indexed(a - 30);
        } else if (a >= 40 && a <= 47) {
            p.bg = indexed(a - 40);
        } else if (a >= 90 && a <= 97) {
            p.fg = indexed(a - 90 + 8);
        } else if (a >= 100 && a <= 107) {
            p.bg = indexed(a - 100 + 8);
        } else {
            switch (a) {
            case 1: p.bold = true; break;
            case 3: p.italic = true; break;
            case 4: p.underline = VTERM_UNDERLINE_SINGLE; break;
            case 5: p.blink = true; break;
            case 7: p.reverse = true; break;
            case 9: p.strike = true; break;
            case 21: p.underline = VTERM_UNDERLINE_DOUBLE; break;
            case 22: p.bold = false; break;
            case 23: p.italic = false; break;
            case 24: p.underline = 0; break;
            case 25: p.blink = false; break;
            case 27: p.reverse = false; break;
            case 29: p.strike = false; break;
            case 38:
                if (!extended(p.fg)) return false;
                break;
            case 39: p.fg = defaultFg; break;
            case 48:
                if (!extended(p.bg)) return false;
                break;
            case 49: p.bg = defaultBg; break;
            default: return false;
            }
        }
    }
    *this = p;
    return true;
}

} // namespace mgkit
