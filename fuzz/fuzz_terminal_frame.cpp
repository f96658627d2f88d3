// Terminal frame decoding: any body either decodes to nothing or re-encodes to itself.
#include <mg_proto/terminal.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> body(data, size);
    const auto frame = mg_proto::terminal::decode(body);
    if (!frame) return 0;
    const auto again = mg_proto::terminal::encode(frame->op, frame->terminal_id, frame->payload);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
    return 0;
}
