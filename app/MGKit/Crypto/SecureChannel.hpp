#pragma once
// The channel keys of one connection, derived and used through mg_crypto (the host runs the same
// code with the roles swapped): a sealer and an opener, each with its own frame counter.

#include <cstdint>
#include <span>

#include <QByteArray>

#include "mg_crypto/handshake.hpp"

namespace mgkit {

using HandshakeParty = mg_crypto::HandshakeParty;
using HandshakeRole = mg_crypto::Role;

class SecureChannel {
public:
    // Throws mg_crypto::CryptoError (NonContributory) when an agreement is all zero.
    static SecureChannel derive(const HandshakeParty& party) { return SecureChannel(party.derive_channel()); }

    // Ciphertext and tag; advances the send counter.
    QByteArray seal(std::span<const std::uint8_t> plaintext);
    // Throws mg_crypto::CryptoError (Authentication) for a short, tampered or out-of-order
    // message, leaving the counter where it was.
    QByteArray open(std::span<const std::uint8_t> sealed);

    std::uint64_t sendCounter() const noexcept { return channel_.sealer.counter(); }
    std::uint64_t receiveCounter() const noexcept { return channel_.opener.counter(); }

private:
    explicit SecureChannel(mg_crypto::Channel c) : channel_(std::move(c)) {}
    mg_crypto::Channel channel_;
    mg_crypto::Bytes buffer_;
};

} // namespace mgkit
