#include "hex.hpp"

#include <mg_crypto/channel.hpp>
#include <mg_crypto/error.hpp>
#include <mg_crypto/handshake.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace mg_crypto {
namespace {

using test::bytes_of;
using test::to_hex;

Bytes32 pattern(std::uint8_t first) {
    Bytes32 out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

struct Parties {
    KeyPair client_static = KeyPair::from_secret_bytes(pattern(0x00));
    KeyPair client_ephemeral = KeyPair::from_secret_bytes(pattern(0x20));
    KeyPair host_static = KeyPair::from_secret_bytes(pattern(0x40));
    KeyPair host_ephemeral = KeyPair::from_secret_bytes(pattern(0x60));

    HandshakeParty client() const {
        return {Role::Client, client_static, client_ephemeral, host_static.public_key(),
                host_ephemeral.public_key()};
    }
    HandshakeParty host() const {
        return {Role::Host, host_static, host_ephemeral, client_static.public_key(),
                client_ephemeral.public_key()};
    }
};

void expect_non_contributory(const HandshakeParty& party) {
    try {
        (void)party.derive_channel();
        ADD_FAILURE() << "derive_channel succeeded";
    } catch (const CryptoError& e) {
        EXPECT_EQ(e.kind(), CryptoError::Kind::NonContributory);
        EXPECT_STREQ(e.what(), "peer key produced a non-contributory shared secret");
    }
}

void expect_authentication_failure(FrameOpener& opener, std::span<const std::uint8_t> sealed) {
    try {
        (void)opener.open(sealed);
        ADD_FAILURE() << "open succeeded";
    } catch (const CryptoError& e) {
        EXPECT_EQ(e.kind(), CryptoError::Kind::Authentication);
        EXPECT_STREQ(e.what(), "frame failed authentication");
    }
}

TEST(Handshake, BothRolesDeriveTheSameKeys) {
    const Parties p;
    const ChannelKeys client = p.client().derive_keys();
    const ChannelKeys host = p.host().derive_keys();
    EXPECT_EQ(client.client_to_host, host.client_to_host);
    EXPECT_EQ(client.host_to_client, host.host_to_client);
    EXPECT_FALSE(client.client_to_host == client.host_to_client);
}

// Fixed keys pin the key schedule and frame format that every other implementation must match.
// Values computed independently of this library.
TEST(Handshake, KnownAnswer) {
    const Parties p;
    const ChannelKeys keys = p.client().derive_keys();
    EXPECT_EQ(to_hex(keys.client_to_host.bytes()),
              "f236bf855fcbed1968b4668f25bafd7e51ba3ea6e0bb61ff7b59ee659ea4d9f8");
    EXPECT_EQ(to_hex(keys.host_to_client.bytes()),
              "05472fd91d202c8253ee806d1289b39115aa4323a384194887b118ec5efb7bda");

    Channel client = p.client().derive_channel();
    Channel host = p.host().derive_channel();
    EXPECT_EQ(to_hex(client.sealer.seal(bytes_of("hello"))),
              "4a9c8dacdcfd123f725021ac3a2614e25922b074b4");
    (void)host.sealer.seal(bytes_of("first"));
    EXPECT_EQ(to_hex(host.sealer.seal(bytes_of("world"))),
              "3b4db8768077c71f3867088218082590bd4448a46c");
}

TEST(Handshake, FramesOpenOnlyAtThePeer) {
    const Parties p;
    Channel client = p.client().derive_channel();
    Channel host = p.host().derive_channel();

    const Bytes to_host = client.sealer.seal(bytes_of("request"));
    expect_authentication_failure(client.opener, to_host);
    EXPECT_EQ(host.opener.open(to_host), bytes_of("request"));

    const Bytes to_client = host.sealer.seal(bytes_of("reply"));
    expect_authentication_failure(host.opener, to_client);
    EXPECT_EQ(client.opener.open(to_client), bytes_of("reply"));
}

TEST(Handshake, NonContributoryPeerKeysEndTheDerivation) {
    const Parties p;
    const PublicKey zero{};
    const PublicKey order_four{1};
    struct Case {
        const char* name;
        std::function<void(HandshakeParty&)> spoil;
    };
    const Case cases[] = {
        {"zero peer ephemeral", [&](HandshakeParty& h) { h.peer_ephemeral = zero; }},
        {"zero peer static", [&](HandshakeParty& h) { h.peer_static = zero; }},
        {"low-order peer ephemeral", [&](HandshakeParty& h) { h.peer_ephemeral = order_four; }},
        {"low-order peer static", [&](HandshakeParty& h) { h.peer_static = order_four; }},
    };
    for (const auto& c : cases) {
        for (HandshakeParty party : {p.client(), p.host()}) {
            SCOPED_TRACE(std::string(c.name) +
                         (party.role == Role::Host ? " (host)" : " (client)"));
            c.spoil(party);
            expect_non_contributory(party);
        }
    }
}

TEST(FrameNonce, IsFourZeroBytesThenTheCounterLittleEndian) {
    EXPECT_EQ(to_hex(frame_nonce(0)), "000000000000000000000000");
    EXPECT_EQ(to_hex(frame_nonce(1)), "000000000100000000000000");
    EXPECT_EQ(to_hex(frame_nonce(0x0102030405060708)), "000000000807060504030201");
}

class FrameSealing : public ::testing::Test {
protected:
    const Bytes32 key = pattern(0xa0);
    FrameSealer sealer{key};
    FrameOpener opener{key};
};

TEST_F(FrameSealing, MatchesTheAeadUnderTheCounterNonce) {
    const auto plaintext = bytes_of("terminal output");
    for (std::uint64_t counter = 0; counter < 3; ++counter) {
        EXPECT_EQ(sealer.counter(), counter);
        EXPECT_EQ(sealer.seal(plaintext),
                  chacha20_poly1305_seal(key, frame_nonce(counter), {}, plaintext));
    }
    EXPECT_EQ(sealer.counter(), 3u);
}

TEST_F(FrameSealing, EmptyPlaintextSealsToTheTagAlone) {
    const Bytes sealed = sealer.seal({});
    EXPECT_EQ(sealed.size(), aead_tag_size);
    EXPECT_TRUE(opener.open(sealed).empty());
    EXPECT_EQ(opener.counter(), 1u);
}

TEST_F(FrameSealing, SequencesOfFramesOfManySizesRoundTrip) {
    for (std::size_t size : {0u, 1u, 15u, 16u, 63u, 64u, 65u, 1000u, 4096u, 70000u}) {
        Bytes plaintext(size);
        for (std::size_t i = 0; i < size; ++i)
            plaintext[i] = static_cast<std::uint8_t>(i * 7 + size);
        const Bytes sealed = sealer.seal(plaintext);
        EXPECT_EQ(sealed.size(), size + aead_tag_size);
        EXPECT_EQ(opener.open(sealed), plaintext) << size;
    }
}

TEST_F(FrameSealing, FailedOpenLeavesTheCounterSoTheNextGoodFrameOpens) {
    const Bytes frame0 = sealer.seal(bytes_of("zero"));
    const Bytes frame1 = sealer.seal(bytes_of("one"));
    FrameSealer stranger(pattern(0xb0));

    auto flipped = [](Bytes b, std::size_t at) {
        b[at] ^= 0x80;
        return b;
    };
    struct Case {
        const char* name;
        Bytes sealed;
    };
    const Case bad[] = {
        {"altered ciphertext", flipped(frame0, 0)},
        {"altered tag", flipped(frame0, frame0.size() - 1)},
        {"truncated", Bytes(frame0.begin(), frame0.end() - 1)},
        {"shorter than the tag", Bytes(frame0.begin(), frame0.begin() + 15)},
        {"empty", {}},
        {"out of order", frame1},
        {"wrong key", stranger.seal(bytes_of("zero"))},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        expect_authentication_failure(opener, c.sealed);
        EXPECT_EQ(opener.counter(), 0u);
    }
    EXPECT_EQ(opener.open(frame0), bytes_of("zero"));
    expect_authentication_failure(opener, frame0); // repeated
    EXPECT_EQ(opener.open(frame1), bytes_of("one"));
    EXPECT_EQ(opener.counter(), 2u);
}

TEST_F(FrameSealing, AppendingOverloadsKeepWhatTheBufferHeld) {
    Bytes wire = bytes_of("prefix");
    sealer.seal(bytes_of("body"), wire);
    ASSERT_EQ(wire.size(), 6 + 4 + aead_tag_size);

    Bytes plain = bytes_of(">");
    const std::span<const std::uint8_t> sealed(wire.data() + 6, wire.size() - 6);
    Bytes garbage(sealed.begin(), sealed.end());
    garbage[0] ^= 1;
    EXPECT_THROW(opener.open(garbage, plain), CryptoError);
    EXPECT_EQ(plain, bytes_of(">"));
    opener.open(sealed, plain);
    EXPECT_EQ(plain, bytes_of(">body"));
}

} // namespace
} // namespace mg_crypto
