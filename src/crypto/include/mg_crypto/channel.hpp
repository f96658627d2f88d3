#pragma once

#include <mg_crypto/bytes.hpp>
#include <mg_crypto/primitives.hpp>

#include <cstdint>
#include <memory>
#include <span>

// evp_cipher_ctx_st is OpenSSL's EVP_CIPHER_CTX; declared here to keep OpenSSL headers private.
struct evp_cipher_ctx_st;

namespace mg_crypto {

// Four zero bytes, then the frame counter as unsigned 64-bit little-endian.
AeadNonce frame_nonce(std::uint64_t counter) noexcept;

namespace detail {
struct CipherCtxFree {
    void operator()(evp_cipher_ctx_st* ctx) const noexcept;
};
using CipherCtx = std::unique_ptr<evp_cipher_ctx_st, CipherCtxFree>;
} // namespace detail

// Sending half of a channel. Seals each frame with ChaCha20-Poly1305 under the frame counter's
// nonce and empty associated data. Move-only: a copy would reuse nonces.
class FrameSealer {
public:
    explicit FrameSealer(std::span<const std::uint8_t, 32> key);

    // ciphertext || 16-byte tag; advances the counter.
    Bytes seal(std::span<const std::uint8_t> plaintext);
    // Appends the sealed frame to `out`, so a caller can reuse one buffer across frames.
    // `plaintext` must not point into `out`.
    void seal(std::span<const std::uint8_t> plaintext, Bytes& out);

    std::uint64_t counter() const noexcept { return counter_; }

private:
    detail::CipherCtx ctx_;
    std::uint64_t counter_ = 0;
};

// Receiving half of a channel. A frame that fails to open leaves the counter where it was.
class FrameOpener {
public:
    explicit FrameOpener(std::span<const std::uint8_t, 32> key);

    // The plaintext; throws CryptoError (Authentication) when the frame does not verify.
    Bytes open(std::span<const std::uint8_t> sealed);
    // Appends the plaintext to `out`; on failure `out` is left as it was. `sealed` must not
    // point into `out`.
    void open(std::span<const std::uint8_t> sealed, Bytes& out);

    std::uint64_t counter() const noexcept { return counter_; }

private:
    detail::CipherCtx ctx_;
    std::uint64_t counter_ = 0;
};

} // namespace mg_crypto
