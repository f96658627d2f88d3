/*
 * Turns a host-to-relay message into JSON, either appended straight to a string or built as a
 * json::Value. Both ways visit the message with a functor that has one overload per kind, and both
 * leave a request's method and params to the shared request helpers. The two functors repeat the
 * same keys in the same order, so a new field has to go into both.
 */
#include "mg_proto/relay/host_to_relay.hpp"

namespace mg_proto::relay {
namespace {

struct Writer {
    std::string& out;
    // Puts the comma first, so it works only after another member; that is why each overload
    // begins with "type".
    void member(std::string_view key) {
        out.push_back(',');
        json::write_string(out, key);
        out.push_back(':');
    }
    void operator()(const ProofMessage& m) {
        out.append(R"("type":"proof")");
        member("hostKey");
        json::write_string(out, m.hostKey);
        member("proof");
        json::write_string(out, m.proof);
    }
    void operator()(const PushMessage& m) {
        out.append(R"("type":"push")");
        member("notification");
        json::append_text(out, m.notification);
    }
    void operator()(const LiveActivityMessage& m) {
        out.append(R"("type":"liveActivity")");
        member("push");
        json::append_text(out, m.push);
    }
    void operator()(const RequestMessage& m) {
        out.append(R"("type":"request")");
        member("id");
        json::write_uint(out, m.id);
        // append_request_members begins with its key and no comma, so the separator has to come
        // from here.
        out.push_back(',');
        append_request_members(out, m.request);
    }
};

struct ValueBuilder {
    json::Object& o;
    void operator()(const ProofMessage& m) {
        o.emplace_back("type", json::Value("proof"));
        o.emplace_back("hostKey", json::Value(m.hostKey));
        o.emplace_back("proof", json::Value(m.proof));
    }
    void operator()(const PushMessage& m) {
        o.emplace_back("type", json::Value("push"));
        o.emplace_back("notification", json::to_value(m.notification));
    }
    void operator()(const LiveActivityMessage& m) {
        o.emplace_back("type", json::Value("liveActivity"));
        o.emplace_back("push", json::to_value(m.push));
    }
    void operator()(const RequestMessage& m) {
        o.emplace_back("type", json::Value("request"));
        o.emplace_back("id", json::Value(m.id));
        add_request_members(o, m.request);
    }
};

} // namespace

void append_host_to_relay(std::string& out, const HostToRelay& m) {
    out.push_back('{');
    std::visit(Writer{out}, m);
    out.push_back('}');
}

json::Value host_to_relay_value(const HostToRelay& m) {
    json::Object o;
    // The builder holds a reference to o and fills it in place.
    std::visit(ValueBuilder{o}, m);
    return json::Value(std::move(o));
}

} // namespace mg_proto::relay
