#include <mg_crypto/error.hpp>
#include <mg_crypto/handshake.hpp>
#include <mg_crypto/labels.hpp>
#include <mg_crypto/primitives.hpp>

#include <algorithm>
#include <array>

namespace mg_crypto {
namespace {

// Wiped on every exit, including the non-contributory one.
struct Wiped {
    std::span<std::uint8_t> bytes;
    ~Wiped() { wipe(bytes); }
};

} // namespace

ChannelKeys HandshakeParty::derive_keys() const {
    const bool host = role == Role::Host;
    // The same four agreements on both sides, in the same order: ephemeral-ephemeral,
    // static-static, host static with client ephemeral, host ephemeral with client static.
    const std::array<std::pair<const KeyPair*, const PublicKey*>, 4> steps{{
        {&ephemeral_key, &peer_ephemeral},
        {&static_key, &peer_static},
        host ? std::pair{&static_key, &peer_ephemeral} : std::pair{&ephemeral_key, &peer_static},
        host ? std::pair{&ephemeral_key, &peer_static} : std::pair{&static_key, &peer_ephemeral},
    }};

    std::array<std::uint8_t, 4 * 32> ikm{};
    const Wiped wipe_ikm{ikm};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto shared = steps[i].first->agree(*steps[i].second);
        if (!shared) throw CryptoError(CryptoError::Kind::NonContributory);
        std::copy(shared->bytes().begin(), shared->bytes().end(), ikm.begin() + 32 * i);
        // `shared` wipes itself as it goes out of scope here.
    }

    const PublicKey& client_ephemeral = host ? peer_ephemeral : ephemeral_key.public_key();
    const PublicKey& host_ephemeral = host ? ephemeral_key.public_key() : peer_ephemeral;
    const PublicKey& client_static = host ? peer_static : static_key.public_key();
    const PublicKey& host_static = host ? static_key.public_key() : peer_static;
    const Bytes32 salt = sha256({text_bytes(labels::protocol_name), client_ephemeral,
                                 host_ephemeral, client_static, host_static});

    Bytes32 prk = hkdf_sha256_extract(salt, ikm);
    const Wiped wipe_prk{prk};
    ChannelKeys keys;
    hkdf_sha256_expand(prk, text_bytes(labels::client_to_host_info),
                       keys.client_to_host.mutable_bytes());
    hkdf_sha256_expand(prk, text_bytes(labels::host_to_client_info),
                       keys.host_to_client.mutable_bytes());
    return keys;
}

Channel HandshakeParty::derive_channel() const {
    const ChannelKeys keys = derive_keys();
    if (role == Role::Client) {
        return Channel{FrameSealer(keys.client_to_host.bytes()),
                       FrameOpener(keys.host_to_client.bytes())};
    }
    return Channel{FrameSealer(keys.host_to_client.bytes()),
                   FrameOpener(keys.client_to_host.bytes())};
}

} // namespace mg_crypto
