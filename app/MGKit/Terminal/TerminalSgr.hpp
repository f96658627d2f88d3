#pragma once
// The SGR sequences program output is full of (colours, bold, reset), read without libvterm's
// parser, and the pen as libvterm keeps it, so that a screen can take them itself and hand the
// engine the pen they left only before a sequence of the engine's own could read it (a saved
// cursor, a settings query).
//
// Only what libvterm reads the same way is taken here: plain numbers and semicolons, at most as
// many parameters as its parser keeps, the attributes and colours below. Anything else is left
// to the engine, whole.

#include <cstdint>
#include <string_view>

#include <vterm.h>

namespace mgkit {

// Writes `v` in decimal at `out` (at most 10 bytes); returns the end.
char* writeDecimal(char* out, unsigned v);

struct TerminalEnginePen {
    bool bold = false;
    bool italic = false;
    bool blink = false;
    bool reverse = false;
    bool strike = false;
    int underline = 0;
    int font = 0;
    VTermColor fg{};
    VTermColor bg{};

    // The engine's pen as it stands.
    static TerminalEnginePen of(const VTermState* state);
    // Applies the parameters of one SGR (the bytes between CSI and `m`) as libvterm applies
    // them, with the engine's default colours; false, and the pen untouched, for parameters not
    // read here.
    bool apply(std::string_view params, const VTermColor& defaultFg, const VTermColor& defaultBg);
    // An SGR that gives the engine this pen, whatever its pen was: at most `sgrLimit` bytes
    // written to `out`, their count returned.
    static constexpr int sgrLimit = 96;
    int writeSgr(char* out) const;
};

} // namespace mgkit
