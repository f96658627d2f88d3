#pragma once

#include <cstdint>
#include <optional>

namespace mg_proto {

// First byte of every opened binary frame; the rest is the body.
enum class FrameKind : std::uint8_t {
    Message = 1,  // UTF-8 JSON envelope
    Terminal = 2, // terminal frame (mg_proto/terminal.hpp)
    Upload = 3,   // upload frame (mg_proto/upload.hpp)
};

// Nothing for 0 and 4 to 255, which are not kinds.
std::optional<FrameKind> frame_kind_of(std::uint8_t byte) noexcept;

} // namespace mg_proto
