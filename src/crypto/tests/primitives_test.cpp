/*
 * Runs the cryptographic building blocks against published vectors: X25519, ChaCha20-Poly1305,
 * HKDF-SHA-256 and SHA-256. Inputs are decoded from hex and results are encoded back, so that
 * expected values can be copied as text. Besides the known answers, the tests pin down how failure
 * is reported: a low-order peer or a failed authentication yields an empty optional. The HKDF test
 * chains its two steps, passing the extracted key on to the expansion.
 */
#include "hex.hpp"

#include <mg_crypto/primitives.hpp>

#include <gtest/gtest.h>

namespace mg_crypto {
namespace {

using test::from_hex;
using test::from_hex32;
using test::to_hex;

// One row of the vector table, with inputs and expected output as 64 hex digits each, the length
// from_hex32 demands.
struct ScalarMultCase {
    const char* scalar;
    const char* u;
    const char* result;
};

// RFC 7748, section 5.2.
TEST(X25519, RfcScalarMultiplicationVectors) {
    const ScalarMultCase cases[] = {
        {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
         "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
         "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
        {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
         "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
         "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
    };
    for (const auto& c : cases) {
        const auto out = x25519(from_hex32(c.scalar), from_hex32(c.u));
        // A failed ASSERT leaves the whole test, so the scalar is printed to tell which row
        // stopped it.
        ASSERT_TRUE(out.has_value()) << c.scalar;
        EXPECT_EQ(to_hex(*out), c.result);
    }
}

// RFC 7748, section 5.2: k and u start as 9; each round k, u = X25519(k, u), k.
TEST(X25519, RfcIteratedVectors) {
    // Sets the first byte to 9 and the rest to zero, which is the number 9 in X25519's
    // little-endian encoding.
    Bytes32 k{9};
    Bytes32 u{9};
    for (int i = 1; i <= 1000; ++i) {
        const auto next = x25519(k, u);
        ASSERT_TRUE(next.has_value());
        // The order matters: u must take the old k before k is overwritten, and next was computed
        // from both old values.
        u = k;
        k = *next;
        // The published value after one round is checked inside the loop, so a plain arithmetic
        // error shows up apart from one that needs many rounds.
        if (i == 1) {
            EXPECT_EQ(to_hex(k),
                      "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
        }
    }
    EXPECT_EQ(to_hex(k), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");
}

TEST(X25519, LowOrderPeerGivesNothing) {
    const auto secret =
        from_hex32("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4");
    // u = 0 and u = 1 are points of order 2 and 4; the clamped scalar sends both to zero.
    EXPECT_FALSE(x25519(secret, Bytes32{}).has_value());
    // Little-endian again: a first byte of 1 encodes u = 1.
    EXPECT_FALSE(x25519(secret, Bytes32{1}).has_value());
}

// RFC 8439, section 2.8.2.
TEST(ChaCha20Poly1305, RfcAeadVector) {
    const auto key = from_hex32("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    AeadNonce nonce{};
    // 24 hex digits decode to 12 bytes, the 96-bit nonce of RFC 8439. The copy is needed because
    // from_hex returns a vector while the nonce type has a fixed size.
    const auto nonce_bytes = from_hex("070000004041424344454647");
    std::copy(nonce_bytes.begin(), nonce_bytes.end(), nonce.begin());
    const auto aad = from_hex("50515253c0c1c2c3c4c5c6c7");
    const auto plaintext = test::bytes_of(
        "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
        "future, sunscreen would be it.");
    const std::string ciphertext =
        "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69"
        "da92728b1a71de0a9e060b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad67594"
        "5585808b4831d7bc3ff4def08e4b7a9de576d26586cec64b6116";
    const std::string tag = "1ae10b594f09e26a7e902ecbd0600691";

    const Bytes sealed = chacha20_poly1305_seal(key, nonce, aad, plaintext);
    // The sealed form is the ciphertext followed by the 16-byte tag, so 114 bytes of plaintext
    // become 130.
    EXPECT_EQ(to_hex(sealed), ciphertext + tag);

    const auto opened = chacha20_poly1305_open(key, nonce, aad, sealed);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(*opened, plaintext);

    Bytes altered = sealed;
    // The last byte belongs to the tag: 0x91 becomes 0x90, and this single bit must be enough for
    // opening to fail.
    altered.back() ^= 0x01;
    EXPECT_FALSE(chacha20_poly1305_open(key, nonce, aad, altered).has_value());
    // Here the sealed bytes are intact and only the associated data is left out; the tag covers
    // that too.
    EXPECT_FALSE(chacha20_poly1305_open(key, nonce, {}, sealed).has_value());
}

// The intermediate key prk is kept beside the final output okm, so a failure can be placed in
// either the extract or the expand step.
struct HkdfCase {
    const char* name;
    Bytes ikm;
    Bytes salt;
    Bytes info;
    const char* prk;
    const char* okm;
};

// Builds consecutive byte values: range(0xf0, 10) gives 0xf0 to 0xf9. The longest run used,
// range(0xb0, 80), ends exactly at 0xff, so no vector here wraps round.
Bytes range(std::uint8_t first, std::size_t count) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// RFC 5869, appendix A, test cases 1 to 3 (SHA-256).
TEST(HkdfSha256, RfcVectorsWithSeparateExtractAndExpand) {
    const HkdfCase cases[] = {
        {"basic", Bytes(22, 0x0b), range(0x00, 13), range(0xf0, 10),
         "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5",
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"long inputs", range(0x00, 80), range(0x60, 80), range(0xb0, 80),
         "06a6b88c5853361a06104c9ceb35b45cef760014904671014a193f40c15fc244",
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c6"
         "5e590e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {"empty salt and info",
         Bytes(22, 0x0b),
         {},
         {},
         "19ef24a32c717b167f33a91d6f648bdf96596776afdb6377ac434c1c293ccb04",
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The salt goes first in this call, although the struct lists ikm before it.
        const Bytes32 prk = hkdf_sha256_extract(c.salt, c.ikm);
        EXPECT_EQ(to_hex(prk), c.prk);
        // The buffer's size tells the expansion how much to produce: 84 hex digits ask for 42
        // bytes, 164 ask for 82.
        Bytes okm(std::string_view(c.okm).size() / 2);
        hkdf_sha256_expand(prk, c.info, okm);
        EXPECT_EQ(to_hex(okm), c.okm);
    }
}

TEST(Sha256, HashesTheConcatenationOfItsParts) {
    // Parentheses matter: they make 32 zero bytes, where braces would make a vector of the two
    // elements 32 and 0.
    const Bytes zeros(32, 0);
    EXPECT_EQ(to_hex(sha256({zeros})),
              "66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925");
    const std::span<const std::uint8_t> all(zeros);
    // Splits the 32 bytes into 5, 0 and 27. Neither the cut points nor an empty part may change
    // the digest.
    EXPECT_EQ(sha256({all.first(5), {}, all.subspan(5)}), sha256({zeros}));
}

} // namespace
} // namespace mg_crypto
