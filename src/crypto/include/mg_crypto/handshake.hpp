#pragma once

#include <mg_crypto/bytes.hpp>
#include <mg_crypto/channel.hpp>
#include <mg_crypto/keys.hpp>
#include <mg_crypto/secret.hpp>

namespace mg_crypto {

enum class Role { Client, Host };

// The two frame keys of a connection.
struct ChannelKeys {
    Secret32 client_to_host;
    Secret32 host_to_client;
};

struct Channel {
    FrameSealer sealer;
    FrameOpener opener;
};

// One side of a connection's key agreement; lives for one handshake.
struct HandshakeParty {
    Role role;
    KeyPair static_key;    // this side's long-lived key
    KeyPair ephemeral_key; // made for this connection only
    PublicKey peer_static;
    PublicKey peer_ephemeral;

    // Mixes the four X25519 agreements into both frame keys. Throws CryptoError
    // (NonContributory) at the first agreement that is all zero.
    ChannelKeys derive_keys() const;

    // derive_keys(), with the sealer and opener this side's role calls for; both counters at 0.
    Channel derive_channel() const;
};

} // namespace mg_crypto
