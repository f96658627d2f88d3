/*
 * Maps a byte to a FrameKind, accepting 1 to 3 only.
 */
#include <mg_proto/frames.hpp>

namespace mg_proto {

std::optional<FrameKind> frame_kind_of(std::uint8_t byte) noexcept {
    if (byte >= 1 && byte <= 3) return static_cast<FrameKind>(byte);
    return std::nullopt;
}

} // namespace mg_proto
