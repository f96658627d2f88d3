/*
 * Describes messages as plain structs that carry their own JSON mapping: json_fields() pairs each
 * wire name with a pointer to the member that holds it, and json::from_value and its counterparts
 * work from that list. A new member therefore needs an entry there too, as the compiler does not
 * notice a forgotten one. Optional members are listed with omitted, mandatory ones with required.
 * Permission messages belong together: an option's id from the request returns in the selected
 * outcome of the response.
 */
#pragma once
// The requests an agent sends its client: permission to use a tool, form elicitations, and the
// file-system and terminal requests (answered only by a client that offers them).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "mg_proto/json.hpp"

namespace mgd::agents::acp {

namespace json = mg_proto::json;

// ---- session/request_permission

struct PermissionOption {
    // The key of the choice: PermissionSelected sends this id back, while name is the text for the
    // user.
    std::string optionId;
    std::string name;
    // Kept as a plain string, so this type itself does not restrict it to the listed values; code
    // that switches on it needs a branch for others.
    std::string kind; // "allow_once", "allow_always", "reject_once", "reject_always"

    static constexpr std::string_view json_name = "PermissionOption";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        // The quoted names are what travels on the wire. Renaming a member is a local change, but
        // changing a string changes the protocol.
        return std::tuple{required("optionId", &PermissionOption::optionId), required("name", &PermissionOption::name),
                          required("kind", &PermissionOption::kind)};
    }
    friend bool operator==(const PermissionOption&, const PermissionOption&) = default;
};

// The agent's question before it uses a tool. ClientHandler reads this type and passes the raw
// parameters beside it, so fields not listed here can still be reached there.
struct RequestPermissionRequest {
    std::string sessionId;
    // Left as free JSON because its fields vary with what the agent knows at that moment.
    json::Value toolCall; // a tool call update: toolCallId, and kind, title, rawInput... when known
    std::vector<PermissionOption> options;

    static constexpr std::string_view json_name = "RequestPermissionRequest";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &RequestPermissionRequest::sessionId),
                          required("toolCall", &RequestPermissionRequest::toolCall),
                          required("options", &RequestPermissionRequest::options)};
    }
};

// Has no fields, so two values always compare equal. As the first alternative of PermissionOutcome
// it is also what a default-constructed outcome holds.
struct PermissionCancelled {
    static constexpr std::string_view json_name = "PermissionCancelled";
    static constexpr bool json_positional = false;
    static auto json_fields() { return std::tuple{}; }
    friend bool operator==(const PermissionCancelled&, const PermissionCancelled&) = default;
};

struct PermissionSelected {
    // Meant to repeat the optionId of one of the options offered in the request; nothing in this
    // type checks that.
    std::string optionId;

    static constexpr std::string_view json_name = "PermissionSelected";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("optionId", &PermissionSelected::optionId)};
    }
    friend bool operator==(const PermissionSelected&, const PermissionSelected&) = default;
};

using PermissionOutcome = std::variant<PermissionCancelled, PermissionSelected>;

// The word "outcome" appears twice in the JSON, once as this field and once as the tag inside it:
// {"outcome": {"outcome": "selected", "optionId": "a"}}. A default-constructed response says
// cancelled, so permission is granted only by setting the outcome on purpose.
struct RequestPermissionResponse {
    PermissionOutcome outcome;

    static constexpr std::string_view json_name = "RequestPermissionResponse";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("outcome", &RequestPermissionResponse::outcome)};
    }
    friend bool operator==(const RequestPermissionResponse&, const RequestPermissionResponse&) = default;
};

// ---- elicitation/create (form mode)

struct ElicitationResponse {
    std::string action; // "accept", "decline" or "cancel"
    // Stays unset for "decline" and "cancel", and the field is then left out of the answer. The
    // type does not tie it to action, so whoever fills the struct must keep the two in step.
    std::optional<json::Value> content; // the form's values with "accept"

    static constexpr std::string_view json_name = "ElicitationResponse";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("action", &ElicitationResponse::action),
                          omitted("content", &ElicitationResponse::content)};
    }
    friend bool operator==(const ElicitationResponse&, const ElicitationResponse&) = default;
};

// ---- fs/*

struct ReadTextFileRequest {
    std::string sessionId;
    std::string path;
    // Where to start and how many lines to read. An unset value is distinct from 0, so test for
    // presence before using the number.
    std::optional<std::uint32_t> line;
    std::optional<std::uint32_t> limit;

    static constexpr std::string_view json_name = "ReadTextFileRequest";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &ReadTextFileRequest::sessionId),
                          required("path", &ReadTextFileRequest::path), omitted("line", &ReadTextFileRequest::line),
                          omitted("limit", &ReadTextFileRequest::limit)};
    }
};

struct ReadTextFileResponse {
    // Required even for an empty file: the answer then carries an empty string, not a missing
    // field.
    std::string content;

    static constexpr std::string_view json_name = "ReadTextFileResponse";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("content", &ReadTextFileResponse::content)};
    }
};

struct WriteTextFileRequest {
    std::string sessionId;
    std::string path;
    // The full text to write; an empty string is a valid value and differs from an absent field,
    // which required does not allow.
    std::string content;

    static constexpr std::string_view json_name = "WriteTextFileRequest";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &WriteTextFileRequest::sessionId),
                          required("path", &WriteTextFileRequest::path),
                          required("content", &WriteTextFileRequest::content)};
    }
};

// ---- terminal/*

struct EnvVariable {
    // Variables travel as a list of name and value objects, not as one JSON object. The order is
    // thus kept, and the type allows a name to occur twice.
    std::string name;
    std::string value;

    static constexpr std::string_view json_name = "EnvVariable";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("name", &EnvVariable::name), required("value", &EnvVariable::value)};
    }
};

struct CreateTerminalRequest {
    std::string sessionId;
    std::string command;
    // Arguments are separate strings, so one that contains spaces needs no quoting to stay whole.
    std::vector<std::string> args;
    std::vector<EnvVariable> env;
    std::optional<std::string> cwd;
    // A limit in bytes, not characters, which matters for text whose characters take several bytes
    // in UTF-8.
    std::optional<std::uint64_t> outputByteLimit;

    static constexpr std::string_view json_name = "CreateTerminalRequest";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        using R = CreateTerminalRequest;
        // The lists use defaulted: a request without args or env ends up with empty vectors. By
        // contrast, cwd and outputByteLimit remember that they were absent, so the client can
        // choose its own value.
        return std::tuple{required("sessionId", &R::sessionId), required("command", &R::command),
                          defaulted("args", &R::args),             defaulted("env", &R::env),
                          omitted("cwd", &R::cwd),                 omitted("outputByteLimit", &R::outputByteLimit)};
    }
};

struct CreateTerminalResponse {
    // The handle for the later calls: the agent repeats it in each TerminalRequest for this
    // terminal.
    std::string terminalId;

    static constexpr std::string_view json_name = "CreateTerminalResponse";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("terminalId", &CreateTerminalResponse::terminalId)};
    }
};

// terminal/output, terminal/wait_for_exit, terminal/kill and terminal/release.
struct TerminalRequest {
    // One shape serves four methods, so the parameters alone do not tell what is asked; the method
    // name has to be kept beside them.
    std::string sessionId;
    std::string terminalId;

    static constexpr std::string_view json_name = "TerminalRequest";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("sessionId", &TerminalRequest::sessionId),
                          required("terminalId", &TerminalRequest::terminalId)};
    }
};

struct TerminalExitStatus {
    // A process ended by a signal has no exit code of its own, so both fields are optional and a
    // reader must check each before use.
    std::optional<std::uint32_t> exitCode;
    std::optional<std::string> signal;

    static constexpr std::string_view json_name = "TerminalExitStatus";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{omitted("exitCode", &TerminalExitStatus::exitCode),
                          omitted("signal", &TerminalExitStatus::signal)};
    }
};

struct TerminalOutputResponse {
    std::string output;
    // The initializer matters: without it, a default-initialized response would hold an
    // indeterminate bool, and this field is always part of the mapping.
    bool truncated = false;
    // Unset while the command is still running, so its presence, not the text of the output, tells
    // that the command has ended.
    std::optional<TerminalExitStatus> exitStatus;

    static constexpr std::string_view json_name = "TerminalOutputResponse";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("output", &TerminalOutputResponse::output),
                          required("truncated", &TerminalOutputResponse::truncated),
                          omitted("exitStatus", &TerminalOutputResponse::exitStatus)};
    }
};

} // namespace mgd::agents::acp

// The tags follow the order of the variant's alternatives: "cancelled" for PermissionCancelled,
// "selected" for PermissionSelected. Reordering one list without the other would swap their
// meaning. The line stands outside the namespace, which is why the type is written with its full
// path.
MG_JSON_UNION(mgd::agents::acp::PermissionOutcome, "RequestPermissionOutcome", "outcome", "cancelled", "selected");
