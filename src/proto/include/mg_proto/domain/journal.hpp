/*
 * Models a chat's journal as a sequence of items, each wrapping one of nine kinds of body, and
 * maps them to and from JSON. The bodies are plain structs joined in the variant JournalBody,
 * whose "kind" string picks the struct on reading. Requests that wait for an answer carry a
 * promptId, and the answer is an entry of its own with that id, so a reader pairs the two. A page
 * bundles items with the sub-agent updates needed to show them.
 */
#pragma once
// A chat's journal: its entries, what each says, and a page of them as a client receives it.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mg_proto/domain/answer.hpp"
#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/json.hpp"

namespace mg_proto::domain {

// The key under which an update that a sub-agent produced carries that sub-agent's session id.
inline constexpr std::string_view subagent_marker = "_mgSubagent";

namespace journal {

struct UserPrompt {
    std::vector<PromptContent> content;
    static constexpr std::string_view json_name = "UserPrompt";
    // Names the union as well as the variant, while json_name holds the bare type name; a renamed
    // struct needs both strings changed.
    static constexpr std::string_view json_expecting = "struct variant JournalBody::UserPrompt";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("content", &UserPrompt::content)};
    }
    friend bool operator==(const UserPrompt&, const UserPrompt&) = default;
};

// One session update of the agent, kept as the agent session code passed it.
struct Update {
    // Untyped JSON, so this type checks nothing about its shape. The session id of a sub-agent
    // sits inside it, under subagent_marker, and not in a member of this struct.
    json::Value update;
    static constexpr std::string_view json_name = "Update";
    static constexpr std::string_view json_expecting = "struct variant JournalBody::Update";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("update", &Update::update)};
    }
    friend bool operator==(const Update&, const Update&) = default;
};

// Holds just the asking side. The outcome comes as a PromptResolved entry with the same promptId,
// so the id must be kept exactly as it is.
struct Permission {
    std::string promptId;
    json::Value request;
    static constexpr std::string_view json_name = "Permission";
    static constexpr std::string_view json_expecting = "struct variant JournalBody::Permission";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("promptId", &Permission::promptId), required("request", &Permission::request)};
    }
    friend bool operator==(const Permission&, const Permission&) = default;
};

// Has the same members as Permission but is a separate alternative, so the "kind" string tells the
// two apart, not their shape.
struct Question {
    std::string promptId;
    json::Value request;
    static constexpr std::string_view json_name = "Question";
    static constexpr std::string_view json_expecting = "struct variant JournalBody::Question";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("promptId", &Question::promptId), required("request", &Question::request)};
    }
    friend bool operator==(const Question&, const Question&) = default;
};

// Unlike Permission and Question, it spells out what is asked in typed members and holds no free
// JSON request.
struct TerminalAsk {
    std::string promptId;
    std::uint32_t terminalId = 0;
    std::string title;
    std::string message;
    static constexpr std::string_view json_name = "TerminalAsk";
    static constexpr std::string_view json_expecting = "struct variant JournalBody::TerminalAsk";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("promptId", &TerminalAsk::promptId), required("terminalId", &TerminalAsk::terminalId),
                          required("title", &TerminalAsk::title), required("message", &TerminalAsk::message)};
    }
    friend bool operator==(const TerminalAsk&, const TerminalAsk&) = default;
};

// Does not say whether it answers a permission, a question or a terminal ask; a reader learns that
// from the entry that has the same promptId.
struct PromptResolved {
    std::string promptId;
    PromptAnswer answer;
    static constexpr std::string_view json_name = "PromptResolved";
    static constexpr std::string_view json_expecting = "struct variant JournalBody::PromptResolved";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("promptId", &PromptResolved::promptId), required("answer", &PromptResolved::answer)};
    }
    friend bool operator==(const PromptResolved&, const PromptResolved&) = default;
};

struct TurnEnded {
    // A free string and not an enum, so a reason unknown to this code is still read and kept.
    std::string stopReason;
    static constexpr std::string_view json_name = "TurnEnded";
    static constexpr std::string_view json_expecting = "struct variant JournalBody::TurnEnded";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("stopReason", &TurnEnded::stopReason)};
    }
    friend bool operator==(const TurnEnded&, const TurnEnded&) = default;
};

// Same shape as UserPrompt, so code that gathers prompts by their content must look at the kind to
// keep declined ones out.
struct FriendPromptDeclined {
    std::vector<PromptContent> content;
    static constexpr std::string_view json_name = "FriendPromptDeclined";
    static constexpr std::string_view json_expecting = "struct variant JournalBody::FriendPromptDeclined";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("content", &FriendPromptDeclined::content)};
    }
    friend bool operator==(const FriendPromptDeclined&, const FriendPromptDeclined&) = default;
};

// Last in JournalBody, at zero-based index 8, the number given to the union macro as its fallback.
// An alternative added before it moves it to 9, and both that number and the list of kind strings
// must follow.
struct Error {
    std::string message;
    static constexpr std::string_view json_name = "Error";
    static constexpr std::string_view json_expecting = "struct variant JournalBody::Error";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("message", &Error::message)};
    }
    friend bool operator==(const Error&, const Error&) = default;
};

} // namespace journal

using JournalBody = std::variant<journal::UserPrompt, journal::Update, journal::Permission, journal::Question,
                                 journal::TerminalAsk, journal::PromptResolved, journal::TurnEnded,
                                 journal::FriendPromptDeclined, journal::Error>;

} // namespace mg_proto::domain

// Readers that fall back take a kind they do not know as an error entry with its "message".
MG_JSON_UNION_FALLBACK(mg_proto::domain::JournalBody, "JournalBody", "kind", 8, "userPrompt", "update", "permission", "question",
              "terminalAsk", "promptResolved", "turnEnded", "friendPromptDeclined", "error");

namespace mg_proto::domain {

struct JournalItem {
    std::string sessionId;
    std::int64_t seq = 0;
    std::int64_t at = 0;
    // A default-made item holds an empty UserPrompt, since a std::variant starts with its first
    // alternative; set the body before using the item.
    JournalBody body;

    static constexpr std::string_view json_name = "JournalItem";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &JournalItem::sessionId), required("seq", &JournalItem::seq),
                          required("at", &JournalItem::at), required("body", &JournalItem::body)};
    }
    // Compares the session, seq and time too, so two items with equal bodies but seq 4 and 5 are
    // unequal.
    friend bool operator==(const JournalItem&, const JournalItem&) = default;
};

// The sub-agent updates stay in a list of their own, so code that walks items alone does not meet
// them.
struct JournalPage {
    std::vector<JournalItem> items;
    bool hasEarlier = false;
    // Earlier updates of the sub-agents the page shows, which a reader needs beside it.
    std::vector<JournalItem> subagents;

    static constexpr std::string_view json_name = "JournalPage";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("items", &JournalPage::items), required("hasEarlier", &JournalPage::hasEarlier),
                          required("subagents", &JournalPage::subagents)};
    }
    friend bool operator==(const JournalPage&, const JournalPage&) = default;
};

} // namespace mg_proto::domain
