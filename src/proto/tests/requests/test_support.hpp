#pragma once
// Helpers shared by the request tests: read a request the way the daemon does and report the
// outcome as text, so that tables of cases stay one line each.

#include <string>
#include <string_view>

#include "mg_proto/json.hpp"
#include "mg_proto/messages/envelope.hpp"
#include "mg_proto/messages/request.hpp"

namespace request_tests {

namespace json = mg_proto::json;
namespace messages = mg_proto::messages;
using messages::Request;
using messages::RequestKind;

// Reads a request object (or array) as buffered content; "ok" or the refusal without position.
inline std::string read_outcome(std::string_view text) {
    try {
        json::from_content<Request>(json::parse(text));
    } catch (const json::Error& e) {
        return e.message();
    }
    return "ok";
}

inline Request read(std::string_view text) { return json::from_content<Request>(json::parse(text)); }

// The outcome of "params" for a kind: the refusal, or "=" followed by the parameters as the
// compact writer writes them back (after checking that the value writer agrees with it).
inline std::string params_outcome(std::string_view method, std::string_view params) {
    std::string text = "{\"method\":\"" + std::string(method) + "\",\"params\":" + std::string(params) + "}";
    Request r;
    try {
        r = read(text);
    } catch (const json::Error& e) {
        return e.message();
    }
    std::string compact;
    messages::write_params(compact, r);
    std::string from_value = json::to_text(messages::params_to_value(r));
    if (from_value != compact) return "writers disagree: " + compact + " / " + from_value;
    return "=" + compact;
}

inline std::string envelope_outcome(std::string_view text) {
    try {
        messages::read_envelope(text);
    } catch (const messages::EnvelopeError& e) {
        return e.what();
    }
    return "ok";
}

} // namespace request_tests
