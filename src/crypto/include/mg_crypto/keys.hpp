#pragma once

#include <mg_crypto/bytes.hpp>
#include <mg_crypto/labels.hpp>
#include <mg_crypto/secret.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mg_crypto {

// An X25519 key pair. The secret is kept as drawn or loaded; X25519 clamps it when used.
class KeyPair {
public:
    // 32 bytes from the operating system's secure random source.
    static KeyPair generate();
    static KeyPair from_secret_bytes(std::span<const std::uint8_t, 32> secret);

    const PublicKey& public_key() const noexcept { return public_; }
    // For writing the key to its file.
    std::span<const std::uint8_t, 32> secret_bytes() const noexcept { return secret_.bytes(); }

    // X25519(own secret, peer); nothing when the agreement is not contributory.
    std::optional<Secret32> agree(std::span<const std::uint8_t, 32> peer) const;

    // Proof for the relay service that this side holds the secret:
    // SHA-256(label || X25519(own secret, relay key) || nonce). Nothing when the agreement is
    // not contributory.
    std::optional<Bytes32> relay_proof(std::span<const std::uint8_t, 32> relay_public,
                                       std::span<const std::uint8_t> nonce,
                                       std::string_view label = labels::relay_proof) const;

private:
    KeyPair(const Secret32& secret, const PublicKey& public_key) noexcept;

    Secret32 secret_;
    PublicKey public_;
};

// 16 lower-case hex digits: the first 8 bytes of SHA-256(public key).
std::string host_id_for(std::span<const std::uint8_t, 32> public_key);

} // namespace mg_crypto
