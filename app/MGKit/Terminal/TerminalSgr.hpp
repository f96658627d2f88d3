#pragma once
// The SGR sequences program output is full of (colours, bold, reset), read without libvterm's
// parser into the pen as libvterm keeps it (`mg_proto::VtermPen`), so that a screen can take them itself and hand the
// engine the pen they left only before a sequence of the engine's own could read it (a saved
// cursor, a settings query).
//
// Only what libvterm reads the same way is taken here: plain numbers and semicolons, at most as
// many parameters as its parser keeps, the attributes and colours below. Anything else is left
// to the engine, whole.

#include <cstdint>
#include <string_view>

#include <vterm.h>

#include "mg_proto/terminal_engine.hpp"

namespace mgkit {

// Writes `v` in decimal at `out` (at most 10 bytes); returns the end.
inline char* writeDecimal(char* out, unsigned v) { return mg_proto::write_decimal(out, v); }

struct TerminalEnginePen : mg_proto::VtermPen {
    // The engine's pen as it stands.
    static TerminalEnginePen of(const VTermState* state) { return {mg_proto::VtermPen::of(state)}; }
    // Applies the parameters of one SGR (the bytes between CSI and `m`) as libvterm applies
    // them, with the engine's default colours; false, and the pen untouched, for parameters not
    // read here.
    bool apply(std::string_view params, const VTermColor& defaultFg, const VTermColor& defaultBg);
    // An SGR that gives the engine this pen, whatever its pen was: at most `sgrLimit` bytes
    // written to `out`, their count returned.
    static constexpr int sgrLimit = sgr_limit;
    int writeSgr(char* out) const { return write_sgr(out); }
};

} // namespace mgkit
