// Upload frame decoding: any body either decodes to nothing or re-encodes to itself, and a
// decoded id is always valid UTF-8.
#include <mg_proto/upload.hpp>
#include <mg_proto/utf8.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> body(data, size);
    const auto frame = mg_proto::upload::decode(body);
    if (!frame) return 0;
    if (!mg_proto::is_valid_utf8(frame->attachment_id)) std::abort();
    const auto again =
        mg_proto::upload::encode(frame->op, frame->attachment_id, frame->offset, frame->payload);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
    return 0;
}
