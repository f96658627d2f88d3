/*
 * Declares the request parameters for uploading and reading attachments, listing and reading
 * workspace files, and browsing or creating host folders. Each struct is plain data, and its
 * json_fields table pairs every JSON key with a member pointer, so a new member must be added
 * there as well. A member left out still compiles and still counts in operator==, but has no JSON
 * key.
 */
#pragma once
// Parameters of the attachment, workspace file and host folder kinds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/json/record.hpp"
#include "mg_proto/messages/requests/records.hpp"

namespace mg_proto::messages::requests {

// A new upload of a chat, or of a schedule when sessionId is none.
struct AttachmentCreate {
    // An empty string is still a present value, so only none marks the upload as a schedule's.
    std::optional<std::string> sessionId;
    std::string name;
    std::string mimeType;
    std::uint64_t size = 0;
    std::optional<carried::MediaSize> videoSize;

    static constexpr std::string_view json_name = "AttachmentCreate";
    static constexpr bool json_positional = false;
    // The using directive stays inside the function so that names such as required and optional do
    // not leak into the namespace of every includer.
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("sessionId", &AttachmentCreate::sessionId), required("name",
                                  &AttachmentCreate::name), required("mimeType", &AttachmentCreate::mimeType),
                                  required("size", &AttachmentCreate::size), optional("videoSize",
                                  &AttachmentCreate::videoSize)};
    }
    friend bool operator==(const AttachmentCreate&, const AttachmentCreate&) = default;
};

struct AttachmentRead {
    std::string attachmentId;
    std::uint64_t offset = 0;
    // Shares its type with offset, so swapping the two in a positional initializer compiles
    // without a warning.
    std::uint64_t length = 0;

    static constexpr std::string_view json_name = "AttachmentRead";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("attachmentId", &AttachmentRead::attachmentId), required("offset",
                                  &AttachmentRead::offset), required("length", &AttachmentRead::length)};
    }
    friend bool operator==(const AttachmentRead&, const AttachmentRead&) = default;
};

struct FileList {
    std::string workspaceId;
    // Not optional, unlike the path of DirectoryList: there is no none state to stand for a
    // default folder.
    std::string path;

    static constexpr std::string_view json_name = "FileList";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &FileList::workspaceId), required("path", &FileList::path)};
    }
    friend bool operator==(const FileList&, const FileList&) = default;
};

struct FileRead {
    std::string workspaceId;
    std::string path;
    std::uint64_t offset = 0;
    // Unsigned 64-bit sums wrap: an offset of 2^64 - 1 plus a length of 2 gives 1, so compare
    // length with what remains after offset rather than adding the two.
    std::uint64_t length = 0;

    static constexpr std::string_view json_name = "FileRead";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("workspaceId", &FileRead::workspaceId), required("path", &FileRead::path),
                                  required("offset", &FileRead::offset), required("length", &FileRead::length)};
    }
    friend bool operator==(const FileRead&, const FileRead&) = default;
};

// path none: the home folder. The one defaulted field of all parameters.
struct DirectoryList {
    std::optional<std::string> path;
    bool includeHidden = false;

    static constexpr std::string_view json_name = "DirectoryList";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        // The false given here repeats the member initializer, and the two must change together.
        // Otherwise a request without the key would differ from a default-constructed
        // DirectoryList under operator==.
        return std::tuple{optional("path", &DirectoryList::path), defaulted("includeHidden",
                                  &DirectoryList::includeHidden, false)};
    }
    friend bool operator==(const DirectoryList&, const DirectoryList&) = default;
};

struct DirectoryCreate {
    std::string path;
    // Kept apart from path, so the parent folder and the new entry arrive as two strings and
    // nothing here joins them.
    std::string name;

    static constexpr std::string_view json_name = "DirectoryCreate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("path", &DirectoryCreate::path), required("name", &DirectoryCreate::name)};
    }
    friend bool operator==(const DirectoryCreate&, const DirectoryCreate&) = default;
};

} // namespace mg_proto::messages::requests
