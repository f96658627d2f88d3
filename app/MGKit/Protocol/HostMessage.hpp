#pragma once
// What a host sends after the handshake, read the app's way: a reply, a failed request, or an
// event. Events of a kind this app does not know become `unknown` and are ignored.

#include <any>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "MGKit/Protocol/JsonValue.hpp"
#include "mg_proto/messages/event.hpp"

namespace mgkit {

using Event = mg_proto::messages::Event;

struct HostEvent {
    std::string name;           // the wire name
    std::optional<Event> event; // none: a kind this app does not know, or one that did not read
    // Why a known kind's data did not read; such an event is skipped, the connection goes on.
    std::optional<std::string> failure;

    bool isUnknown() const noexcept { return !event.has_value(); }
    template <class E>
    const E* as() const noexcept {
        return event ? std::get_if<E>(&*event) : nullptr;
    }

    // Reads {"name":…, "data":…}; throws mg_proto::json::Error for a known kind whose data does
    // not fit it.
    static HostEvent read(const mg_proto::json::Value& v);
};

struct HostResponse {
    std::uint64_t id = 0;
    JSONValue result;
    // Set instead of `result` when the request read its result itself (see ResultReader): what
    // it read, or why that failed.
    std::any read;
    std::exception_ptr readFailure;
};

struct HostFailure {
    std::uint64_t id = 0;
    std::string message;
};

using HostMessage = std::variant<HostResponse, HostFailure, HostEvent>;

// A request's own reader of its result, run where the message is read; none for the usual
// JSONValue. The result is the reader's to take apart: a large one need not be held twice.
struct ResultReader {
    std::function<std::any(mg_proto::json::Value&)> read;
    // Where set, takes each element of an array result while a large message is parsed; `read`
    // then gets the array without them.
    std::function<void(mg_proto::json::Value&&)> element;
    explicit operator bool() const noexcept { return bool(read); }
};

// The whole payload of a message frame. "type" "response" and "error" are replies; any other
// type is an event. `readerFor` names the reader of a response's result by request id. Throws
// mg_proto::json::Error.
HostMessage readHostMessage(std::string_view text,
                            const std::function<ResultReader(std::uint64_t)>& readerFor = nullptr);
// The same from the message already parsed, which it takes apart (for a large message, whose
// text can go before its records are read).
HostMessage readParsedHostMessage(mg_proto::json::Value message,
                                  const std::function<ResultReader(std::uint64_t)>& readerFor = nullptr);

} // namespace mgkit
