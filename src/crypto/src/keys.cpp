#include <mg_crypto/keys.hpp>
#include <mg_crypto/primitives.hpp>

namespace mg_crypto {

KeyPair::KeyPair(const Secret32& secret, const PublicKey& public_key) noexcept
    : secret_(secret), public_(public_key) {}

KeyPair KeyPair::generate() {
    Secret32 secret;
    random_bytes(secret.mutable_bytes());
    return KeyPair(secret, x25519_public(secret.bytes()));
}

KeyPair KeyPair::from_secret_bytes(std::span<const std::uint8_t, 32> secret) {
    return KeyPair(Secret32(secret), x25519_public(secret));
}

std::optional<Secret32> KeyPair::agree(std::span<const std::uint8_t, 32> peer) const {
    auto shared = x25519(secret_.bytes(), peer);
    if (!shared) return std::nullopt;
    Secret32 out(*shared);
    wipe(*shared);
    return out;
}

std::optional<Bytes32> KeyPair::relay_proof(std::span<const std::uint8_t, 32> relay_public,
                                            std::span<const std::uint8_t> nonce,
                                            std::string_view label) const {
    const auto shared = agree(relay_public);
    if (!shared) return std::nullopt;
    return sha256({text_bytes(label), shared->bytes(), nonce});
}

std::string host_id_for(std::span<const std::uint8_t, 32> public_key) {
    static constexpr char digits[] = "0123456789abcdef";
    const Bytes32 digest = sha256({public_key});
    std::string id;
    id.reserve(16);
    for (std::size_t i = 0; i < 8; ++i) {
        id.push_back(digits[digest[i] >> 4]);
        id.push_back(digits[digest[i] & 0x0f]);
    }
    return id;
}

} // namespace mg_crypto
