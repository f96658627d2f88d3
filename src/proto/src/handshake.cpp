/*
 * Runs both sides of the key exchange that ends in an encrypted channel. The client calls
 * start_client and sends its text; the host passes that to read_client_hello and answers with the
 * text from admit or rejection_text; the client hands the answer to finish_client. Each side adds
 * a fresh ephemeral key pair to its static one. Parse, key and derivation failures surface as
 * HandshakeError.
 */
#include "mg_proto/handshake.hpp"

#include "mg_crypto/base64.hpp"
#include "mg_crypto/error.hpp"

namespace mg_proto::handshake {

using messages::ClientHello;
using messages::HandshakeRejected;
using messages::HostHello;

namespace {

mg_crypto::PublicKey decode_key(const std::string& text) {
    try {
        return mg_crypto::decode_public_key(text);
    } catch (const mg_crypto::DecodeError& e) {
        throw HandshakeError(e.what());
    }
}

// Takes the party by value, since deriving is the last use of its keys.
mg_crypto::Channel derive(mg_crypto::HandshakeParty party) {
    try {
        return party.derive_channel();
    } catch (const mg_crypto::CryptoError& e) {
        throw HandshakeError(e.what());
    }
}

} // namespace

// Malformed JSON or keys throw, while an unsupported protocol only sets refusal, so the host can
// still answer with a reason. The keys are decoded first, so a bad key throws whatever the
// protocol.
ClientIntake read_client_hello(std::string_view text) {
    ClientIntake in;
    try {
        in.hello = json::from_text<ClientHello>(text);
    } catch (const json::Error& e) {
        throw HandshakeError(e.what());
    }
    in.client_static = decode_key(in.hello.clientStatic);
    in.client_ephemeral = decode_key(in.hello.clientEphemeral);
    if (in.hello.protocol != messages::protocol_version)
        in.refusal = messages::reason_unsupported_protocol(in.hello.protocol);
    return in;
}

std::string rejection_text(std::string_view reason) { return json::to_text(HandshakeRejected{std::string(reason)}); }

// Does not look at client.refusal; the caller has to handle a refusal before admitting.
HostAdmission admit(const mg_crypto::KeyPair& host_key, std::string_view host_name, const ClientIntake& client) {
    auto ephemeral = mg_crypto::KeyPair::generate();
    HostHello hello;
    hello.hostId = mg_crypto::host_id_for(host_key.public_key());
    hello.hostName = std::string(host_name);
    hello.hostStatic = mg_crypto::base64_encode(host_key.public_key());
    // Encoded before the pair is moved into the handshake party below.
    hello.hostEphemeral = mg_crypto::base64_encode(ephemeral.public_key());
    auto text = json::to_text(hello);
    auto channel = derive({mg_crypto::Role::Host, host_key, std::move(ephemeral), client.client_static, client.client_ephemeral});
    return {std::move(text), std::move(channel)};
}

// The returned ephemeral pair must be kept for finish_client, because the host derives its channel
// from the public half sent here.
ClientStart start_client(const mg_crypto::KeyPair& static_key, std::string_view name,
                         const std::optional<std::string>& pairing_token) {
    auto ephemeral = mg_crypto::KeyPair::generate();
    ClientHello hello;
    hello.clientStatic = mg_crypto::base64_encode(static_key.public_key());
    hello.clientEphemeral = mg_crypto::base64_encode(ephemeral.public_key());
    hello.clientName = std::string(name);
    hello.pairingToken = pairing_token;
    return {std::move(ephemeral), json::to_text(hello)};
}

ClientResult finish_client(const mg_crypto::KeyPair& static_key, const ClientStart& start, std::string_view text) {
    // A refusal is recognised first, so a text holding both forms counts as one.
    std::optional<HandshakeRejected> rejected;
    try {
        // An ordinary HostHello fails this read, so the error is dropped; text that fits neither
        // form is reported by the second read.
        rejected = json::from_text<HandshakeRejected>(text);
    } catch (const json::Error&) {
    }
    if (rejected) throw Rejected(rejected->reason);

    HostHello hello;
    try {
        hello = json::from_text<HostHello>(text);
    } catch (const json::Error& e) {
        throw HandshakeError(e.what());
    }
    auto key = [](const std::string& t) {
        try {
            return mg_crypto::decode_public_key(t);
        } catch (const mg_crypto::DecodeError& e) {
            // A wrong key length gets a fixed message here, unlike in decode_key, which passes on
            // the library's text.
            if (e.kind() == mg_crypto::DecodeError::Kind::BadKeyLength) throw HandshakeError("bad key length");
            throw HandshakeError(e.what());
        }
    };
    auto host_static = key(hello.hostStatic);
    auto host_ephemeral = key(hello.hostEphemeral);
    // Roles and key order mirror admit: own static and ephemeral first, then the peer's static and
    // ephemeral.
    auto channel = derive({mg_crypto::Role::Client, static_key, start.ephemeral, host_static, host_ephemeral});
    return {std::move(hello), host_static, std::move(channel)};
}

} // namespace mg_proto::handshake
