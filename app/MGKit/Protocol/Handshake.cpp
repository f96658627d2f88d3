/*
 * Writes the app's hello as JSON and reads the host's answer by trying one record type after the
 * other, a failed read leading to the next.
 */
#include "MGKit/Protocol/Handshake.hpp"

#include "MGKit/Protocol/JsonValue.hpp"

namespace mgkit {

namespace json = mg_proto::json;

std::string writeClientHello(const ClientHello& hello) {
    auto v = json::to_value(hello);
    auto& members = v.as_object();
    // Only this key is dropped when null; any other null member stays.
    std::erase_if(members, [](const json::Member& m) { return m.key == "pairingToken" && m.value.is_null(); });
    return json::to_text(v);
}

HandshakeAnswer readHandshakeAnswer(std::string_view text) {
    try {
        return json::from_text<HostHello>(text, readOptions());
    } catch (const std::exception&) {
    }
    try {
        return json::from_text<HandshakeRejected>(text, readOptions());
    } catch (const std::exception&) {
    }
    return HandshakeRejected{std::string(text)};
}

} // namespace mgkit
