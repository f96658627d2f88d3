/*
 * Describes each message as a plain struct whose json_fields() ties JSON keys to members, so the
 * json library can convert it without code per message. The helper around a key says how absence
 * is treated: required for keys that must be there, defaulted for members with a usable initial
 * value, omitted for std::optional members. A session starts with InitializeRequest, then
 * NewSessionRequest or LoadSessionRequest, and the session id gained there goes into the later
 * requests. The names under methods are the "method" texts these records travel with.
 */
#pragma once
// The ACP messages a client sends to an agent, and the readings of the agent's answers that the
// daemon relies on. Free JSON (json::Value) stands where the daemon only carries what it got.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/json.hpp"

namespace mgd::agents::acp {

namespace json = mg_proto::json;

// InitializeRequest starts out with this value, so a request built with defaults announces version
// 1.
inline constexpr std::uint16_t protocol_version = 1;

// ---- initialize

struct FileSystemCapability {
    // Both start as false: file access is offered only where the client sets it. An agent that
    // sees true may send fs/read_text_file or fs/write_text_file, and the client then has to
    // answer them.
    bool readTextFile = false;
    bool writeTextFile = false;

    static constexpr std::string_view json_name = "FileSystemCapability";
    // The deduced return type means the body has to stay in the header, where code that converts
    // the struct can see it.
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{defaulted("readTextFile", &FileSystemCapability::readTextFile),
                          defaulted("writeTextFile", &FileSystemCapability::writeTextFile)};
    }
    // Compares member by member. A new member joins this comparison by itself, but json_fields has
    // to name it before it takes part in the JSON.
    friend bool operator==(const FileSystemCapability&, const FileSystemCapability&) = default;
};

// Presence is the offer, not the content: an optional holding {} offers that form of request, an
// empty optional does not.
struct ElicitationCapabilities {
    std::optional<json::Value> form; // {} offers form requests
    std::optional<json::Value> url;

    static constexpr std::string_view json_name = "ElicitationCapabilities";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{omitted("form", &ElicitationCapabilities::form), omitted("url", &ElicitationCapabilities::url)};
    }
    friend bool operator==(const ElicitationCapabilities&, const ElicitationCapabilities&) = default;
};

// What the client tells the agent it can do. With default values it offers nothing: no file
// access, no terminal, and the optional members stay out.
struct ClientCapabilities {
    FileSystemCapability fs;
    bool terminal = false;
    // Two levels of absence: an empty optional leaves the key out, while a set one with neither
    // form nor url still writes the key.
    std::optional<ElicitationCapabilities> elicitation;
    std::optional<json::Value> subagents; // {} offers subagents
    std::optional<json::Value> meta;      // "_meta"

    static constexpr std::string_view json_name = "ClientCapabilities";
    static auto json_fields() {
        using namespace json::fields;
        // The strings are what the agent sees. A member can be renamed freely, as meta under
        // "_meta" shows, but changing a string changes the protocol.
        return std::tuple{defaulted("fs", &ClientCapabilities::fs), defaulted("terminal", &ClientCapabilities::terminal),
                          omitted("elicitation", &ClientCapabilities::elicitation),
                          omitted("subagents", &ClientCapabilities::subagents), omitted("_meta", &ClientCapabilities::meta)};
    }
    friend bool operator==(const ClientCapabilities&, const ClientCapabilities&) = default;
};

// The first message of a connection. Its answer is what announces_load_session reads, so it has to
// come back before a LoadSessionRequest is considered.
struct InitializeRequest {
    std::uint16_t protocolVersion = protocol_version;
    ClientCapabilities clientCapabilities;
    // Free JSON, left out when empty; no shape is enforced here.
    std::optional<json::Value> clientInfo;

    static constexpr std::string_view json_name = "InitializeRequest";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("protocolVersion", &InitializeRequest::protocolVersion),
                          defaulted("clientCapabilities", &InitializeRequest::clientCapabilities),
                          omitted("clientInfo", &InitializeRequest::clientInfo)};
    }
    friend bool operator==(const InitializeRequest&, const InitializeRequest&) = default;
};

// "agentCapabilities"."loadSession" of an initialize answer: true only for the boolean true.
bool announces_load_session(const json::Value& initialize_answer);

// ---- sessions

struct NewSessionRequest {
    std::string cwd;
    // Required, so a session without servers carries an empty list rather than no key.
    std::vector<json::Value> mcpServers;
    std::optional<json::Value> meta; // "_meta"

    static constexpr std::string_view json_name = "NewSessionRequest";
    static auto json_fields() {
        using namespace json::fields;
        // The key order in this tuple is independent of the member order; each entry names its own
        // member.
        return std::tuple{required("cwd", &NewSessionRequest::cwd), required("mcpServers", &NewSessionRequest::mcpServers),
                          omitted("_meta", &NewSessionRequest::meta)};
    }
    friend bool operator==(const NewSessionRequest&, const NewSessionRequest&) = default;
};

// The counterpart of NewSessionRequest for a session the agent already knows. It makes sense only
// for an agent for which announces_load_session gave true. The working directory and servers are
// given anew.
struct LoadSessionRequest {
    // The id an earlier session/new answer gave, as read by session_id_of.
    std::string sessionId;
    std::string cwd;
    std::vector<json::Value> mcpServers;
    std::optional<json::Value> meta;

    static constexpr std::string_view json_name = "LoadSessionRequest";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &LoadSessionRequest::sessionId), required("cwd", &LoadSessionRequest::cwd),
                          required("mcpServers", &LoadSessionRequest::mcpServers),
                          omitted("_meta", &LoadSessionRequest::meta)};
    }
    friend bool operator==(const LoadSessionRequest&, const LoadSessionRequest&) = default;
};

// The "sessionId" of an answer when it is a string.
std::optional<std::string> session_id_of(const json::Value& answer);

// ---- prompt turns

struct PromptRequest {
    // Has to be the id of a session that was created or loaded on this connection.
    std::string sessionId;
    // The blocks keep the order of the vector. text_block builds the plain text ones; other kinds
    // are passed as free JSON.
    std::vector<json::Value> prompt; // content blocks
    std::optional<json::Value> meta;

    static constexpr std::string_view json_name = "PromptRequest";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &PromptRequest::sessionId), required("prompt", &PromptRequest::prompt),
                          omitted("_meta", &PromptRequest::meta)};
    }
    friend bool operator==(const PromptRequest&, const PromptRequest&) = default;
};

// A text content block {"type": "text", "text": ...}.
json::Value text_block(std::string text);

// The "stopReason" of a prompt answer when it is a string, else "end_turn".
std::string stop_reason(const json::Value& prompt_answer);

// Sent as a notification, so it has no id and gets no answer of its own. The running
// session/prompt still gets its answer, and the turn is over only then.
struct CancelNotification {
    std::string sessionId;

    static constexpr std::string_view json_name = "CancelNotification";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &CancelNotification::sessionId)};
    }
    friend bool operator==(const CancelNotification&, const CancelNotification&) = default;
};

// ---- settings

struct SetSessionModeRequest {
    std::string sessionId;
    // One of the ids the agent offered; CurrentModeUpdate reports the same kind of id back as
    // currentModeId.
    std::string modeId;

    static constexpr std::string_view json_name = "SetSessionModeRequest";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SetSessionModeRequest::sessionId),
                          required("modeId", &SetSessionModeRequest::modeId)};
    }
    friend bool operator==(const SetSessionModeRequest&, const SetSessionModeRequest&) = default;
};

// Same shape as SetSessionModeRequest but with "modelId" as the key, so the two cannot stand in
// for each other.
struct SetSessionModelRequest {
    std::string sessionId;
    std::string modelId;

    static constexpr std::string_view json_name = "SetSessionModelRequest";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SetSessionModelRequest::sessionId),
                          required("modelId", &SetSessionModelRequest::modelId)};
    }
    friend bool operator==(const SetSessionModelRequest&, const SetSessionModelRequest&) = default;
};

struct SetSessionConfigOptionRequest {
    std::string sessionId;
    std::string configId;
    // Free JSON lets one record carry both kinds of option. Nothing here compares the kind with
    // the option named by configId, so the caller has to pick the right one.
    json::Value value; // a choice's value (string) or a boolean

    static constexpr std::string_view json_name = "SetSessionConfigOptionRequest";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &SetSessionConfigOptionRequest::sessionId),
                          required("configId", &SetSessionConfigOptionRequest::configId),
                          required("value", &SetSessionConfigOptionRequest::value)};
    }
    friend bool operator==(const SetSessionConfigOptionRequest&, const SetSessionConfigOptionRequest&) = default;
};

// The extension request that stops one of the agent's background tasks.
struct AsyncTaskStopRequest {
    std::string sessionId;
    // The agent's id for the task, a different thing from the session id next to it; both are
    // strings, so the compiler will not notice a swap.
    std::string asyncTaskId;

    static constexpr std::string_view json_name = "AsyncTaskStopRequest";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &AsyncTaskStopRequest::sessionId),
                          required("asyncTaskId", &AsyncTaskStopRequest::asyncTaskId)};
    }
    friend bool operator==(const AsyncTaskStopRequest&, const AsyncTaskStopRequest&) = default;
};

namespace methods {
// From the client, down to async_task_stop. The constants view string literals, which live as long
// as the program, so the views may be kept.
inline constexpr std::string_view initialize = "initialize";
inline constexpr std::string_view session_new = "session/new";
inline constexpr std::string_view session_load = "session/load";
inline constexpr std::string_view session_prompt = "session/prompt";
// Goes with CancelNotification and is sent without an id, unlike the other names in this group.
inline constexpr std::string_view session_cancel = "session/cancel";
inline constexpr std::string_view session_set_mode = "session/set_mode";
inline constexpr std::string_view session_set_model = "session/set_model";
inline constexpr std::string_view session_set_config_option = "session/set_config_option";
// The leading underscore marks a method outside the standard ACP set, so an agent may not know it.
inline constexpr std::string_view async_task_stop = "_session/async_task/stop";
// From the agent.
inline constexpr std::string_view session_update = "session/update";
// A request: the agent waits for the answer, so it must not be dropped like a notification.
inline constexpr std::string_view request_permission = "session/request_permission";
inline constexpr std::string_view elicitation_create = "elicitation/create";
inline constexpr std::string_view elicitation_complete = "elicitation/complete";
inline constexpr std::string_view fs_read_text_file = "fs/read_text_file";
inline constexpr std::string_view fs_write_text_file = "fs/write_text_file";
inline constexpr std::string_view terminal_create = "terminal/create";
inline constexpr std::string_view terminal_output = "terminal/output";
inline constexpr std::string_view terminal_release = "terminal/release";
inline constexpr std::string_view terminal_wait_for_exit = "terminal/wait_for_exit";
inline constexpr std::string_view terminal_kill = "terminal/kill";
} // namespace methods

} // namespace mgd::agents::acp
