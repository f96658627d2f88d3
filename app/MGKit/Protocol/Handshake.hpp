#pragma once
// The hello messages as the app writes and reads them: the shared declarations of mg_proto, with
// the app's rule for telling a host's two possible answers apart.

#include <string>
#include <string_view>
#include <variant>

#include "mg_proto/messages/hello.hpp"

namespace mgkit {

using ClientHello = mg_proto::messages::ClientHello;
using HostHello = mg_proto::messages::HostHello;
using HandshakeRejected = mg_proto::messages::HandshakeRejected;

// Compact JSON; without a pairing token the key is left out rather than written as null.
std::string writeClientHello(const ClientHello& hello);

// The host's answer: its hello, or the rejection reason. Text that is neither a readable hello
// nor a readable rejection is a rejection whose reason is the whole text.
using HandshakeAnswer = std::variant<HostHello, HandshakeRejected>;
HandshakeAnswer readHandshakeAnswer(std::string_view text);

} // namespace mgkit
