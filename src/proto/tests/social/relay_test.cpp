/*
 * Checks the messages between a host and the relay, each direction in the way this side uses it.
 * Messages to the relay are only written, and the writer from the record and the one through a
 * json value must agree on the exact text. Messages from the relay are only read, as an object
 * tagged by "type" or as an array that starts with the tag. Refused input is compared by message,
 * and one case at the end also checks the position.
 */
#include <gtest/gtest.h>

#include <string>

#include "mg_proto/json.hpp"
#include "mg_proto/relay/host_to_relay.hpp"
#include "mg_proto/relay/relay_to_host.hpp"
#include "mg_proto/relay/request.hpp"

namespace json = mg_proto::json;
namespace relay = mg_proto::relay;

namespace { namespace MG_UNITY_ID {

// Returns the refusal without its position, or "ok" if the text was accepted. The message that was
// read is dropped, so accepted content is checked elsewhere.
std::string read_error(std::string_view text) {
    try {
        relay::read_relay_to_host(text);
    } catch (const json::Error& e) {
        return e.message();
    }
    return "ok";
}

// Callers pass a single message struct, which converts to HostToRelay at the call, so the tag is
// written as well.
void expect_written(const relay::HostToRelay& m, const std::string& text) {
    EXPECT_EQ(json::to_text(m), text);
    EXPECT_EQ(json::to_text(json::to_value(m)), text);
}

// The type comes first, and a request's id, method and params sit beside it on the same level. A
// request without parameters, such as AccountSignOut, has no params member at all, while an absent
// email inside params is written as null.
TEST(HostToRelay, WrittenTagFirst) {
    expect_written(relay::ProofMessage{"HK=", "PR="}, R"({"type":"proof","hostKey":"HK=","proof":"PR="})");
    expect_written(relay::RequestMessage{7, relay::FriendAdd{"bo"}}, R"({"type":"request","id":7,"method":"friendAdd","params":{"handle":"bo"}})");
    expect_written(relay::RequestMessage{8, relay::AccountSignOut{}}, R"({"type":"request","id":8,"method":"accountSignOut"})");
    expect_written(relay::RequestMessage{9, relay::AccountRegister{"ana", std::nullopt, "K", "P", "Mac"}},
                   R"({"type":"request","id":9,"method":"accountRegister","params":{"handle":"ana","email":null,"accountKey":"K","proof":"P","hostName":"Mac"}})");
    expect_written(relay::RequestMessage{1, relay::FriendRespond{"r1", false}},
                   R"({"type":"request","id":1,"method":"friendRespond","params":{"requestId":"r1","accept":false}})");
    mg_proto::domain::PushNotification n;
    n.registration = {"tok", "sandbox", "topic"};
    n.title = "Done";
    n.body = "b";
    n.threadId = "friends";
    n.hostId = "h1";
    expect_written(relay::PushMessage{n}, R"({"type":"push","notification":)" + json::to_text(n) + "}");
    // The check above builds its expected text with the notification's own writer, so it could not
    // notice a lost hostId; this one looks for the member itself.
    EXPECT_NE(json::to_text(relay::HostToRelay{relay::PushMessage{n}}).find(R"("hostId":"h1")"), std::string::npos);
    mg_proto::live_activity::LiveActivityPush push;
    push.token = "t";
    expect_written(relay::LiveActivityMessage{push}, R"({"type":"liveActivity","push":)" + json::to_text(push) + "}");
}

// The name from relay_method() and the name in the written JSON must be the same for each request
// listed.
TEST(RelayRequest, EveryMethodName) {
    const std::pair<relay::RelayRequest, std::string> cases[] = {
        {relay::AccountRegister{}, "accountRegister"},       {relay::AccountSignIn{"k", "p", "h"}, "accountSignIn"},
        {relay::AccountSignOut{}, "accountSignOut"},         {relay::AccountDelete{"k", "p"}, "accountDelete"},
        {relay::FriendSearch{"q"}, "friendSearch"},          {relay::FriendAdd{"h"}, "friendAdd"},
        {relay::FriendInvite{"e"}, "friendInvite"},          {relay::FriendRespond{"r", true}, "friendRespond"},
        {relay::FriendInviteAccept{"t"}, "friendInviteAccept"}, {relay::FriendRemove{"h"}, "friendRemove"},
    };
    for (const auto& [request, method] : cases) {
        EXPECT_EQ(relay::relay_method(request), method);
        auto v = json::to_value(request);
        // The result of find is used without a check, so a value with no method member would break
        // the test here rather than fail neatly.
        EXPECT_EQ(v.find("method")->as_string(), method);
        EXPECT_EQ(json::to_text(v), json::to_text(request));
    }
    // The loop compares only names and the two writers with each other; this fixes the layout of
    // params for one request.
    EXPECT_EQ(json::to_text(relay::RelayRequest{relay::AccountSignIn{"k", "p", "h"}}),
              R"({"method":"accountSignIn","params":{"accountKey":"k","proof":"p","hostName":"h"}})");
}

TEST(RelayToHost, ReadsEveryVariant) {
    // The type stands last here, so the other members have to be kept until it is known.
    auto challenge = relay::read_relay_to_host(R"({"nonce":"bm9uY2U=","relayKey":"RK=","type":"challenge"})");
    // std::get throws if another variant was read, which fails the test. The extra parentheses
    // keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(std::get<relay::ChallengeMessage>(challenge), (relay::ChallengeMessage{"RK=", "bm9uY2U="}));
    EXPECT_EQ(std::get<relay::IncomingMessage>(relay::read_relay_to_host(R"({"type":"incoming","connectionId":"c","extra":1})")).connectionId, "c");
    auto response = std::get<relay::ResponseMessage>(relay::read_relay_to_host(R"({"type":"response","id":3,"result":null})"));
    EXPECT_EQ(response.id, 3u);
    // A null result is a valid answer and counts as present; leaving result out is refused in the
    // next test.
    EXPECT_TRUE(response.result.is_null());
    // In the array form the fields follow the tag in order, here the id and then the message.
    auto error = std::get<relay::ErrorMessage>(relay::read_relay_to_host(R"(["error",4,"handle taken"])"));
    EXPECT_EQ(error.message, "handle taken");
    // The account inside the state has no email, which is allowed.
    auto pushed = std::get<relay::FriendsMessage>(relay::read_relay_to_host(
        R"({"type":"friends","state":{"account":{"handle":"ana","publicKey":"K"},"friends":[],"incoming":[],"outgoing":[]}})"));
    EXPECT_EQ(pushed.state.account.handle, "ana");
    EXPECT_EQ(std::get<relay::AccountDeletedMessage>(relay::read_relay_to_host(R"(["accountDeleted","ana"])")).handle, "ana");
    // Key order never matters.
    EXPECT_EQ(relay::read_relay_to_host(R"(["challenge","RK=","bm9uY2U="])"), challenge);
}

// In the array form the tag is not counted: ["challenge","k"] has length 1 where 2 are expected,
// and ["incoming"] has length 0. An empty array has no tag, so its refusal names the whole enum
// instead of a variant.
TEST(RelayToHost, Refusals) {
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        {R"({"type":"response","id":3})", "missing field `result`"},
        {R"({"relayKey":"k","nonce":"n"})", "missing field `type`"},
        {R"({"type":"challenge","type":"challenge","relayKey":"k","nonce":"n"})", "duplicate field `type`"},
        {R"({"type":"hello"})", "unknown variant `hello`, expected one of `challenge`, `incoming`, `response`, `error`, `friends`, `accountDeleted`"},
        {R"({"type":"incoming","connectionId":"a","connectionId":"b"})", "duplicate field `connectionId`"},
        {R"({"type":"response","id":-1,"result":1})", "invalid value: integer `-1`, expected u64"},
        {R"({"type":"error","id":1,"message":5})", "invalid type: integer `5`, expected a string"},
        {R"([])", "invalid length 0, expected internally tagged enum RelayToHost"},
        {R"(["challenge","k"])", "invalid length 1, expected struct variant RelayToHost::Challenge with 2 elements"},
        {R"(["incoming"])", "invalid length 0, expected struct variant RelayToHost::Incoming with 1 element"},
        {R"(["response",1])", "invalid length 1, expected struct variant RelayToHost::Response with 2 elements"},
        {R"(["error",1])", "invalid length 1, expected struct variant RelayToHost::Error with 2 elements"},
        {R"(["friends"])", "invalid length 0, expected struct variant RelayToHost::Friends with 1 element"},
        {R"(["accountDeleted"])", "invalid length 0, expected struct variant RelayToHost::AccountDeleted with 1 element"},
        {R"(["incoming","c","d"])", "invalid length 2, expected 1 element in sequence"},
        {R"("challenge")", "invalid type: string \"challenge\", expected internally tagged enum RelayToHost"},
        {R"({"type":"incoming","connectionId":"c"} {})", "trailing characters"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.error) << c.text;
    // The leading space counts as column 1, so the closing bracket, where the missing tag is
    // noticed, is column 3. This needs what(), because read_error leaves the position out.
    try {
        relay::read_relay_to_host(" []");
        // Without this an accepted " []" would end the test with nothing checked.
        ADD_FAILURE();
    } catch (const json::Error& e) {
        EXPECT_EQ(std::string(e.what()), "invalid length 0, expected internally tagged enum RelayToHost at line 1 column 3");
    }
}

} } // namespace
