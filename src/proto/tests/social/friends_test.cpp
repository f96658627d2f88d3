/*
 * Checks the JSON forms of the friends records: accounts, requests, hosts, shared projects,
 * access, chats and the state that gathers them. Accepted input goes through friends_rewritten(),
 * which compares several ways of reading and writing and returns the standard text. Refused input
 * goes through content_error, whose messages carry no position. The larger records are built from
 * the text of the smaller ones, so a change in a small record's form shows up in several tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/friends/access.hpp"
#include "mg_proto/friends/account.hpp"
#include "mg_proto/friends/friend.hpp"
#include "mg_proto/friends/project.hpp"
#include "mg_proto/friends/state.hpp"
#include "mg_proto/json.hpp"
#include "../support/cases.hpp"

namespace json = mg_proto::json;
namespace friends = mg_proto::friends;

namespace { namespace MG_UNITY_ID {

using mg_proto::testing::content_error;

// Reads from buffered content, as inside relay messages and events.
template <class T>
std::string friends_rewritten(std::string_view input) {
    // The input is read twice, straight from text here and as parsed content below, and both must
    // give the same record. The written text is read back through from_value as well, so one call
    // covers three readers and two writers. A record type needs equality to be used here.
    auto v = json::from_text<T>(input);
    std::string text = json::to_text(v);
    EXPECT_EQ(json::to_text(json::to_value(v)), text) << input;
    EXPECT_EQ(json::from_value<T>(json::parse(text)), v) << input;
    EXPECT_EQ(json::from_content<T>(json::parse(input)), v) << input;
    return text;
}

// Input in one of the accepted forms, and the standard text it must be rewritten to.
struct Case {
    std::string input;
    std::string expected;
};

// Each record reads from an object, with keys in any order and unknown ones passed over, or from
// an array with its fields in written order. Both forms must end in the same text:
// {"publicKey":"K","handle":"ana","x":{}} and ["ana",null,"K"] give the same account.
TEST(FriendsRecords, ObjectAndArrayForms) {
    const std::string account = R"({"handle":"ana","email":null,"publicKey":"K"})";
    const std::string request = R"({"id":"r","handle":null,"email":null,"createdAt":7})";
    const Case cases[] = {
        {R"({"publicKey":"K","handle":"ana","x":{}})", account},
        {R"(["ana",null,"K"])", account},
        {R"(["ana","a@b.c","K"])", R"({"handle":"ana","email":"a@b.c","publicKey":"K"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(friends_rewritten<friends::Account>(c.input), c.expected) << c.input;
    EXPECT_EQ(friends_rewritten<friends::AccountSecret>(R"(["ana",null,"S"])"), R"({"handle":"ana","email":null,"secretKey":"S"})");
    // Handle and email may be absent in the object form and are written as null; the array form on
    // the next line has to hold their places with null.
    EXPECT_EQ(friends_rewritten<friends::FriendRequest>(R"({"createdAt":7,"id":"r"})"), request);
    EXPECT_EQ(friends_rewritten<friends::FriendRequest>(R"(["r",null,null,7])"), request);
    EXPECT_EQ(friends_rewritten<friends::FriendHost>(R"(["h","Mac"])"), R"({"hostId":"h","hostName":"Mac"})");
    // The time is signed, so -1 is kept as it stands.
    EXPECT_EQ(friends_rewritten<friends::Friend>(R"({"handle":"bo","accountKey":"A","hosts":[],"since":-1})"),
              R"({"handle":"bo","accountKey":"A","hosts":[],"since":-1})");
    // Array and object forms mix freely at every depth here: the friend is an array that holds an
    // array of hosts, while the outgoing request is an object. The output has objects throughout.
    EXPECT_EQ(friends_rewritten<friends::RelayFriends>(R"({"account":["ana",null,"K"],"friends":[["bo","A",[["h","Mac"]],3]],"incoming":[],"outgoing":[)" +
                                               request + "]}"),
              R"({"account":)" + account + R"(,"friends":[{"handle":"bo","accountKey":"A","hosts":[{"hostId":"h","hostName":"Mac"}],"since":3}],"incoming":[],"outgoing":[)" +
                  request + "]}");
    EXPECT_EQ(friends_rewritten<friends::FriendProject>(R"(["h","Mac","p","App","read"])"),
              R"({"hostId":"h","hostName":"Mac","projectId":"p","name":"App","level":"read"})");
    EXPECT_EQ(friends_rewritten<friends::ProjectAccess>(R"(["p","read"])"), R"({"projectId":"p","level":"read"})");
    // An enum value may also be given as a map with one key and null, here {"readWrite":null}; it
    // is written back as the plain name.
    EXPECT_EQ(friends_rewritten<friends::ProjectAccess>(R"({"projectId":"p","level":{"readWrite":null}})"), R"({"projectId":"p","level":"readWrite"})");
    EXPECT_EQ(friends_rewritten<friends::FriendAccess>(R"({"handle":"bo","projects":[],"runPolicy":"approveEachPrompt"})"),
              R"({"handle":"bo","projects":[],"runPolicy":"approveEachPrompt"})");
    // The prompt content is nested inside the origin and must come back unchanged.
    EXPECT_EQ(friends_rewritten<friends::FriendOrigin>(R"({"handle":"bo","level":"read","pendingPrompts":[{"id":"q","content":[{"type":"text","text":"hi"}]}]})"),
              R"({"handle":"bo","level":"read","pendingPrompts":[{"id":"q","content":[{"type":"text","text":"hi"}]}]})");
}

// An array that is too short names the struct and its size, while one that is too long gets
// "expected 3 elements in sequence". Elements are checked by position before the length can be: in
// ["r",null,7] the 7 lands in the email slot and is refused as not a string. Keys are matched with
// case, so "HostId" is passed over and hostId counts as missing.
TEST(FriendsRecords, Refusals) {
    // The reader is a pointer to content_error for the row's record type, which lets rows for
    // different records share one table.
    struct Refusal {
        std::string (*read)(std::string_view);
        std::string input;
        std::string error;
    } cases[] = {
        {content_error<friends::Account>, R"({"handle":"ana"})", "missing field `publicKey`"},
        {content_error<friends::Account>, R"({"handle":"a","handle":"b","publicKey":"K"})", "duplicate field `handle`"},
        {content_error<friends::Account>, R"(["ana","K"])", "invalid length 2, expected struct Account with 3 elements"},
        {content_error<friends::Account>, R"(["ana",null,"K","x"])", "invalid length 4, expected 3 elements in sequence"},
        {content_error<friends::Account>, R"("ana")", "invalid type: string \"ana\", expected struct Account"},
        {content_error<friends::AccountSecret>, R"([])", "invalid length 0, expected struct AccountSecret with 3 elements"},
        {content_error<friends::RelayFriends>, R"({"account":["a",null,"K"],"friends":[],"incoming":[]})", "missing field `outgoing`"},
        {content_error<friends::RelayFriends>, R"(["x"])", "invalid type: string \"x\", expected struct Account"},
        {content_error<friends::RelayFriends>, R"(1)", "invalid type: integer `1`, expected struct RelayFriends"},
        {content_error<friends::Friend>, R"({"handle":"bo","accountKey":"A","since":1})", "missing field `hosts`"},
        {content_error<friends::Friend>, R"({"handle":"bo","accountKey":"A","hosts":[],"since":1,"since":2})", "duplicate field `since`"},
        {content_error<friends::Friend>, R"({"handle":"bo","accountKey":"A","hosts":[],"since":1.5})", "invalid type: floating point `1.5`, expected i64"},
        {content_error<friends::FriendHost>, R"(["h"])", "invalid length 1, expected struct FriendHost with 2 elements"},
        {content_error<friends::FriendRequest>, R"({"id":"r"})", "missing field `createdAt`"},
        {content_error<friends::FriendRequest>, R"(["r",null,7])", "invalid type: integer `7`, expected a string"},
        {content_error<friends::FriendRequest>, R"(["r",null,null])", "invalid length 3, expected struct FriendRequest with 4 elements"},
        {content_error<friends::FriendProject>, R"({"hostName":"M","projectId":"p","name":"n"})", "missing field `hostId`"},
        {content_error<friends::FriendProject>, R"({"hostId":"a","hostId":"b"})", "duplicate field `hostId`"},
        {content_error<friends::FriendProject>, R"({"HostId":"h","hostName":"M","projectId":"p","name":"n","level":"read"})", "missing field `hostId`"},
        {content_error<friends::FriendProject>, R"(["h","Mac","p","App"])", "invalid length 4, expected struct FriendProject with 5 elements"},
        {content_error<friends::FriendProject>, R"(["h","Mac","p","App","write"])", "unknown variant `write`, expected `read` or `readWrite`"},
        {content_error<friends::ProjectAccess>, R"(["p"])", "invalid length 1, expected struct ProjectAccess with 2 elements"},
        {content_error<friends::FriendAccess>, R"({"handle":"bo","projects":[]})", "missing field `runPolicy`"},
        {content_error<friends::FriendAccess>, R"({"handle":"bo","projects":[],"runPolicy":"manual"})",
         "unknown variant `manual`, expected `auto` or `approveEachPrompt`"},
        {content_error<friends::FriendAccess>, R"(["bo"])", "invalid length 1, expected struct FriendAccess with 3 elements"},
        {content_error<friends::FriendOrigin>, R"(["bo","read"])", "invalid length 2, expected struct FriendOrigin with 3 elements"},
        {content_error<friends::FriendOrigin>, R"(true)", "invalid type: boolean `true`, expected struct FriendOrigin"},
    };
    // The input is streamed because several rows expect similar messages.
    for (const auto& c : cases) EXPECT_EQ(c.read(c.input), c.error) << c.input;
}

// Only the account may be absent. The lists are required even when empty, and so is
// relayConnected, so a reader can tell an empty list from one that was left out.
TEST(FriendsState, WrittenWithEveryListAndReadStrictly) {
    // A default state has no account, is not connected and has empty lists; its text is the base
    // for the cases below.
    friends::FriendsState empty;
    const std::string empty_text =
        R"({"account":null,"relayConnected":false,"friends":[],"incoming":[],"outgoing":[],"access":[],"chats":[]})";
    EXPECT_EQ(json::to_text(empty), empty_text);
    EXPECT_EQ(friends_rewritten<friends::FriendsState>(R"({"relayConnected":false,"friends":[],"incoming":[],"outgoing":[],"access":[],"chats":[]})"),
              empty_text);
    EXPECT_EQ(friends_rewritten<friends::FriendsState>(R"([null,false,[],[],[],[],[]])"), empty_text);
    // Account is left out of these keys because its absence is accepted, as the object case above
    // shows.
    const char* keys[] = {"relayConnected", "friends", "incoming", "outgoing", "access", "chats"};
    for (const char* key : keys) {
        // Parsed afresh for each key, so exactly one member is missing at a time.
        auto v = json::parse(empty_text);
        // Removing the member by key keeps the others as they were, so the refusal can only be
        // about this key.
        std::erase_if(v.as_object(), [&](const json::Member& m) { return m.key == key; });
        EXPECT_EQ(content_error<friends::FriendsState>(json::to_text(v)), "missing field `" + std::string(key) + "`") << key;
    }
    // Null does not stand for an empty list.
    EXPECT_EQ(content_error<friends::FriendsState>(R"({"relayConnected":false,"friends":null,"incoming":[],"outgoing":[],"access":[],"chats":[]})"),
              "invalid type: null, expected a sequence");
    // In the array form the optional account still needs its place: without the leading null,
    // false lands in the account slot and is refused there.
    EXPECT_EQ(content_error<friends::FriendsState>(R"([false,[],[],[],[],[]])"),
              "invalid type: boolean `false`, expected struct Account");
    EXPECT_EQ(content_error<friends::FriendsState>(R"([null,false,[],[],[],[]])"),
              "invalid length 6, expected struct FriendsState with 7 elements");
}

// A chat holds a full session record beside the friend, host and project it belongs to. The
// session's text is taken from its own writer, so the test need not know the session's members.
TEST(FriendChat, CarriesTheWholeChatRecord) {
    mg_proto::domain::AgentSession session;
    session.id = "c1";
    const std::string session_text = json::to_text(session);
    const std::string chat = R"({"session":)" + session_text + R"(,"handle":"bo","hostId":"h","hostName":"Mac","projectId":"p","projectName":"App"})";
    EXPECT_EQ(friends_rewritten<friends::FriendChat>(chat), chat);
    EXPECT_EQ(json::from_text<friends::FriendChat>(chat).session.id, "c1");
    // The null session is refused before the absent hostId and the others are noticed, since
    // missing fields are reported only after the members present have been read.
    EXPECT_EQ(content_error<friends::FriendChat>(R"({"session":null,"handle":"bo"})"),
              "invalid type: null, expected struct AgentSession");
    EXPECT_EQ(content_error<friends::FriendChat>(R"({"session":)" + session_text + R"(,"handle":"bo","hostId":"h","hostName":"Mac","projectId":"p"})"),
              "missing field `projectName`");
    // A state carries its chats in table order.
    friends::FriendsState state;
    state.chats.push_back(json::from_text<friends::FriendChat>(chat));
    // This is a copy, so giving it the id c2 leaves the first chat as c1 and the two entries
    // differ.
    auto second = state.chats[0];
    second.session.id = "c2";
    state.chats.push_back(second);
    // Reads straight from the json value without passing through text. Equality covers both chats,
    // so swapped or lost entries would fail.
    EXPECT_EQ(json::from_content<friends::FriendsState>(json::to_value(state)), state);
}

} } // namespace
