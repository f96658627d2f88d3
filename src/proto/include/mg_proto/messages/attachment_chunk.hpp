#pragma once
// One chunk of a stored attachment or a workspace file: the reply of the chunked read requests.
// The client asks again at offset plus chunk length until "eof".

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mg_proto::messages {

struct AttachmentChunk {
    std::string data; // standard base64 with padding
    bool eof = false; // offset + chunk length >= size
    std::uint64_t size = 0; // of the whole attachment or file

    static constexpr std::string_view json_name = "AttachmentChunk";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("data", &AttachmentChunk::data), required("eof", &AttachmentChunk::eof),
                          required("size", &AttachmentChunk::size)};
    }
    friend bool operator==(const AttachmentChunk&, const AttachmentChunk&) = default;
};

// A reply never carries more than this many bytes, whatever length was asked for; the client
// simply asks for the rest, so a huge request cannot make the host load a whole file at once.
inline constexpr std::uint64_t max_chunk_length = 8 * 1024 * 1024;

// The chunk of `bytes`, read at `offset` of something `size` bytes long.
AttachmentChunk make_chunk(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t size);

// Reads at most `length` bytes (and at most max_chunk_length) of the file at `path` from
// `offset`; an offset at or past the end gives empty data. `size` is the length to report,
// the one stored with an attachment or the file's own. Throws std::filesystem::filesystem_error
// when the file cannot be opened or read.
AttachmentChunk read_chunk(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length,
                           std::uint64_t size);

} // namespace mg_proto::messages
