/*
 * Feeds literal JSON texts to readHostMessage and checks which of the three alternatives comes
 * back: a response, a failure or an event. Broken envelopes throw, whereas an event with an
 * unknown name, or a known name with unreadable data, is still returned as an event. Callers can
 * therefore skip a single event and keep reading.
 */
#include <gtest/gtest.h>

#include "MGKit/Protocol/HostMessage.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

namespace ev = mg_proto::messages::events;

TEST(HostMessage, RepliesAndFailures) {
    // A null result still counts as a result; leaving the key out, as in the bad list below,
    // throws.
    auto r = readHostMessage(R"({"type":"response","id":7,"result":null})");
    ASSERT_TRUE(std::holds_alternative<HostResponse>(r));
    EXPECT_EQ(std::get<HostResponse>(r).id, 7u);
    EXPECT_TRUE(std::get<HostResponse>(r).result.isNull());
    // The id is the largest unsigned 64-bit value, which a detour through double or a signed
    // integer would change. The keys are also in another order, with the type last.
    auto big = readHostMessage(R"({"id":18446744073709551615,"result":[1],"type":"response"})");
    EXPECT_EQ(std::get<HostResponse>(big).id, 18446744073709551615ull);
    auto e = readHostMessage(R"({"type":"error","id":3,"message":"no projects with id p: gone"})");
    EXPECT_EQ(std::get<HostFailure>(e).message, "no projects with id p: gone");
}

TEST(HostMessage, Events) {
    auto unknown = std::get<HostEvent>(readHostMessage(R"({"type":"event","event":{"name":"fromTheFuture"}})"));
    EXPECT_TRUE(unknown.isUnknown());
    EXPECT_EQ(unknown.name, "fromTheFuture");
    // Terminal id 0 is valid and must not be taken for a missing one.
    auto t = std::get<HostEvent>(readHostMessage(R"({"type":"event","event":{"name":"terminalRemoved","data":{"terminalId":0}}})"));
    ASSERT_TRUE(t.as<ev::TerminalRemoved>());
    auto agents = std::get<HostEvent>(readHostMessage(R"({"type":"event","event":{"name":"agentsChanged","data":[]}})"));
    ASSERT_TRUE(agents.as<ev::AgentsChanged>());
    EXPECT_TRUE(agents.as<ev::AgentsChanged>()->agents.empty());
    // The type here is not a known one, yet the event object is enough for the message to read as
    // an event.
    auto friendChat = std::get<HostEvent>(
        readHostMessage(R"({"type":"whatever","event":{"name":"friendChatRemoved","data":{"sessionId":"c1"}}})"));
    EXPECT_EQ(friendChat.as<ev::FriendChatRemoved>()->sessionId, "c1");
}

TEST(HostMessage, WhatDoesNotRead) {
    const char* bad[] = {
        R"([1])",
        R"({"id":1,"result":1})",
        R"({"type":"response","id":7})",
        R"({"type":"response","id":-1,"result":1})",
        R"({"type":"response","id":1.5,"result":1})",
        R"({"type":"error","id":"1","message":"m"})",
        R"({"type":"error","id":1})",
        R"({"type":"Response","id":1,"result":1})",
        R"({"type":"event","event":{"data":{}}})",
        R"({"type":"event"})",
    };
    // Type names are case-sensitive, and ids must be whole, non-negative numbers, not strings.
    for (const char* text : bad) EXPECT_THROW(readHostMessage(text), std::exception) << text;
    // A known event whose data does not read is kept as a skipped event with the reason: one
    // record must not end the connection.
    const char* skipped[] = {
        R"({"type":"event","event":{"name":"projectRemoved","data":{}}})",
        R"({"type":"event","event":{"name":"projectRemoved"}})",
        R"({"type":"event","event":{"name":"terminalRemoved","data":{"terminalId":4294967296}}})",
        R"({"type":"event","event":{"name":"terminalRemoved","data":{"terminalId":-1}}})",
        R"({"type":"event","event":{"name":"agentsChanged","data":{}}})",
    };
    // The terminal ids bracket the unsigned 32-bit range: 4294967296 is one past its maximum and
    // -1 one below zero. Neither may wrap into a valid id.
    for (const char* text : skipped) {
        auto e = std::get<HostEvent>(readHostMessage(text));
        EXPECT_FALSE(e.event) << text;
        ASSERT_TRUE(e.failure) << text;
        EXPECT_FALSE(e.failure->empty()) << text;
    }
}

} } // namespace
} // namespace mgkit
