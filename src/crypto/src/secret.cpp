#include <mg_crypto/secret.hpp>

#include <openssl/crypto.h>

#include <algorithm>

namespace mg_crypto {

Secret32::Secret32(std::span<const std::uint8_t, 32> bytes) noexcept {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

Secret32::~Secret32() {
    OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

bool operator==(const Secret32& a, const Secret32& b) noexcept {
    return CRYPTO_memcmp(a.bytes_.data(), b.bytes_.data(), a.bytes_.size()) == 0;
}

} // namespace mg_crypto
