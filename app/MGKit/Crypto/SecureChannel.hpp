#pragma once
// The channel keys of one connection, derived and used through mg_crypto (the host runs the same
// code with the roles swapped): a sealer and an opener, each with its own frame counter.

#include <cstdint>
#include <span>

#include <QByteArray>

#include "mg_crypto/bytes.hpp"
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
    // The same, into bytes of their own: nothing of a large message stays behind in the channel.
    mg_crypto::Bytes openBytes(std::span<const std::uint8_t> sealed) { return channel_.opener.open(sealed); }

    std::uint64_t sendCounter() const noexcept { return channel_.sealer.counter(); }
    std::uint64_t receiveCounter() const noexcept { return channel_.opener.counter(); }

private:
    explicit SecureChannel(mg_crypto::Channel c) : channel_(std::move(c)) {}
    // Sealing and opening touch separate halves and buffers: each may run on a thread of its own.
    mg_crypto::Channel channel_;
    mg_crypto::Bytes sealBuffer_;
    mg_crypto::Bytes openBuffer_;
};

} // namespace mgkit
