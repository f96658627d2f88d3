#pragma once
// An event the host pushed, in its typed form, with its wire name and data at hand for callers
// that only look at those.

#include <string>
#include <variant>

#include "mg_proto/json.hpp"
#include "mg_proto/messages/event.hpp"

namespace mg_client {

struct Event {
    mg_proto::messages::Event typed;

    // "sessionChanged", "projectRemoved", ... (mg_proto::messages::event_name gives it as a view)
    std::string name() const { return std::string(mg_proto::messages::event_name(typed)); }
    // The data as the host's writer puts it on the wire, made anew from the typed form.
    mg_proto::json::Value data() const;
    // The event as kind K, or null when it is another kind.
    template <class K>
    const K* get() const noexcept {
        return std::get_if<K>(&typed);
    }

    friend bool operator==(const Event&, const Event&) = default;
};

} // namespace mg_client
