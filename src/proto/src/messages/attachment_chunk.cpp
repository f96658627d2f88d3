/*
 * Reads one slice of a file and packs it as base64 with an end marker. read_chunk clamps the
 * request to what the file holds and passes the bytes to make_chunk, which judges the end against
 * the caller's size rather than the file's current length.
 */
#include "mg_proto/messages/attachment_chunk.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

#include "mg_crypto/base64.hpp"

namespace mg_proto::messages {

AttachmentChunk make_chunk(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t size) {
    AttachmentChunk chunk;
    chunk.data = mg_crypto::base64_encode(bytes);
    // Saturating: an offset near the top of the range must not wrap past `size`.
    std::uint64_t end = offset + bytes.size() < offset ? UINT64_MAX : offset + bytes.size();
    chunk.eof = end >= size;
    chunk.size = size;
    return chunk;
}

AttachmentChunk read_chunk(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length,
                           std::uint64_t size) {
    auto fail = [&](std::errc e) {
        throw std::filesystem::filesystem_error("cannot read file", path, std::make_error_code(e));
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(std::errc::no_such_file_or_directory);
    std::error_code ec;
    std::uint64_t file_size = std::filesystem::file_size(path, ec);
    if (ec) throw std::filesystem::filesystem_error("cannot read file", path, ec);
    std::uint64_t available = offset < file_size ? file_size - offset : 0;
    // For offset 950, length 100 and a 1000-byte file, want is 50. An offset at or past the end
    // gives 0, which skips the read and yields an empty chunk.
    std::uint64_t want = std::min({length, max_chunk_length, available});
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(want));
    if (want > 0) {
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(want));
        if (!in) fail(std::errc::io_error);
    }
    return make_chunk(bytes, offset, size);
}

} // namespace mg_proto::messages
