/*
 * Runs the handshake from both ends: the client's hello is read and admitted by the host, and the
 * host's answer is finished by the client into a pair of channels. A refusal on the host side is a
 * returned value that still carries the parsed hello, while a bad message or key is thrown as
 * HandshakeError; the helpers turn both into short strings so that tables can compare them. The
 * start value made by the client has to be kept until the host's answer arrives, since finishing
 * needs it again.
 */
#include <gtest/gtest.h>

#include <string>

#include "mg_crypto/base64.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/handshake.hpp"

namespace hs = mg_proto::handshake;
namespace msg = mg_proto::messages;
namespace json = mg_proto::json;

namespace { namespace MG_UNITY_ID {

// Base64 of n equal bytes, for keys whose length matters but whose content does not. 32 bytes give
// 44 characters, the last of them a padding sign.
std::string b64(std::size_t n, std::uint8_t fill = 9) { return mg_crypto::base64_encode(std::vector<std::uint8_t>(n, fill)); }

// The protocol is spliced in without quotes, so a case can pass any number, even one too large for
// the field. The tail lands just before the closing brace and must bring its own leading comma.
std::string hello_text(const std::string& protocol, const std::string& s, const std::string& e, const std::string& tail = "") {
    return R"({"protocol":)" + protocol + R"(,"clientStatic":")" + s + R"(","clientEphemeral":")" + e +
           R"(","clientName":"phone")" + tail + "}";
}

// Keeps the two ways of failing apart: "refuse" is an answer the host can send back, "end" is an
// exception.
std::string host_outcome(const std::string& text) {
    try {
        auto in = hs::read_client_hello(text);
        return in.refusal ? "refuse: " + *in.refusal : "admit";
    } catch (const hs::HandshakeError& e) {
        return std::string("end: ") + e.what();
    }
}

TEST(Hello, WrittenForms) {
    // An absent pairing token is written as null, not left out.
    msg::ClientHello c{1, "S", "E", "mac", std::nullopt};
    EXPECT_EQ(json::to_text(c), R"({"protocol":1,"clientStatic":"S","clientEphemeral":"E","clientName":"mac","pairingToken":null})");
    msg::HostHello h{1, "0123456789abcdef", "Studio", "S", "E"};
    EXPECT_EQ(json::to_text(h), R"({"protocol":1,"hostId":"0123456789abcdef","hostName":"Studio","hostStatic":"S","hostEphemeral":"E"})");
    EXPECT_EQ(hs::rejection_text(msg::reason_unpaired), R"({"reason":"unpaired"})");
    EXPECT_EQ(hs::rejection_text(msg::reason_unsupported_protocol(2)), R"({"reason":"unsupported protocol 2"})");
}

TEST(Hello, HostReadsClientHello) {
    const auto k = b64(32), short_key = b64(31), long_key = b64(33);
    // 43 characters are the 32-byte key without its padding sign, which the decoder does not
    // accept.
    const auto unpadded = k.substr(0, 43);
    // Columns count from 1 and can be worked out from the text: the opening brace, "protocol" in
    // quotes and the colon take 12 characters, so the ten digits of 4294967296 end at column 22.
    // For trailing text, the space is at size + 1 and the brace at size + 2.
    struct Case {
        std::string text;
        std::string outcome;
    } cases[] = {
        {hello_text("1", k, k), "admit"},
        {hello_text("1", k, k, R"(,"pairingToken":null)"), "admit"},
        {hello_text("1", k, k, R"(,"pairingToken":"tok","extra":[1])"), "admit"},
        {hello_text("2", k, k), "refuse: unsupported protocol 2"},
        {hello_text("0", k, k, R"(,"pairingToken":"tok")"), "refuse: unsupported protocol 0"},
        {hello_text("4294967296", k, k), "end: invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
        {hello_text("1", unpadded, k), "end: invalid base64"},
        {hello_text("1", k, short_key), "end: public key must be 32 bytes"},
        {hello_text("1", long_key, k), "end: public key must be 32 bytes"},
        {hello_text("2", short_key, k), "end: public key must be 32 bytes"}, // keys are checked before the protocol
        {R"({"protocol":1,"clientStatic":")" + k + R"("})", "end: missing field `clientEphemeral` at line 1 column 76"},
        {"[1]", "end: invalid length 1, expected struct ClientHello with 5 elements at line 1 column 3"},
        {hello_text("1", k, k) + " {}", "end: trailing characters at line 1 column " + std::to_string(hello_text("1", k, k).size() + 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(host_outcome(c.text), c.outcome) << c.text;
    auto in = hs::read_client_hello(hello_text("1", k, k, R"(,"pairingToken":"tok")"));
    EXPECT_EQ(in.hello.pairingToken, "tok");
    EXPECT_EQ(in.client_static, mg_crypto::decode_public_key(k));
}

TEST(Handshake, BothSidesAgreeAndTalk) {
    auto device = mg_crypto::KeyPair::generate();
    auto host = mg_crypto::KeyPair::generate();
    auto start = hs::start_client(device, "phone", std::string("token"));
    auto intake = hs::read_client_hello(start.hello_text);
    // Stops the test on a refused hello, so that admit is only given one that may proceed.
    ASSERT_FALSE(intake.refusal);
    EXPECT_EQ(intake.client_static, device.public_key());
    EXPECT_EQ(intake.hello.pairingToken, "token");

    auto admission = hs::admit(host, "Studio", intake);
    auto client = hs::finish_client(device, start, admission.hello_text);
    EXPECT_EQ(client.hello.hostId, mg_crypto::host_id_for(host.public_key()));
    EXPECT_EQ(client.hello.hostName, "Studio");
    EXPECT_EQ(client.host_static, host.public_key());

    const std::vector<std::uint8_t> ping{1, '{', '}'};
    // Each sealer pairs with the opener on the other side. Both directions are tried, because
    // swapping the two would otherwise go unnoticed on one of them.
    auto sealed = client.channel.sealer.seal(ping);
    EXPECT_EQ(admission.channel.opener.open(sealed), ping);
    auto back = admission.channel.sealer.seal(ping);
    EXPECT_EQ(client.channel.opener.open(back), ping);
}

TEST(Handshake, ClientReadsHostAnswer) {
    auto device = mg_crypto::KeyPair::generate();
    auto host = mg_crypto::KeyPair::generate();
    auto start = hs::start_client(device, "phone", std::nullopt);
    auto admission = hs::admit(host, "Studio", hs::read_client_hello(start.hello_text));
    // Rejected is caught ahead of HandshakeError, so a rejection shows its reason however the two
    // types are related. All cases finish the same start.
    auto outcome = [&](const std::string& text) -> std::string {
        try {
            hs::finish_client(device, start, text);
            return "ok";
        } catch (const hs::Rejected& r) {
            return "rejected: " + r.reason();
        } catch (const hs::HandshakeError& e) {
            return std::string("end: ") + e.what();
        }
    };
    auto both = admission.hello_text;
    // Position 1 is just after the opening brace, so this text is a whole host hello with a reason
    // added. The expected result shows that a reason wins over an otherwise valid hello.
    both.insert(1, R"("reason":"unpaired",)");
    // Only the static key varies; the ephemeral field holds a valid key so that it cannot be what
    // fails. A 33-byte key fails on its length, while 32 zero bytes pass that check and fail in
    // the key agreement.
    auto with_key = [&](const std::string& key) {
        msg::HostHello h{1, "x", "y", key, mg_crypto::base64_encode(host.public_key())};
        return json::to_text(h);
    };
    struct Case {
        std::string text;
        std::string outcome;
    } cases[] = {
        {admission.hello_text, "ok"},
        {R"({"reason":"unpaired"})", "rejected: unpaired"},
        {both, "rejected: unpaired"},
        {with_key(b64(33)), "end: bad key length"},
        {with_key(b64(32, 0)), "end: peer key produced a non-contributory shared secret"},
        {"{}", "end: missing field `protocol` at line 1 column 2"},
        {"nonsense", "end: expected value at line 1 column 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.outcome) << c.text;
}

TEST(Handshake, ZeroClientKeyEndsTheConnection) {
    auto host = mg_crypto::KeyPair::generate();
    // Reading stands outside the try block because it has to succeed: the key has the right length
    // and is only turned down once admit computes with it.
    auto intake = hs::read_client_hello(hello_text("1", b64(32, 0), b64(32, 0)));
    try {
        hs::admit(host, "Studio", intake);
        FAIL() << "admitted a zero key";
    } catch (const hs::HandshakeError& e) {
        EXPECT_STREQ(e.what(), "peer key produced a non-contributory shared secret");
    }
}

} } // namespace
