#include <mg_crypto/primitives.hpp>

#include "openssl_error.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <stdexcept>

namespace mg_crypto {
namespace {

using detail::throw_openssl;

struct PkeyFree {
    void operator()(EVP_PKEY* p) const noexcept { EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* p) const noexcept { EVP_PKEY_CTX_free(p); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* p) const noexcept { EVP_MD_CTX_free(p); }
};
struct KdfFree {
    void operator()(EVP_KDF* p) const noexcept { EVP_KDF_free(p); }
};
struct KdfCtxFree {
    void operator()(EVP_KDF_CTX* p) const noexcept { EVP_KDF_CTX_free(p); }
};
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* p) const noexcept { EVP_CIPHER_CTX_free(p); }
};

using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

Pkey x25519_private_key(std::span<const std::uint8_t, 32> secret) {
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret.data(), secret.size()));
    if (!key) throw_openssl("X25519 private key");
    return key;
}

// Fetched once: HKDF runs for every handshake.
EVP_KDF* hkdf() {
    static const std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf) throw_openssl("fetching HKDF");
    return kdf.get();
}

// OpenSSL wants a non-null pointer even for an empty octet string.
void* octets(std::span<const std::uint8_t> bytes) {
    static std::uint8_t empty = 0;
    return bytes.empty() ? &empty : const_cast<std::uint8_t*>(bytes.data());
}

// `extra` is the salt when extracting and the info when expanding.
void hkdf_run(int mode, std::span<const std::uint8_t> key, const char* extra_name,
              std::span<const std::uint8_t> extra, std::span<std::uint8_t> out) {
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(hkdf()));
    if (!ctx) throw_openssl("HKDF context");
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, octets(key), key.size()),
        OSSL_PARAM_construct_octet_string(extra_name, octets(extra), extra.size()),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) throw_openssl("HKDF");
}

} // namespace

void random_bytes(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        const std::size_t chunk = std::min<std::size_t>(out.size(), INT_MAX);
        if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) throw_openssl("RAND_bytes");
        out = out.subspan(chunk);
    }
}

void wipe(std::span<std::uint8_t> bytes) noexcept {
    OPENSSL_cleanse(bytes.data(), bytes.size());
}

bool is_all_zero(std::span<const std::uint8_t> bytes) noexcept {
    // Constant time: the bytes are usually a shared secret.
    std::uint8_t acc = 0;
    for (std::uint8_t b : bytes) acc |= b;
    return acc == 0;
}

PublicKey x25519_public(std::span<const std::uint8_t, 32> secret) {
    const Pkey key = x25519_private_key(secret);
    PublicKey out{};
    std::size_t len = out.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), out.data(), &len) != 1 || len != out.size()) {
        throw_openssl("X25519 public key");
    }
    return out;
}

std::optional<Bytes32> x25519(std::span<const std::uint8_t, 32> secret,
                              std::span<const std::uint8_t, 32> peer) {
    const Pkey own = x25519_private_key(secret);
    const Pkey other(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer.data(), peer.size()));
    if (!other) throw_openssl("X25519 peer key");
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(
        EVP_PKEY_CTX_new_from_pkey(nullptr, own.get(), nullptr));
    if (!ctx) throw_openssl("X25519 context");
    if (EVP_PKEY_derive_init(ctx.get()) != 1) throw_openssl("X25519 derive init");
    if (EVP_PKEY_derive_set_peer_ex(ctx.get(), other.get(), 0) != 1) throw_openssl("X25519 peer");

    Bytes32 out{};
    std::size_t len = out.size();
    // OpenSSL itself refuses an all-zero result; that is the only way this step fails once the
    // keys are in place.
    if (EVP_PKEY_derive(ctx.get(), out.data(), &len) != 1 || len != out.size() ||
        is_all_zero(out)) {
        ERR_clear_error();
        OPENSSL_cleanse(out.data(), out.size());
        return std::nullopt;
    }
    return out;
}

Bytes32 sha256(std::initializer_list<std::span<const std::uint8_t>> parts) {
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        throw_openssl("SHA-256 init");
    for (const auto& part : parts) {
        if (EVP_DigestUpdate(ctx.get(), part.data(), part.size()) != 1) throw_openssl("SHA-256");
    }
    Bytes32 out{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1 || len != out.size())
        throw_openssl("SHA-256");
    return out;
}

Bytes32 hkdf_sha256_extract(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm) {
    Bytes32 prk{};
    hkdf_run(EVP_KDF_HKDF_MODE_EXTRACT_ONLY, ikm, OSSL_KDF_PARAM_SALT, salt, prk);
    return prk;
}

void hkdf_sha256_expand(std::span<const std::uint8_t, 32> prk, std::span<const std::uint8_t> info,
                        std::span<std::uint8_t> out) {
    if (out.size() > 255 * 32) throw std::invalid_argument("HKDF-Expand output too long");
    hkdf_run(EVP_KDF_HKDF_MODE_EXPAND_ONLY, prk, OSSL_KDF_PARAM_INFO, info, out);
}

Bytes chacha20_poly1305_seal(std::span<const std::uint8_t, 32> key, const AeadNonce& nonce,
                             std::span<const std::uint8_t> aad,
                             std::span<const std::uint8_t> plaintext) {
    if (plaintext.size() > INT_MAX - aead_tag_size || aad.size() > INT_MAX) {
        throw std::length_error("AEAD input too long");
    }
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, key.data(),
                                   nonce.data()) != 1) {
        throw_openssl("ChaCha20-Poly1305 init");
    }
    Bytes out(plaintext.size() + aead_tag_size);
    int len = 0;
    if (!aad.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len, aad.data(),
                                          static_cast<int>(aad.size())) != 1) {
        throw_openssl("ChaCha20-Poly1305 AAD");
    }
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &len, plaintext.data(),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out.data() + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, aead_tag_size,
                            out.data() + plaintext.size()) != 1) {
        throw_openssl("ChaCha20-Poly1305 seal");
    }
    return out;
}

std::optional<Bytes> chacha20_poly1305_open(std::span<const std::uint8_t, 32> key,
                                            const AeadNonce& nonce,
                                            std::span<const std::uint8_t> aad,
                                            std::span<const std::uint8_t> sealed) {
    if (sealed.size() < aead_tag_size) return std::nullopt;
    if (sealed.size() > INT_MAX || aad.size() > INT_MAX)
        throw std::length_error("AEAD input too long");
    const auto ciphertext = sealed.first(sealed.size() - aead_tag_size);
    const auto tag = sealed.last(aead_tag_size);
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, key.data(),
                                   nonce.data()) != 1) {
        throw_openssl("ChaCha20-Poly1305 init");
    }
    Bytes out(ciphertext.size());
    int len = 0;
    if ((!aad.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len, aad.data(),
                                           static_cast<int>(aad.size())) != 1) ||
        EVP_DecryptUpdate(ctx.get(), out.data(), &len, ciphertext.data(),
                          static_cast<int>(ciphertext.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_SET_TAG, aead_tag_size,
                            const_cast<std::uint8_t*>(tag.data())) != 1) {
        throw_openssl("ChaCha20-Poly1305 open");
    }
    if (EVP_DecryptFinal_ex(ctx.get(), out.data() + len, &len) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    return out;
}

} // namespace mg_crypto
