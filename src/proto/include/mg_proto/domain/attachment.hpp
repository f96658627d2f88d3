#pragma once
// The record of one file of a chat or a schedule, and a video's picture size.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

struct MediaSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    static constexpr std::string_view json_name = "MediaSize";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("width", &MediaSize::width), required("height", &MediaSize::height)};
    }
    friend bool operator==(const MediaSize&, const MediaSize&) = default;
};

struct Attachment {
    std::string id;
    std::string name;
    std::string mimeType;
    // Length of the complete file; a shorter file at `path` is still uploading.
    std::uint64_t size = 0;
    std::string path;
    std::int64_t createdAt = 0;
    std::optional<MediaSize> videoSize;

    static constexpr std::string_view json_name = "Attachment";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &Attachment::id),         required("name", &Attachment::name),
                          required("mimeType", &Attachment::mimeType), required("size", &Attachment::size),
                          required("path", &Attachment::path),     required("createdAt", &Attachment::createdAt),
                          optional("videoSize", &Attachment::videoSize)};
    }
    friend bool operator==(const Attachment&, const Attachment&) = default;
};

} // namespace mg_proto::domain
