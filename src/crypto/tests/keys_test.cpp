/*
 * Checks key pairs, host ids and relay proofs against published or precomputed values. Two fixed
 * secrets, decoded once at namespace scope, feed the known-answer tests, while freshly generated
 * pairs cover the properties that hold for random keys. The agreement and proof tests work from
 * both ends where they can, since either side must reach the same bytes from its own secret and
 * the other's public key.
 */
#include "hex.hpp"

#include <mg_crypto/keys.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace mg_crypto {
namespace {

using test::from_hex32;
using test::to_hex;

// RFC 7748, section 6.1.
const auto alice_secret =
    from_hex32("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const auto bob_secret =
    from_hex32("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
// Kept as text because to_hex returns a std::string: EXPECT_EQ then compares contents, and a
// mismatch prints as readable hex.
constexpr const char* alice_public =
    "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
constexpr const char* bob_public =
    "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";
constexpr const char* shared_secret =
    "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";

TEST(KeyPair, RfcAliceAndBobComputeTheirPublicKeysAndAgree) {
    const auto alice = KeyPair::from_secret_bytes(alice_secret);
    const auto bob = KeyPair::from_secret_bytes(bob_secret);
    EXPECT_EQ(to_hex(alice.public_key()), alice_public);
    EXPECT_EQ(to_hex(bob.public_key()), bob_public);

    const auto alice_view = alice.agree(bob.public_key());
    const auto bob_view = bob.agree(alice.public_key());
    // ASSERT rather than EXPECT, because the next lines dereference both optionals.
    ASSERT_TRUE(alice_view && bob_view);
    EXPECT_EQ(to_hex(alice_view->bytes()), shared_secret);
    EXPECT_EQ(to_hex(bob_view->bytes()), shared_secret);
}

TEST(KeyPair, KeepsTheSecretAsLoaded) {
    // X25519 clamps when it uses the secret; the stored bytes stay unclamped.
    const auto alice = KeyPair::from_secret_bytes(alice_secret);
    // Clamping would show here: the first byte 0x77 would become 0x70 and the last byte 0x2a would
    // become 0x6a.
    EXPECT_TRUE(std::ranges::equal(alice.secret_bytes(), alice_secret));
}

TEST(KeyPair, GeneratedPairsAreFreshAndConsistent) {
    const auto a = KeyPair::generate();
    const auto b = KeyPair::generate();
    EXPECT_FALSE(std::ranges::equal(a.secret_bytes(), b.secret_bytes()));
    // Reloading the generated secret must derive the same public key, so the two halves of a pair
    // belong together.
    EXPECT_EQ(KeyPair::from_secret_bytes(a.secret_bytes()).public_key(), a.public_key());
}

TEST(HostId, IsTheFirstSixteenHexDigitsOfTheKeysSha256) {
    // SHA-256 of Alice's public key:
    // 300c9c9603b92a4b39ed3958bf9240114804db4fd373012c0ca47432d63425ae
    EXPECT_EQ(host_id_for(from_hex32(alice_public)), "300c9c9603b92a4b");
    // SHA-256 of 32 zero bytes: 66687aadf862bd776c8fc18b8e9f8e20089714856ee233b3902a591d0d5f2925
    EXPECT_EQ(host_id_for(PublicKey{}), "66687aadf862bd77");

    const std::string id = host_id_for(KeyPair::generate().public_key());
    EXPECT_EQ(id.size(), 16u);
    // std::isxdigit also accepts 'A' to 'F', hence the extra test that rules out upper case.
    EXPECT_TRUE(
        std::ranges::all_of(id, [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
}

TEST(RelayProof, HashesLabelAgreementAndNonce) {
    const auto alice = KeyPair::from_secret_bytes(alice_secret);
    // Nine bytes, one per letter; the string's terminating zero is not part of the nonce.
    const auto nonce = test::bytes_of("challenge");
    // SHA-256("MossyGecko-relay-proof-1" || Alice-Bob shared secret || "challenge").
    const auto proof = alice.relay_proof(from_hex32(bob_public), nonce);
    ASSERT_TRUE(proof.has_value());
    EXPECT_EQ(to_hex(*proof), "c42900a3e2f9c368bc8a19830f8d49e9506023efa764ec99c2369af321656a04");

    // The relay checks with its own secret, reaching the same agreement.
    const auto bob = KeyPair::from_secret_bytes(bob_secret);
    // Compares two optionals: since proof is known to hold a value, an empty result on this side
    // fails as well.
    EXPECT_EQ(bob.relay_proof(alice.public_key(), nonce), proof);
}

TEST(RelayProof, UsesAConfiguredLabel) {
    const auto alice = KeyPair::from_secret_bytes(alice_secret);
    const auto proof = alice.relay_proof(from_hex32(bob_public), test::bytes_of("challenge"),
                                         "Other-relay-proof-label!");
    // Keys and nonce equal those of the previous test, so the different digest comes from the
    // label alone.
    ASSERT_TRUE(proof.has_value());
    EXPECT_EQ(to_hex(*proof), "f00bb1cc60ba65b34b677d1d476300de8faf8d3dd2b34276f9fcaa25fcda8696");
}

TEST(RelayProof, NothingForANonContributoryRelayKey) {
    const auto alice = KeyPair::from_secret_bytes(alice_secret);
    // The refusal is expected as an empty optional, which a caller has to check before reading a
    // proof.
    EXPECT_FALSE(alice.relay_proof(PublicKey{}, test::bytes_of("challenge")).has_value());
}

} // namespace
} // namespace mg_crypto
