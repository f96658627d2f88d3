/*
 * Builds the exceptions of an agent connection around one error object, turning that object into
 * the text what() returns.
 */
#include "mgd/agents/acp/errors.hpp"

#include <chrono>

namespace mgd::agents::acp {

namespace json = mg_proto::json;

std::string display_text(const ErrorObject& error) {
    // Code -32603 with an empty message and the data "x" reads "-32603: x".
    std::string out = error.message.empty() ? std::to_string(error.code) : error.message;
    if (error.data && !error.data->is_null()) {
        out += ": ";
        if (error.data->is_string())
            out += error.data->as_string();
        else
            json::write_value(out, *error.data);
    }
    return out;
}

// The base class is initialised first, so the text is made before `error` is moved away.
Error::Error(ErrorObject error) : std::runtime_error(display_text(error)), error_(std::move(error)) {}

Error::Error(std::int64_t code, std::string message, std::optional<json::Value> data)
    : Error(ErrorObject{code, std::move(message), std::move(data)}) {}

Error internal_error(std::string text) { return Error(codes::internal_error, "Internal error", json::Value(std::move(text))); }

// The reason is the message and there is no data, so what() returns it unchanged.
ConnectionClosed::ConnectionClosed(std::string reason) : Error(codes::internal_error, std::move(reason)) {}

namespace {
std::string limit_text(std::chrono::milliseconds limit) {
    // 2000 ms reads "2 s", while 1500 ms stays "1500 ms".
    if (limit.count() % 1000 == 0)
        return std::to_string(limit.count() / 1000) + " s";
    return std::to_string(limit.count()) + " ms";
}
} // namespace

TimedOut::TimedOut(std::string_view method, std::chrono::milliseconds limit)
    : Error(codes::internal_error, "the agent did not answer " + std::string(method) + " within " + limit_text(limit)) {}

} // namespace mgd::agents::acp
