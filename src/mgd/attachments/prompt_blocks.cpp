/*
 * Turns a stored attachment into the content blocks an agent receives. `prompt_blocks` looks up
 * the record, inlines the file's bytes as base64 when the type and the recorded size allow it, and
 * then adds a link built by `file_uri`. Nothing is cached: a call reads the record, and for an
 * inlined image the whole file, anew.
 */
#include "mgd/attachments/prompt_blocks.hpp"

#include <array>
#include <fstream>
#include <iterator>

#include "mg_crypto/base64.hpp"
#include "mg_proto/domain/attachment.hpp"
#include "mgd/app/app.hpp"
#include "mgd/os/fs_error.hpp"

namespace mgd::attachments {

namespace json = mg_proto::json;
namespace dom = mg_proto::domain;

namespace {

bool inlined_type(std::string_view mime) {
    // Compared exactly, case included, so "image/PNG" goes out as a link only.
    constexpr std::array<std::string_view, 4> types{"image/png", "image/jpeg", "image/gif", "image/webp"};
    return std::find(types.begin(), types.end(), mime) != types.end();
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A stream carries no error code of its own, so errno is used, with ENOENT standing in when it
    // is 0.
    if (!in)
        throw os::FsError(path, std::error_code(errno ? errno : ENOENT, std::generic_category()));
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw os::FsError(path, std::error_code(EIO, std::generic_category()));
    return data;
}

} // namespace

std::string file_uri(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "file://";
    for (char c : path) {
        // Where char is signed, a byte such as 0xC3 is negative and could not index `hex`.
        auto u = static_cast<unsigned char>(c);
        bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

std::vector<json::Value> prompt_blocks(app::App& app, std::string_view attachment_id) {
    auto attachment = app.store.require<dom::Attachment>(store::Table::Attachments, attachment_id);
    std::vector<json::Value> out;
    // Base64 turns 3 bytes into 4 characters, so a file at the limit yields 5,000,000 characters.
    if (inlined_type(attachment.mimeType) && attachment.size <= inline_image_limit) {
        std::string data = read_file(attachment.path);
        auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
        out.push_back(json::Value::object({{"type", "image"},
                                           {"data", json::Value(mg_crypto::base64_encode(bytes))},
                                           {"mimeType", json::Value(attachment.mimeType)}}));
    }
    out.push_back(json::Value::object({{"type", "resource_link"},
                                       {"name", json::Value(attachment.name)},
                                       {"uri", json::Value(file_uri(attachment.path))},
                                       {"mimeType", json::Value(attachment.mimeType)},
                                       {"size", json::Value(attachment.size)}}));
    return out;
}

} // namespace mgd::attachments
