#pragma once

#include <mg_crypto/bytes.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

// Thin wrappers over OpenSSL's EVP interfaces. Failures that can only come from the library
// itself (allocation, a missing algorithm) throw std::runtime_error.
namespace mg_crypto {

inline constexpr std::size_t aead_tag_size = 16;
inline constexpr std::size_t aead_nonce_size = 12;
using AeadNonce = std::array<std::uint8_t, aead_nonce_size>;

// Fills the buffer from the operating system's secure random source.
void random_bytes(std::span<std::uint8_t> out);

// Overwrites memory in a way the compiler may not drop.
void wipe(std::span<std::uint8_t> bytes) noexcept;

bool is_all_zero(std::span<const std::uint8_t> bytes) noexcept;

// The public key of an X25519 secret (the secret times the base point).
PublicKey x25519_public(std::span<const std::uint8_t, 32> secret);

// X25519(secret, peer); nothing when the result is all zero (a low-order peer point).
std::optional<Bytes32> x25519(std::span<const std::uint8_t, 32> secret,
                              std::span<const std::uint8_t, 32> peer);

// SHA-256 over the concatenation of the parts.
Bytes32 sha256(std::initializer_list<std::span<const std::uint8_t>> parts);

Bytes32 hkdf_sha256_extract(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm);

// Output of up to 255 * 32 bytes; out.size() sets the length.
void hkdf_sha256_expand(std::span<const std::uint8_t, 32> prk, std::span<const std::uint8_t> info,
                        std::span<std::uint8_t> out);

// One-shot ChaCha20-Poly1305: ciphertext || 16-byte tag.
Bytes chacha20_poly1305_seal(std::span<const std::uint8_t, 32> key, const AeadNonce& nonce,
                             std::span<const std::uint8_t> aad,
                             std::span<const std::uint8_t> plaintext);

// Nothing when the tag does not verify or the input is shorter than the tag.
std::optional<Bytes> chacha20_poly1305_open(std::span<const std::uint8_t, 32> key,
                                            const AeadNonce& nonce,
                                            std::span<const std::uint8_t> aad,
                                            std::span<const std::uint8_t> sealed);

// Views a text label as the raw bytes that get mixed in.
inline std::span<const std::uint8_t> text_bytes(std::string_view text) noexcept {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace mg_crypto
