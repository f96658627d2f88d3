#pragma once
// JSON-RPC 2.0 as ACP uses it: one message per line, no batches. Lines are classified into the
// four things a client meets; whatever is not JSON-RPC is told apart with a reason for the log.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "mg_proto/json.hpp"
#include "mgd/agents/acp/errors.hpp"

namespace mgd::agents::acp::jsonrpc {

namespace json = mg_proto::json;

// A request id as the peer wrote it: an integer or a string.
using Id = json::Value;

struct Request {
    Id id;
    std::string method;
    json::Value params; // null when absent
};

struct Notification {
    std::string method;
    json::Value params;
};

struct Response {
    Id id;                             // null for an error about a message the peer could not read
    std::optional<json::Value> result; // exactly one of result and error
    std::optional<ErrorObject> error;
};

// Not a message: `reason` says why; `id` is set when it was a request that can be answered.
struct Invalid {
    std::string reason;
    std::optional<Id> id;
};

using Message = std::variant<Request, Notification, Response, Invalid>;

Message parse_message(std::string_view line);

std::string request_text(std::uint64_t id, std::string_view method, const json::Value& params);
std::string notification_text(std::string_view method, const json::Value& params);
std::string result_text(const Id& id, const json::Value& result);
std::string error_text(const Id& id, const ErrorObject& error);

} // namespace mgd::agents::acp::jsonrpc
