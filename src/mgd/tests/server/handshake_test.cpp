/*
 * Checks the three ways a hello can end: the connection closes without a word, the host refuses
 * with a reason, or the key is admitted. RawSocket sends hellos with chosen faults, and mg_client
 * shows how a refusal reaches a caller, as Rejected. A key admitted with a token is stored in the
 * Devices table under its base64 public key, and from then on it connects without one.
 */
#include "harness.hpp"
#include "raw.hpp"

#include "mg_crypto/base64.hpp"
#include "mg_proto/domain/host.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/messages/hello.hpp"
#include "mgd/app/pairing.hpp"
#include "mgd/store/store.hpp"

namespace mgd::testing {
namespace {

using mg_crypto::KeyPair;

std::string reason_of(const std::string& text) {
    return mg_proto::json::from_text<mg_proto::messages::HandshakeRejected>(text).reason;
}

TEST(Handshake, HellosThatEndWithoutAnyReply) {
    Daemon d;
    auto a = KeyPair::generate(), b = KeyPair::generate();
    std::array<std::uint8_t, 31> short_key{};
    struct Case {
        const char* name;
        std::function<void(RawSocket&)> send;
    };
    // The key cases fail at different points: "!!!" does not decode at all, while short_key is
    // good base64 but yields 31 bytes where a public key has 32.
    std::vector<Case> cases = {
        {"binary first", [](RawSocket& s) { s.send_binary({1, 2, 3}); }},
        {"not JSON", [](RawSocket& s) { s.send_text("hello"); }},
        {"missing field", [](RawSocket& s) { s.send_text(R"({"protocol":1})"); }},
        {"static key not base64", [&](RawSocket& s) { s.send_text(hello_text(1, "!!!", b64(b), std::nullopt)); }},
        {"ephemeral key of 31 bytes",
         [&](RawSocket& s) { s.send_text(hello_text(1, b64(a), mg_crypto::base64_encode(short_key), std::nullopt)); }},
        // A bad key wins over a wrong protocol.
        {"protocol 2 with a bad key", [&](RawSocket& s) { s.send_text(hello_text(2, "AAAA", b64(b), std::nullopt)); }},
    };
    for (const auto& c : cases) {
        RawSocket s(d.port());
        c.send(s);
        // An empty read means that the socket ended; a refusal would have come back as text.
        EXPECT_EQ(s.read(), std::nullopt) << c.name;
    }
}

TEST(Handshake, RefusalsCarryTheirReason) {
    Daemon d;
    auto token = d.local_token();
    // A paired device is refused for protocol 2 all the same.
    auto paired = KeyPair::generate();
    // The returned connection is dropped at once. The pairing outlives it because it is kept in
    // the store.
    d.connect(paired, token);

    struct Case {
        const char* name;
        std::uint32_t protocol;
        const KeyPair* key;
        std::optional<std::string> token;
        std::string reason;
    };
    auto stranger = KeyPair::generate();
    // The paired device sends no token, which protocol 1 would accept from it, so its refusal can
    // only come from the protocol number. The token cases show that the comparison is exact: one
    // added space is enough to be refused, and an empty token counts no more than a missing one.
    std::vector<Case> cases = {
        {"protocol 2", 2, &stranger, token, "unsupported protocol 2"},
        {"protocol 2 from a paired device", 2, &paired, std::nullopt, "unsupported protocol 2"},
        {"no token", 1, &stranger, std::nullopt, "unpaired"},
        {"wrong token", 1, &stranger, std::string("nope"), "unpaired"},
        {"local token with a trailing space", 1, &stranger, token + " ", "unpaired"},
        {"empty token", 1, &stranger, std::string(), "unpaired"},
    };
    for (const auto& c : cases) {
        RawSocket s(d.port());
        auto eph = KeyPair::generate();
        s.send_text(hello_text(c.protocol, b64(*c.key), b64(eph), c.token));
        auto reply = s.read();
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reason_of(*reply), c.reason) << c.name;
        // The second read has to find the end of the stream, with nothing after the refusal.
        EXPECT_EQ(s.read(), std::nullopt) << c.name << ": the host ends the connection after refusing";
    }
}

TEST(Handshake, LocalTokenPairsForGoodAndTheClientLibrarySeesRefusals) {
    Daemon d;
    auto key = KeyPair::generate();
    try {
        d.connect(key);
        FAIL() << "an unknown key without a token was admitted";
    } catch (const mg_client::Rejected& r) {
        EXPECT_EQ(r.reason(), "unpaired");
        EXPECT_STREQ(r.what(), "host rejected connection: unpaired");
    }

    auto first = d.connect(key, d.local_token(), "phone");
    auto device = d.app().store.get<mg_proto::domain::Device>(store::Table::Devices, b64(key));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->name, "phone");
    // A first admission sets both times to the same value; later ones move only lastSeenAt.
    EXPECT_EQ(device->pairedAt, device->lastSeenAt);

    // Again without a token and under another name: admitted, the stored name stays.
    auto again = d.connect(key, std::nullopt, "renamed");
    auto after = d.app().store.get<mg_proto::domain::Device>(store::Table::Devices, b64(key));
    EXPECT_EQ(after->name, "phone");
    EXPECT_EQ(after->pairedAt, device->pairedAt);
    // Not strictly greater, because both connections may fall within the same tick of the store's
    // clock.
    EXPECT_GE(after->lastSeenAt, device->lastSeenAt);
    EXPECT_EQ(again->host_hello().hostId, d.app().identity.host_id);
    EXPECT_EQ(again->host_hello().hostStatic, mg_crypto::base64_encode(d.app().identity.keys.public_key()));
}

TEST(Handshake, AnInviteIsTakenOnce) {
    Daemon d;
    auto invite = app::pairing::create_invite(d.app(), 15);
    auto first = KeyPair::generate(), second = KeyPair::generate();
    EXPECT_NO_THROW(d.connect(first, invite.token));
    // The token was valid a moment ago and its time has not run out, so this refusal comes from
    // the invite having been taken.
    EXPECT_THROW(d.connect(second, invite.token), mg_client::Rejected);
    // The one who took it stays paired.
    EXPECT_NO_THROW(d.connect(first));

    // A lifetime of 0 minutes is over by the time the token is presented, so an invite that nobody
    // took is refused too.
    auto expired = app::pairing::create_invite(d.app(), 0);
    EXPECT_THROW(d.connect(second, expired.token), mg_client::Rejected);
}

TEST(Handshake, TheOpenTokenPairsAnyNumberOfDevices) {
    core::RunArgs args;
    args.open_pairing_token = "demo-token";
    Daemon d(args);
    for (int i = 0; i < 3; ++i) {
        // The key must be new in each round. A repeated one would be admitted as an already paired
        // device, and the token would go untested.
        auto key = KeyPair::generate();
        EXPECT_NO_THROW(d.connect(key, std::string("demo-token"))) << i;
        EXPECT_TRUE(d.app().store.get<mg_proto::domain::Device>(store::Table::Devices, b64(key)));
    }
    // This token begins with the open one, so a comparison by prefix would wrongly admit it.
    EXPECT_THROW(d.connect(KeyPair::generate(), std::string("demo-token2")), mg_client::Rejected);
}

TEST(Handshake, PingsBeforeTheHelloAreSkipped) {
    Daemon d;
    RawSocket s(d.port());
    // Pings are control frames and must not count as the first message, which has to be the hello
    // in a text frame.
    s.ping();
    s.ping();
    auto key = KeyPair::generate();
    EXPECT_NO_THROW(s.admit(key, d.local_token()));
}

} // namespace
} // namespace mgd::testing
