#pragma once
// A chat's unsent composer content.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::domain {

struct DraftReply {
    std::string id;
    std::string quote;
    std::string text;
    std::vector<Attachment> attachments;

    static constexpr std::string_view json_name = "DraftReply";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &DraftReply::id), required("quote", &DraftReply::quote),
                          required("text", &DraftReply::text), lax("attachments", &DraftReply::attachments)};
    }
    friend bool operator==(const DraftReply&, const DraftReply&) = default;
};

struct ChatDraft {
    std::string text;
    std::vector<Attachment> attachments;
    std::vector<DraftReply> replies;
    std::string author;

    static constexpr std::string_view json_name = "ChatDraft";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("text", &ChatDraft::text), lax("attachments", &ChatDraft::attachments),
                          lax("replies", &ChatDraft::replies), required("author", &ChatDraft::author)};
    }
    friend bool operator==(const ChatDraft&, const ChatDraft&) = default;
};

// The author of drafts the daemon writes.
inline constexpr std::string_view daemon_draft_author = "mgd";

// The draft that gives unsent prompts back to the user: `texts` (the prompts' text parts, in order)
// then the old draft's text, empty ones left out, joined by a blank line; `attachments` (those of
// the prompts' image and file parts) then the old draft's; the old draft's replies; author "mgd".
ChatDraft restored_draft(const std::vector<std::string>& texts, std::vector<Attachment> attachments,
                         const std::optional<ChatDraft>& old);

} // namespace mg_proto::domain
