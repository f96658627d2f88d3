/*
 * Reading goes in two steps. A SessionNotification takes the message apart but keeps the update as
 * JSON; read_update then picks a SessionUpdate alternative by the "sessionUpdate" text, while
 * update_kind gives that text alone. Since the JSON is still there, an update that fails the typed
 * reading or has an unknown kind can still be carried along. The tag list at the end is tied to
 * the variant by position, so the two have to change together.
 */
#pragma once
// "session/update": the notification an agent streams while it works, and a typed reading of its
// update kinds. Kinds without a record here (extensions such as "state_update" or
// "async_task_spawned") read as `OtherUpdate`; their JSON stays at hand.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mg_proto/json.hpp"

namespace mgd::agents::acp {

namespace json = mg_proto::json;

// The outer layer, with update left unread, so a bad update does not make the whole notification
// unreadable.
struct SessionNotification {
    // Held as free JSON so that an id of another type does not fail the reading; test for a string
    // before using it.
    json::Value sessionId; // a string from every well-behaved agent
    json::Value update;
    std::optional<json::Value> meta;

    static constexpr std::string_view json_name = "SessionNotification";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SessionNotification::sessionId),
                          required("update", &SessionNotification::update), omitted("_meta", &SessionNotification::meta)};
    }
};

// user_message_chunk, agent_message_chunk, agent_thought_chunk
template <int Kind>
struct ContentChunk {
    json::Value content; // one content block
    std::optional<std::string> messageId;

    // The three kinds share this name and these fields. Kind is used by no member: it only makes
    // three distinct types, so that std::get<AgentMessageChunk> names exactly one alternative of
    // the variant.
    static constexpr std::string_view json_name = "ContentChunk";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("content", &ContentChunk::content), omitted("messageId", &ContentChunk::messageId)};
    }
};
using UserMessageChunk = ContentChunk<0>;
using AgentMessageChunk = ContentChunk<1>;
using AgentThoughtChunk = ContentChunk<2>;

// The first full description of a call. Later ToolCallUpdate records refer to it by toolCallId.
struct ToolCall {
    std::string toolCallId;
    std::string title;
    // Plain text rather than an enum, so a value not listed here still reads; code that branches
    // on it needs a default case.
    std::optional<std::string> kind;   // "read", "edit", "delete", "move", "search", "execute", "think", "fetch", ...
    std::optional<std::string> status; // "pending", "in_progress", "completed", "failed"
    // Defaulted, so a missing list and an empty one look the same here. In ToolCallUpdate they
    // differ.
    std::vector<json::Value> content;
    std::vector<json::Value> locations;
    std::optional<json::Value> rawInput;
    std::optional<json::Value> rawOutput;

    static constexpr std::string_view json_name = "ToolCall";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("toolCallId", &ToolCall::toolCallId), required("title", &ToolCall::title),
                          omitted("kind", &ToolCall::kind),           omitted("status", &ToolCall::status),
                          defaulted("content", &ToolCall::content),   defaulted("locations", &ToolCall::locations),
                          omitted("rawInput", &ToolCall::rawInput),   omitted("rawOutput", &ToolCall::rawOutput)};
    }
};

// The fields that changed; everything absent stays as it was.
struct ToolCallUpdate {
    // The only required field: it names the call the changes belong to.
    std::string toolCallId;
    std::optional<std::string> title;
    std::optional<std::string> kind;
    std::optional<std::string> status;
    // The optional around the vector keeps two cases apart: no value means the list stays, an
    // empty vector means it was replaced by nothing. For a call with three items, "content": []
    // leaves none, while no "content" leaves the three.
    std::optional<std::vector<json::Value>> content;
    std::optional<std::vector<json::Value>> locations;
    std::optional<json::Value> rawInput;
    std::optional<json::Value> rawOutput;

    static constexpr std::string_view json_name = "ToolCallUpdate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        using U = ToolCallUpdate;
        return std::tuple{required("toolCallId", &U::toolCallId), omitted("title", &U::title),
                          omitted("kind", &U::kind),                omitted("status", &U::status),
                          omitted("content", &U::content),          omitted("locations", &U::locations),
                          omitted("rawInput", &U::rawInput),        omitted("rawOutput", &U::rawOutput)};
    }
};

// The entries are the complete plan, so they replace the earlier list instead of adding to it.
struct PlanUpdate {
    std::vector<json::Value> entries; // {content, priority, status}

    // The record's name for the json library; the tag that selects this type is the lower-case
    // "plan" in the list at the end.
    static constexpr std::string_view json_name = "Plan";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("entries", &PlanUpdate::entries)};
    }
};

struct AvailableCommandsUpdate {
    // Only the key has to be there. The shape of its value is not looked at in this reading, so
    // errors in it show up later.
    json::Value availableCommands; // read with session::available_commands

    static constexpr std::string_view json_name = "AvailableCommandsUpdate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("availableCommands", &AvailableCommandsUpdate::availableCommands)};
    }
};

struct CurrentModeUpdate {
    // Replaces the mode known so far; it may answer a SetSessionModeRequest or come from the agent
    // unasked.
    std::string currentModeId;

    static constexpr std::string_view json_name = "CurrentModeUpdate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("currentModeId", &CurrentModeUpdate::currentModeId)};
    }
};

struct ConfigOptionUpdate {
    // Free JSON like availableCommands: a malformed option does not fail the update as a whole.
    json::Value configOptions; // read with session::config_options

    static constexpr std::string_view json_name = "ConfigOptionUpdate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("configOptions", &ConfigOptionUpdate::configOptions)};
    }
};

// Both fields are optional, so an update with neither is valid. An absent title says nothing about
// the title and is no reason to clear it.
struct SessionInfoUpdate {
    std::optional<std::string> title;
    std::optional<std::string> updatedAt;

    static constexpr std::string_view json_name = "SessionInfoUpdate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{omitted("title", &SessionInfoUpdate::title), omitted("updatedAt", &SessionInfoUpdate::updatedAt)};
    }
};

struct UsageUpdate {
    // Unsigned and required, as is size. Nothing compares the two, so used may exceed size, and
    // size may be 0: guard a division by it.
    std::uint64_t used = 0; // tokens in the context window
    std::uint64_t size = 0; // the window's size
    std::optional<json::Value> cost; // {amount, currency}

    static constexpr std::string_view json_name = "UsageUpdate";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("used", &UsageUpdate::used), required("size", &UsageUpdate::size),
                          omitted("cost", &UsageUpdate::cost)};
    }
};

// Has no fields, so it asks nothing of the JSON. It does not keep the kind either; call
// update_kind on the original update for that.
struct OtherUpdate {
    static constexpr std::string_view json_name = "OtherUpdate";
    static constexpr bool json_positional = false;
    static auto json_fields() { return std::tuple{}; }
};

using SessionUpdate = std::variant<UserMessageChunk, AgentMessageChunk, AgentThoughtChunk, ToolCall, ToolCallUpdate,
                                   PlanUpdate, AvailableCommandsUpdate, CurrentModeUpdate, ConfigOptionUpdate,
                                   SessionInfoUpdate, UsageUpdate, OtherUpdate>;

// The update's "sessionUpdate" text when it is an object holding a string there.
std::optional<std::string> update_kind(const json::Value& update);

// A typed reading of one update; unknown kinds give OtherUpdate. Throws json::Error when a
// known kind lacks a field it needs or has one of the wrong type.
SessionUpdate read_update(const json::Value& update);

} // namespace mgd::agents::acp

// Tags match the variant's alternatives by position: "user_message_chunk" is index 0,
// "usage_update" is 10 and "_other" is 11, the index of OtherUpdate. The number 11 is thus also
// the count of known kinds. A new kind goes before OtherUpdate in the variant, at the same place
// in this list, and raises the number to 12; a tag in the wrong place would read updates into the
// wrong record.
MG_JSON_UNION_FALLBACK(mgd::agents::acp::SessionUpdate, "SessionUpdate", "sessionUpdate", 11, "user_message_chunk",
                       "agent_message_chunk", "agent_thought_chunk", "tool_call", "tool_call_update", "plan",
                       "available_commands_update", "current_mode_update", "config_option_update",
                       "session_info_update", "usage_update", "_other");
