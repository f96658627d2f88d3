/*
 * Sorts one incoming line into a Message and writes outgoing lines. parse_message goes by
 * elimination: a "method" makes a request or a notification depending on whether an "id" is there,
 * and without one the line must be a response. Whatever fits neither comes back as Invalid instead
 * of as an exception for bad JSON. The text functions share envelope, so member order and the
 * version mark are the same for all of them; no newline is added, which leaves the line ending to
 * the caller.
 */
#include "mgd/agents/acp/jsonrpc.hpp"

namespace mgd::agents::acp::jsonrpc {

namespace {

// Integers come in two kinds, UInt and Int, so both are named. Only requests pass through here;
// the id of a response is taken as it stands.
bool valid_id(const json::Value& id) {
    return id.is_string() || id.kind() == json::Kind::UInt || id.kind() == json::Kind::Int;
}

// A null id, an empty method or a null body leaves that member out. With id 7, method "initialize"
// and an empty object under "params" this gives
// {"jsonrpc":"2.0","id":7,"method":"initialize","params":{}}. rest_key is written without
// escaping, so it has to be a plain literal.
std::string envelope(const char* rest_key, const json::Value* id, std::string_view method, const json::Value* body) {
    std::string out = R"({"jsonrpc":"2.0")";
    if (id) {
        out += R"(,"id":)";
        json::write_value(out, *id);
    }
    if (!method.empty()) {
        out += R"(,"method":)";
        json::write_string(out, method);
    }
    if (body) {
        out += ",\"";
        out += rest_key;
        out += "\":";
        json::write_value(out, *body);
    }
    out += '}';
    return out;
}

} // namespace

Message parse_message(std::string_view line) {
    json::Value v;
    try {
        v = json::parse(line);
    } catch (const json::Error&) {
        return Invalid{"not JSON", std::nullopt};
    }
    if (!v.is_object())
        return Invalid{v.is_array() ? "a batch, which ACP does not use" : "not a JSON object", std::nullopt};
    const json::Value* version = v.find("jsonrpc");
    if (!version || !version->is_string() || version->as_string() != "2.0")
        return Invalid{"no \"jsonrpc\": \"2.0\"", std::nullopt};
    // These pointers look into v, so v has to outlive their use.
    const json::Value* id = v.find("id");
    const json::Value* method = v.find("method");
    const json::Value* params = v.find("params");
    if (method) {
        // Tested before the method's type, so that an id handed out with Invalid below is one an
        // answer can carry.
        if (id && !valid_id(*id))
            return Invalid{"a request id that is neither a number nor a string", std::nullopt};
        if (!method->is_string())
            return Invalid{"a method that is not a string", id ? std::optional<Id>(*id) : std::nullopt};
        // The parsed line is ours: its params move out instead of being copied.
        json::Value p = params ? std::move(const_cast<json::Value&>(*params)) : json::Value();
        // Moving params out has emptied only that member; id and method are still intact and are
        // copied here.
        if (id)
            return Request{*id, method->as_string(), std::move(p)};
        return Notification{method->as_string(), std::move(p)};
    }
    if (!id)
        return Invalid{"neither a method nor an id", std::nullopt};
    const json::Value* result = v.find("result");
    const json::Value* error = v.find("error");
    // Equal means both present or both absent, and either is refused.
    if ((result != nullptr) == (error != nullptr))
        return Invalid{"a response needs exactly one of result and error", std::nullopt};
    if (result)
        return Response{*id, std::move(const_cast<json::Value&>(*result)), std::nullopt};
    // The error object comes from the peer and may not fit ErrorObject; the exception becomes an
    // Invalid like the other bad lines.
    try {
        return Response{*id, std::nullopt, json::from_value<ErrorObject>(*error)};
    } catch (const json::Error& e) {
        return Invalid{std::string("an unreadable error: ") + e.what(), std::nullopt};
    }
}

std::string request_text(std::uint64_t id, std::string_view method, const json::Value& params) {
    json::Value i(id);
    return envelope("params", &i, method, &params);
}

std::string notification_text(std::string_view method, const json::Value& params) {
    return envelope("params", nullptr, method, &params);
}

// The empty method keeps "method" out of the line, which is what makes parse_message on the other
// end see a response.
std::string result_text(const Id& id, const json::Value& result) { return envelope("result", &id, {}, &result); }

std::string error_text(const Id& id, const ErrorObject& error) {
    json::Value e = json::to_value(error);
    return envelope("error", &id, {}, &e);
}

} // namespace mgd::agents::acp::jsonrpc
