/*
 * Checks the JSON of the client's hello and how the host's answer is sorted into a hello or a
 * rejection, where text that is neither still becomes a rejection.
 */
#include <gtest/gtest.h>

#include "MGKit/Protocol/Handshake.hpp"
#include "MGKit/Protocol/JsonValue.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

TEST(HandshakeMessages, TheClientHelloLeavesOutAMissingToken) {
    ClientHello h{1, "cs", "ce", "Mac", std::nullopt};
    auto v = JSONValue::parse(writeClientHello(h));
    // A missing token leaves its key out entirely instead of sending null, so the count goes from
    // four to five once it is set.
    EXPECT_EQ(v.object().size(), 4u);
    EXPECT_NE(writeClientHello(h).find("\"protocol\":1"), std::string::npos);
    h.pairingToken = "tok";
    v = JSONValue::parse(writeClientHello(h));
    EXPECT_EQ(v.object().size(), 5u);
    EXPECT_EQ(v["pairingToken"].string(), "tok");
}

TEST(HandshakeMessages, TellingTheAnswersApart) {
    // The stray "reason" does not turn a complete hello into a rejection: the hello is recognised
    // first.
    const std::string hello = R"({"protocol":2,"hostId":"h","hostName":"n","hostStatic":"s","hostEphemeral":"e","reason":"x"})";
    auto a = readHandshakeAnswer(hello);
    ASSERT_TRUE(std::holds_alternative<HostHello>(a));
    EXPECT_EQ(std::get<HostHello>(a).protocol, 2u);
    // Without a readable reason the whole text becomes the reason, so nothing the host said is
    // lost. A hello with a missing or negative protocol falls into this case too.
    const std::pair<std::string, std::string> rejections[] = {
        {R"({"reason":"unpaired"})", "unpaired"},
        {R"({"hostId":"h","hostName":"n","hostStatic":"s","hostEphemeral":"e"})",
         R"({"hostId":"h","hostName":"n","hostStatic":"s","hostEphemeral":"e"})"},
        {R"({"protocol":-1,"hostId":"h","hostName":"n","hostStatic":"s","hostEphemeral":"e"})",
         R"({"protocol":-1,"hostId":"h","hostName":"n","hostStatic":"s","hostEphemeral":"e"})"},
        {"no json", "no json"},
    };
    for (const auto& [text, reason] : rejections) {
        auto r = readHandshakeAnswer(text);
        ASSERT_TRUE(std::holds_alternative<HandshakeRejected>(r)) << text;
        EXPECT_EQ(std::get<HandshakeRejected>(r).reason, reason);
    }
}

} } // namespace
} // namespace mgkit
