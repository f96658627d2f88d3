#include <mg_crypto/channel.hpp>
#include <mg_crypto/error.hpp>

#include "openssl_error.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>
#include <stdexcept>

namespace mg_crypto {
namespace {

using detail::throw_openssl;

detail::CipherCtx keyed_context(std::span<const std::uint8_t, 32> key, bool encrypt) {
    detail::CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw_openssl("cipher context");
    // Keyed once; each frame only sets its nonce. OpenSSL wipes the key when the context is freed.
    if (EVP_CipherInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, key.data(), nullptr,
                          encrypt ? 1 : 0) != 1) {
        throw_openssl("ChaCha20-Poly1305 init");
    }
    return ctx;
}

void check_length(std::size_t size) {
    // EVP takes int lengths; frames are far smaller than that.
    if (size > static_cast<std::size_t>(INT_MAX) - aead_tag_size) {
        throw std::length_error("frame too long");
    }
}

} // namespace

void detail::CipherCtxFree::operator()(evp_cipher_ctx_st* ctx) const noexcept {
    EVP_CIPHER_CTX_free(ctx);
}

AeadNonce frame_nonce(std::uint64_t counter) noexcept {
    AeadNonce nonce{};
    for (std::size_t i = 0; i < 8; ++i) {
        nonce[4 + i] = static_cast<std::uint8_t>(counter >> (8 * i));
    }
    return nonce;
}

FrameSealer::FrameSealer(std::span<const std::uint8_t, 32> key) : ctx_(keyed_context(key, true)) {}

Bytes FrameSealer::seal(std::span<const std::uint8_t> plaintext) {
    Bytes out;
    out.reserve(plaintext.size() + aead_tag_size);
    seal(plaintext, out);
    return out;
}

void FrameSealer::seal(std::span<const std::uint8_t> plaintext, Bytes& out) {
    check_length(plaintext.size());
    const AeadNonce nonce = frame_nonce(counter_);
    const std::size_t start = out.size();
    out.resize(start + plaintext.size() + aead_tag_size);
    std::uint8_t* dst = out.data() + start;
    int len = 0;
    int final_len = 0;
    if (EVP_EncryptInit_ex(ctx_.get(), nullptr, nullptr, nullptr, nonce.data()) != 1 ||
        EVP_EncryptUpdate(ctx_.get(), dst, &len, plaintext.data(),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx_.get(), dst + len, &final_len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_AEAD_GET_TAG, aead_tag_size,
                            dst + plaintext.size()) != 1) {
        out.resize(start);
        throw_openssl("ChaCha20-Poly1305 seal");
    }
    ++counter_;
}

FrameOpener::FrameOpener(std::span<const std::uint8_t, 32> key) : ctx_(keyed_context(key, false)) {}

Bytes FrameOpener::open(std::span<const std::uint8_t> sealed) {
    Bytes out;
    open(sealed, out);
    return out;
}

void FrameOpener::open(std::span<const std::uint8_t> sealed, Bytes& out) {
    if (sealed.size() < aead_tag_size) throw CryptoError(CryptoError::Kind::Authentication);
    check_length(sealed.size() - aead_tag_size);
    const auto ciphertext = sealed.first(sealed.size() - aead_tag_size);
    const auto tag = sealed.last(aead_tag_size);
    const AeadNonce nonce = frame_nonce(counter_);
    const std::size_t start = out.size();
    out.resize(start + ciphertext.size());
    std::uint8_t* dst = out.data() + start;
    int len = 0;
    int final_len = 0;
    if (EVP_DecryptInit_ex(ctx_.get(), nullptr, nullptr, nullptr, nonce.data()) != 1 ||
        EVP_DecryptUpdate(ctx_.get(), dst, &len, ciphertext.data(),
                          static_cast<int>(ciphertext.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx_.get(), EVP_CTRL_AEAD_SET_TAG, aead_tag_size,
                            const_cast<std::uint8_t*>(tag.data())) != 1) {
        out.resize(start);
        throw_openssl("ChaCha20-Poly1305 open");
    }
    if (EVP_DecryptFinal_ex(ctx_.get(), dst + len, &final_len) != 1) {
        // Unverified plaintext must not reach the caller.
        out.resize(start);
        ERR_clear_error();
        throw CryptoError(CryptoError::Kind::Authentication);
    }
    ++counter_;
}

} // namespace mg_crypto
