#pragma once
// ACP errors: the JSON-RPC error object an agent answers with, and the failures of the
// connection itself (the agent is gone, or did not answer in time), all one exception family.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mg_proto/json.hpp"

namespace mgd::agents::acp {

namespace codes {
inline constexpr std::int64_t parse_error = -32700;
inline constexpr std::int64_t invalid_request = -32600;
inline constexpr std::int64_t method_not_found = -32601;
inline constexpr std::int64_t invalid_params = -32602;
inline constexpr std::int64_t internal_error = -32603;
inline constexpr std::int64_t auth_required = -32000;
inline constexpr std::int64_t resource_not_found = -32002;
} // namespace codes

// The "error" member of a JSON-RPC response.
struct ErrorObject {
    std::int64_t code = codes::internal_error;
    std::string message;
    std::optional<mg_proto::json::Value> data;

    static constexpr std::string_view json_name = "ErrorObject";
    static constexpr bool json_positional = false;
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("code", &ErrorObject::code), required("message", &ErrorObject::message),
                          omitted("data", &ErrorObject::data)};
    }
    friend bool operator==(const ErrorObject&, const ErrorObject&) = default;
};

// The text a user sees: the message (the code when it is empty), then ": " and the data when
// there is any (a string as it is, anything else as compact JSON).
std::string display_text(const ErrorObject& error);

class Error : public std::runtime_error {
public:
    explicit Error(ErrorObject error);
    Error(std::int64_t code, std::string message, std::optional<mg_proto::json::Value> data = std::nullopt);

    const ErrorObject& object() const noexcept { return error_; }
    std::int64_t code() const noexcept { return error_.code; }

private:
    ErrorObject error_;
};

// "Internal error" carrying `text` as its data.
Error internal_error(std::string text);

// The connection ended (the agent exited, closed its output, or was stopped) before an answer.
class ConnectionClosed : public Error {
public:
    explicit ConnectionClosed(std::string reason);
};

// The agent did not answer within the request's limit.
class TimedOut : public Error {
public:
    TimedOut(std::string_view method, std::chrono::milliseconds limit);
};

} // namespace mgd::agents::acp
