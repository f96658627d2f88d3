/*
 * Checks how the Claude account records are read from JSON and written back. Accepted input goes
 * through rewritten(), which reads it, writes it in its one standard form and compares the
 * library's other ways of reading and writing with that. Refused input goes through text_error,
 * whose messages include line and column. The reply for an added account is only written, with its
 * terminal part taken from the terminal's own writer.
 */
#include <gtest/gtest.h>

#include <string>

#include "mg_proto/claude_accounts/accounts.hpp"
#include "mg_proto/claude_accounts/chat_account.hpp"
#include "mg_proto/json.hpp"
#include "../support/cases.hpp"

namespace json = mg_proto::json;
namespace ca = mg_proto::claude_accounts;

namespace { namespace MG_UNITY_ID {

using mg_proto::testing::text_error;

// Reads input as T and returns the text written for it. On the way it checks that writing through
// a json value gives the same text and that reading this text again gives an equal record. The
// checks are not fatal, so the text is returned even when one fails.
template <class T>
std::string rewritten(std::string_view input) {
    auto v = json::from_text<T>(input);
    std::string text = json::to_text(v);
    EXPECT_EQ(json::to_text(json::to_value(v)), text) << input;
    EXPECT_EQ(json::from_content<T>(json::parse(text)), v) << input;
    return text;
}

// The standard form: members in this order, with absent optional ones written as null.
const std::string account = R"({"id":"a1","name":"Work","login":null,"rateLimits":null,"createdAt":5})";

TEST(ClaudeAccounts, FormsAndRefusals) {
    // Login and rateLimits are absent, the order is mixed and "later" is unknown, yet the standard
    // form comes out.
    EXPECT_EQ(rewritten<ca::ClaudeAccount>(R"({"createdAt":5,"name":"Work","id":"a1","later":true})"), account);
    EXPECT_EQ(rewritten<ca::ClaudeAccount>(R"(["a1","Work",["me@x.io",null],null,5])"),
              R"({"id":"a1","name":"Work","login":{"email":"me@x.io","orgName":null},"rateLimits":null,"createdAt":5})");
    EXPECT_EQ(rewritten<ca::ClaudeAccounts>(R"({"accounts":[)" + account + R"(],"mainPosition":1})"),
              R"({"main":null,"accounts":[)" + account + R"(],"mainPosition":1})");
    EXPECT_EQ(rewritten<ca::ChatAccount>("{}"), R"({"accountId":null})");
    EXPECT_EQ(rewritten<ca::ChatAccount>(R"({"accountId":null})"), R"({"accountId":null})");
    EXPECT_EQ(rewritten<ca::ChatAccount>(R"(["a1"])"), R"({"accountId":"a1"})");
    struct {
        // Each row picks its record type through this pointer, so one loop serves all four.
        std::string (*read)(std::string_view);
        // An array that is too short is refused at its closing bracket, a repeated key at that
        // key's closing quote: column 14 in {"id":"a","id":"b"}.
        std::string input;
        std::string error;
    } cases[] = {
        {text_error<ca::ClaudeAccount>, R"({"id":"a","name":"n","createdAt":1.5})", "invalid type: floating point `1.5`, expected i64 at line 1 column 36"},
        {text_error<ca::ClaudeAccount>, R"(["a","n",null,null])", "invalid length 4, expected struct ClaudeAccount with 5 elements at line 1 column 19"},
        {text_error<ca::ClaudeAccount>, R"({"id":"a","id":"b"})", "duplicate field `id` at line 1 column 14"},
        {text_error<ca::ClaudeAccounts>, R"({"accounts":[],"mainPosition":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 32"},
        {text_error<ca::ClaudeAccounts>, R"({"main":null,"mainPosition":0})", "missing field `accounts` at line 1 column 30"},
        {text_error<ca::ClaudeAccounts>, R"({"accounts":[]})", "missing field `mainPosition` at line 1 column 15"},
        {text_error<ca::ClaudeAccounts>, R"([null,[]])", "invalid length 2, expected struct ClaudeAccounts with 3 elements at line 1 column 9"},
        {text_error<ca::ChatAccount>, R"([])", "invalid length 0, expected struct ChatAccount with 1 element at line 1 column 2"},
        {text_error<ca::ChatAccount>, R"("a1")", "invalid type: string \"a1\", expected struct ChatAccount at line 1 column 4"},
        {text_error<ca::ClaudeLogin>, R"({"orgName":"o"})", "missing field `email` at line 1 column 15"},
        {text_error<ca::ClaudeLogin>, R"(["e"])", "invalid length 1, expected struct ClaudeLogin with 2 elements at line 1 column 5"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(c.input), c.error) << c.input;
}

TEST(ClaudeAccounts, AddedReplyHoldsTheTerminal) {
    ca::ClaudeAccountAdded added;
    added.account = json::from_text<ca::ClaudeAccount>(account);
    added.terminal.id = 4;
    std::string text = json::to_text(added);
    // The terminal's text comes from its own writer, so this checks the reply's layout without
    // fixing the terminal's members.
    EXPECT_EQ(text, R"({"account":)" + account + R"(,"terminal":)" + json::to_text(added.terminal) + "}");
    EXPECT_EQ(json::to_text(json::to_value(added)), text);
}

} } // namespace
