// Mode and option changes over the real daemon: what the chat does not list is refused before the
// agent hears of it; what the agent itself refuses is journaled as the chat's error.
#include "fixture.hpp"

namespace mgd::chats_testing {
namespace {

// Both setters answer with an error, so a change that does reach the agent comes back as a refusal
// with a text of its own. The session opens in mode ask with effort at low, the values a refused
// change must leave in place.
const char* const agent_with_settings = R"({"newSession": {"sessionId": "s-1",
        "modes": {"currentModeId": "ask", "availableModes": [{"id": "ask", "name": "Ask"}, {"id": "locked", "name": "Locked"}]},
        "configOptions": [{"id": "effort", "name": "Effort", "type": "select", "currentValue": "low",
                           "options": [{"value": "low", "name": "Low"}, {"value": "high", "name": "High"}]}]},
    "setMode": {"error": {"code": -32000, "message": "Mode locked by policy"}},
    "setConfigOption": {"error": {"code": -32000, "message": "Effort locked by policy"}}})";

Request set_mode(const std::string& chat, const std::string& mode) {
    return Request::make<K::SessionSetMode>(req::SessionSetMode{chat, mode});
}
Request set_config(const std::string& chat, const std::string& option, const std::string& value) {
    return Request::make<K::SessionSetConfig>(req::SessionSetConfig{chat, option, value});
}

TEST_F(Chats, ModesAndOptionsTheChatDoesNotListAreRefusedBeforeTheAgentHearsOfThem) {
    auto& a = agent(agent_with_settings);
    auto chat = create("scripted");
    // The modes come with the agent's answer to the new session. Asking earlier would find no list
    // to check a mode against or to name in the error.
    follow([&] {
        auto& seen = records[chat.id];
        return !seen.empty() && !seen.back().modes.empty();
    });
    struct Case {
        Request request;
        std::string error;
    };
    // Each row stops at a different check: an unlisted mode, an unlisted option, a listed option
    // with an unlisted value, and a chat that does not exist.
    const std::vector<Case> cases{
        {set_mode(chat.id, "yolo"), "this chat has no mode \"yolo\"; its modes are ask, locked"},
        {set_config(chat.id, "speed", "fast"), "this chat has no option \"speed\"; its options are effort"},
        {set_config(chat.id, "effort", "max"), "the option Effort has no value \"max\"; its values are low, high"},
        {set_mode("gone", "ask"), "no sessions with id gone"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(client.failure(c.request), c.error) << c.request.method();
    // A listed mode still reaches the agent, so the refusals above were not merely queued behind it.
    client.call(set_mode(chat.id, "locked"));
    // Once the agent's own refusal is in the journal, its request log can be read: a leaked "yolo"
    // would make the count two instead of one.
    follow([&] { return first_of(chat.id, "error").has_value(); });
    EXPECT_EQ(a.received("session/set_mode").size(), 1u);
    EXPECT_TRUE(a.received("session/set_config_option").empty());
}

TEST_F(Chats, ASettingTheAgentRefusesIsJournaledAsTheChatsError) {
    agent(agent_with_settings);
    auto chat = create("scripted");
    follow([&] {
        auto& seen = records[chat.id];
        return !seen.empty() && !seen.back().configOptions.empty();
    });
    client.call(set_mode(chat.id, "locked"));
    client.call(set_config(chat.id, "effort", "high"));
    std::vector<std::string> errors;
    // The predicate runs again over the whole journal, so the list is emptied first; otherwise one
    // error seen on two passes would count as two.
    follow([&] {
        errors.clear();
        for (const auto& item : journals[chat.id])
            if (const auto* e = std::get_if<dom::journal::Error>(&item.body))
                errors.push_back(e->message);
        return errors.size() == 2;
    });
    // Sorting leaves the order in which the two refusals arrive out of the comparison.
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{"Changing effort failed: Effort locked by policy",
                                                "Changing locked failed: Mode locked by policy"}));
    auto stored = list().at(0);
    EXPECT_EQ(stored.modeId, "ask");
    EXPECT_EQ(stored.configOptions.at(0).currentValue, "low");
}

} // namespace
} // namespace mgd::chats_testing
