#pragma once
// A page of chat search hits, as the reply of "chatSearch".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/json.hpp"

namespace mg_proto::domain {

enum class ChatSearchField { Title, User, Agent };

} // namespace mg_proto::domain

MG_JSON_ENUM(mg_proto::domain::ChatSearchField, "title", "user", "agent");

namespace mg_proto::domain {

struct ChatSearchHit {
    std::string sessionId;
    std::optional<std::string> workspaceId;
    ChatSearchField field = ChatSearchField::Title;
    std::optional<std::int64_t> seq; // none for a title hit
    std::string snippet;

    static constexpr std::string_view json_name = "ChatSearchHit";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &ChatSearchHit::sessionId),
                          optional("workspaceId", &ChatSearchHit::workspaceId), required("field", &ChatSearchHit::field),
                          optional("seq", &ChatSearchHit::seq), required("snippet", &ChatSearchHit::snippet)};
    }
    friend bool operator==(const ChatSearchHit&, const ChatSearchHit&) = default;
};

struct ChatSearchPage {
    std::vector<ChatSearchHit> hits;
    bool hasMore = false;

    static constexpr std::string_view json_name = "ChatSearchPage";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("hits", &ChatSearchPage::hits), required("hasMore", &ChatSearchPage::hasMore)};
    }
    friend bool operator==(const ChatSearchPage&, const ChatSearchPage&) = default;
};

// The excerpt of a prompt or reply hit whose match begins at character `match` (Unicode scalar
// values of `text`, which is UTF-8): from 40 characters before it (or the start) for 140
// characters (or to the end), words joined by single blanks, "…" in front when it does not start
// at the text's start and behind when the text goes on.
std::string search_snippet(std::string_view text, std::size_t match);

// The page at `offset` of at most `limit` hits, out of all hits in search order; more hits than
// offset + limit may be given, and only then is "hasMore" set.
ChatSearchPage search_page(std::vector<ChatSearchHit> all, std::size_t offset, std::size_t limit);

} // namespace mg_proto::domain
