/*
 * Turns the text of a host's message into a reply, a failure or an event. The shared reader tries
 * first; when it throws, the text is parsed and read again member by member, where an event that
 * does not fit may become a skipped one and other errors reach the caller. Both paths hand a
 * response's result to `response`, which finds the request's own reader by id.
 */
#include "MGKit/Protocol/HostMessage.hpp"

#include "mg_proto/messages/host_message.hpp"

#include <algorithm>
#include <utility>

namespace mgkit {

namespace json = mg_proto::json;
namespace messages = mg_proto::messages;

namespace {

const json::Value& requiredMember(const json::Value& object, std::string_view key) {
    const auto* v = object.find(key);
    if (!v) throw json::Error("missing field `" + std::string(key) + "`");
    return *v;
}
// The same in a message the reader may take apart.
json::Value& requiredMember(json::Value& object, std::string_view key) {
    // The cast only takes back the const added on this line; the object came in as non-const.
    return const_cast<json::Value&>(requiredMember(std::as_const(object), key));
}

std::string requiredString(const json::Value& object, std::string_view key) {
    const auto& v = requiredMember(object, key);
    if (!v.is_string()) throw json::Error("invalid type: " + json::describe(v) + ", expected a string");
    return v.as_string();
}

std::uint64_t requiredId(const json::Value& object) {
    // Ids are read as unsigned integers, never through doubles: all 64 bits are kept.
    return json::from_value<std::uint64_t>(requiredMember(object, "id"));
}

} // namespace

HostEvent HostEvent::read(const json::Value& v) {
    if (!v.is_object()) throw json::Error("invalid type: " + json::describe(v) + ", expected an event object");
    HostEvent out;
    out.name = requiredString(v, "name");
    const auto& names = messages::event_names;
    // An unknown kind returns with its name alone. With `failure` also empty, it can be told from
    // a known kind whose data did not read.
    if (std::find(names.begin(), names.end(), out.name) == names.end()) return out;
    out.event = json::from_value<Event>(v, readOptions());
    return out;
}

namespace {

HostResponse response(std::uint64_t id, json::Value& result,
                      const std::function<ResultReader(std::uint64_t)>& readerFor) {
    HostResponse out{id, {}, {}, {}};
    // No lookup function and a lookup that gives an empty reader end the same way: the result is
    // kept as a JSONValue.
    auto reader = readerFor ? readerFor(id) : ResultReader();
    if (!reader) {
        out.result = JSONValue::fromProto(result);
        return out;
    }
    try {
        out.read = reader.read(result);
    } catch (...) {
        // Whatever the reader throws is kept with the response's id instead of leaving this
        // function, so one request's bad result does not look like an unreadable message.
        out.readFailure = std::current_exception();
    }
    return out;
}

// The shared reader takes the common messages in one pass; what it refuses is read again below
// by the app's rules (unknown event kinds and types, unknown union tags), which keep every error.
std::optional<HostMessage> readCommon(std::string_view text, const std::function<ResultReader(std::uint64_t)>& readerFor) {
    std::optional<messages::HostMessage> read;
    try {
        read = messages::read_host_message(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    auto& m = *read;
    // Outside the try above, so an exception from here on does not send the text through the
    // second reading.
    if (auto* r = std::get_if<messages::HostResponse>(&m)) return response(r->id, r->result, readerFor);
    if (auto* e = std::get_if<messages::HostError>(&m)) return HostFailure{e->id, std::move(e->message)};
    auto& event = std::get<messages::HostEvent>(m).event;
    std::string name(messages::event_name(event));
    return HostEvent{std::move(name), std::move(event), std::nullopt};
}

} // namespace

HostMessage readHostMessage(std::string_view text, const std::function<ResultReader(std::uint64_t)>& readerFor) {
    if (auto m = readCommon(text, readerFor)) return std::move(*m);
    return readParsedHostMessage(json::parse(text), readerFor);
}

HostMessage readParsedHostMessage(json::Value v, const std::function<ResultReader(std::uint64_t)>& readerFor) {
    if (!v.is_object()) throw json::Error("invalid type: " + json::describe(v) + ", expected a host message");
    auto type = requiredString(v, "type");
    if (type == "response") {
        auto id = requiredId(v);
        return response(id, requiredMember(v, "result"), readerFor);
    }
    if (type == "error") {
        auto id = requiredId(v);
        return HostFailure{id, requiredString(v, "message")};
    }
    // Reached for any type but the two above, so a message of an unfamiliar type still needs an
    // `event` member.
    const auto& event = requiredMember(v, "event");
    try {
        return HostEvent::read(event);
    } catch (const json::Error& e) {
        // One record the app cannot read must not end the connection.
        const auto* name = event.is_object() ? event.find("name") : nullptr;
        // Without a string name there is nothing to report the event under, so the error goes on
        // to the caller.
        if (!name || !name->is_string()) throw;
        // For a known kind with misfitting data the caller gets the name, the reason in `failure`
        // and no `event`, so `isUnknown()` is true for it too.
        HostEvent skipped;
        skipped.name = name->as_string();
        skipped.failure = e.what();
        return skipped;
    }
}

} // namespace mgkit
