#pragma once
// Both sides of the hello exchange, apart from the sockets: what the host makes of a client's
// hello and how it answers, and how a client reads the host's answer.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mg_crypto/handshake.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/messages/hello.hpp"

namespace mg_proto::handshake {

// The connection ends without an answer: a hello that does not read or carries a bad key, a
// non-contributory agreement, a host reply that is neither a refusal nor a hello.
class HandshakeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host refused the client with this reason.
class Rejected : public std::runtime_error {
public:
    explicit Rejected(std::string reason) : std::runtime_error(reason), reason_(std::move(reason)) {}
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
};

inline constexpr std::string_view expected_client_hello = "expected ClientHello";

// ---- host side ----

struct ClientIntake {
    messages::ClientHello hello;
    mg_crypto::PublicKey client_static{};
    mg_crypto::PublicKey client_ephemeral{};
    // Set when the client must be refused whoever it is ("unsupported protocol N").
    std::optional<std::string> refusal;
};

// Reads the client's first text message: the hello, then both keys (a bad key ends the
// connection even when the protocol is wrong too), then the protocol. Throws HandshakeError.
ClientIntake read_client_hello(std::string_view text);

// The refusal text message.
std::string rejection_text(std::string_view reason);

struct HostAdmission {
    std::string hello_text; // the HostHello to send
    mg_crypto::Channel channel;
};

// Admits the client: a fresh ephemeral key, the HostHello, and the channel derived as host.
// Throws HandshakeError when an agreement is not contributory.
HostAdmission admit(const mg_crypto::KeyPair& host_key, std::string_view host_name, const ClientIntake& client);

// ---- client side ----

struct ClientStart {
    mg_crypto::KeyPair ephemeral;
    std::string hello_text; // the ClientHello to send
};

ClientStart start_client(const mg_crypto::KeyPair& static_key, std::string_view name,
                         const std::optional<std::string>& pairing_token);

struct ClientResult {
    messages::HostHello hello;
    mg_crypto::PublicKey host_static{};
    mg_crypto::Channel channel;
};

// Reads the host's first text message: a refusal throws Rejected; otherwise a HostHello whose
// keys derive the channel as client. Throws HandshakeError for anything else. Whether the host
// is the one wanted is the caller's test on the host id.
ClientResult finish_client(const mg_crypto::KeyPair& static_key, const ClientStart& start, std::string_view text);

} // namespace mg_proto::handshake
