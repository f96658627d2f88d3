#include "mg_proto/relay/relay_to_host.hpp"

namespace mg_proto::relay {

RelayToHost read_relay_to_host(std::string_view text) {
    json::Value v = json::parse(text);
    // An empty array has no tag: it is refused for its length, not as a missing "type".
    if (v.is_array() && v.as_array().empty()) {
        try {
            json::ReadContext{json::Source::Text}.invalid_length(v, 0, json::Codec<RelayToHost>::expecting());
        } catch (const json::ReadError& e) {
            throw json::located(text, e);
        }
    }
    return json::from_parsed<RelayToHost>(text, v);
}

} // namespace mg_proto::relay
