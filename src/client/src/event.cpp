/*
 * Turns the typed event back into JSON and moves out its "data" member, or gives a default Value
 * without one.
 */
#include "mg_client/event.hpp"

#include <utility>

namespace mg_client {

mg_proto::json::Value Event::data() const {
    auto whole = mg_proto::messages::event_value(typed);
    for (auto& member : whole.as_object())
        if (member.key == "data") return std::move(member.value);
    return {};
}

} // namespace mg_client
