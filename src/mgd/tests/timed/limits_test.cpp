// A turn that the agent refuses at the usage limit, against the real daemon and the scripted
// agent: the chat records when the limit resets, in each form the refusal may give it.
#include <csignal>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "../workspaces/repo.hpp"
#include "mgd/agents/limit_retry/reset.hpp"

namespace mgd::chats_testing {
namespace {

namespace lr = mgd::agents::limit_retry;
using namespace std::chrono_literals;

class Limits : public Timed {
protected:
    // An agent that can reload its sessions and refuses its first turn at the limit, which
    // resets at `reset` (seconds since the epoch).
    void limited_agent(std::int64_t reset) {
        agent(json::to_text(json::Value::object(
            {{"initialize", json::parse(R"({"agentCapabilities": {"loadSession": true}})")},
             {"turns", json::Value::array({json::Value::array({json::Value::object(
                           {{"error", json::Value::object({{"code", -32603},
                                                           {"message", "Claude AI usage limit reached|" +
                                                                           std::to_string(reset)}})}})})})}})));
    }
};

// "resets 5pm": the hour three hours after `hour` (0-23), on a 12-hour clock.
std::string resets_later(int hour) {
    const int h = (hour + 3) % 24;
    return "resets " + std::to_string(h % 12 == 0 ? 12 : h % 12) + (h < 12 ? "am" : "pm");
}

TEST_F(Limits, ARefusedTurnRecordsItsReset) {
    std::int64_t epoch = now_ms() / 1000 + 7200;
    struct Form {
        std::string message;
        json::Value data;
        std::optional<std::int64_t> expected;
    };
    // The daemon runs in the machine's zone, which the clock form without a zone follows; the
    // test reads that form as the daemon does. The clock times are hours away, so the test's
    // reading and the daemon's fall on the same side of them (a fixed "3pm" read a second before
    // 3pm meant today to the test and tomorrow to the daemon). Tokyo keeps no summer time.
    const std::time_t t = now_ms() / 1000;
    std::tm local{}, utc{};
    localtime_r(&t, &local);
    gmtime_r(&t, &utc);
    const std::string here = resets_later(local.tm_hour);
    const std::string tokyo = resets_later((utc.tm_hour + 9) % 24) + " (Asia/Tokyo)";
    std::vector<Form> forms{
        {"Claude AI usage limit reached|" + std::to_string(epoch), json::Value(), epoch * 1000},
        {"You've hit your limit · " + tokyo, json::Value(), lr::message_reset(tokyo, now_ms())},
        {"You've reached your limit · " + here, json::Value(), lr::message_reset(here, now_ms())},
        {"over quota · " + here, json::parse(R"({"errorKind":"rate_limit"})"), lr::message_reset(here, now_ms())},
        {"Something else went wrong · " + here, json::Value(), std::nullopt},
    };
    for (std::size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(forms[i].message);
        // An agent per form: each agent process plays its script from the first turn.
        json::Object error{{"code", -32603}, {"message", forms[i].message}};
        if (!forms[i].data.is_null())
            error.emplace_back("data", forms[i].data);
        json::Value refusal = json::Value::object({{"error", json::Value(std::move(error))}});
        json::Value script = json::Value::object(
            {{"turns", json::Value::array({json::Value::array({std::move(refusal)})})}});
        std::string id = "limited" + std::to_string(i);
        agent(json::to_text(script), id);
        auto chat = create(id);
        prompt(chat.id, "please work");
        std::size_t seen = 0;
        follow([&] {
            for (; seen < journals[chat.id].size(); ++seen)
                if (kind_of(journals[chat.id][seen].body) == "error")
                    return true;
            return false;
        });
        auto stored = [&] {
            for (const auto& c : list())
                if (c.id == chat.id)
                    return c;
            return chat;
        };
        ASSERT_TRUE(testing::eventually([&] { return stored().activity != dom::AgentActivity::Working; }));
        auto record = stored();
        if (!forms[i].expected) {
            EXPECT_FALSE(record.limitRetry);
            EXPECT_EQ(client.failure(Request::make<K::SessionSetLimitRetry>(req::SessionFlag{chat.id, true})),
                      record.title + " has no prompt waiting for the session limit to reset");
            continue;
        }
        ASSERT_TRUE(record.limitRetry);
        EXPECT_EQ(record.limitRetry->resetsAt, *forms[i].expected);
        EXPECT_FALSE(record.limitRetry->enabled);
        auto on = json::from_value<dom::AgentSession>(
            client.call(Request::make<K::SessionSetLimitRetry>(req::SessionFlag{chat.id, true})));
        EXPECT_TRUE(on.limitRetry->enabled);
        auto off = json::from_value<dom::AgentSession>(
            client.call(Request::make<K::SessionSetLimitRetry>(req::SessionFlag{chat.id, false})));
        EXPECT_FALSE(off.limitRetry->enabled);
        EXPECT_EQ(off.limitRetry->resetsAt, *forms[i].expected);
        // A later turn that ends normally forgets the waiting prompt.
        prompt(chat.id, "again");
        ASSERT_TRUE(testing::eventually([&] { return !stored().limitRetry; }));
    }
}

TEST_F(Limits, AnEnabledRetryResendsAfterTheResetAndTheTurnFinishes) {
    std::int64_t reset = now_ms() / 1000 + 2;
    auto script = json::Value::object(
        {{"turns", json::Value::array(
                       {json::Value::array({json::Value::object(
                            {{"error", json::Value::object({{"code", -32603},
                                                            {"message", "Claude AI usage limit reached|" +
                                                                            std::to_string(reset)}})}})}),
                        json::Value::array({json::Value::object({{"text", "picked up again"}})})})}});
    agent(json::to_text(script));
    auto chat = create("scripted");
    prompt(chat.id, "the waiting prompt");
    follow([&] { return first_of(chat.id, "error").has_value(); });
    auto stored = [&] {
        for (const auto& c : list())
            if (c.id == chat.id)
                return c;
        return chat;
    };
    ASSERT_TRUE(testing::eventually([&] { return stored().limitRetry.has_value(); }));
    EXPECT_EQ(stored().limitRetry->resetsAt, reset * 1000);
    client.call(Request::make<K::SessionSetLimitRetry>(req::SessionFlag{chat.id, true}));

    follow([&] { return turns_ended(chat.id) >= 1; });
    bool resent = false;
    for (const auto& item : journals[chat.id])
        if (auto* u = std::get_if<dom::journal::Update>(&item.body))
            if (auto* m = u->update.find("message"); m && m->is_string() &&
                                                     m->as_string() == "Resent after the session limit reset")
                resent = true;
    EXPECT_TRUE(resent);
    ASSERT_TRUE(testing::eventually([&] { return stored().activity == dom::AgentActivity::Idle; }));
    EXPECT_FALSE(stored().limitRetry);
    // The agent got the waiting prompt a second time.
    auto prompts = agents["scripted"]->events("session/prompt");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(json::to_text(prompts[1]).find("the waiting prompt"), std::string::npos);
}

// The agent is gone when the retry comes: the prompt is not lost but back in the draft.
TEST_F(Limits, AResendThatCannotBeSentPutsThePromptBackInTheDraft) {
    settings([](dom::HostSettings& s) { s.sleepAfterSecs = 1; });
    std::int64_t reset = now_ms() / 1000 + 8;
    limited_agent(reset);
    auto chat = create("scripted");
    prompt(chat.id, "the waiting prompt");
    ASSERT_TRUE(testing::eventually([&] { return stored(chat.id).limitRetry && stored(chat.id).sleeping; }));
    client.call(Request::make<K::ProviderReset>(req::ProviderRef{"scripted"}));
    client.call(Request::make<K::SessionSetLimitRetry>(req::SessionFlag{chat.id, true}));
    ASSERT_TRUE(testing::eventually([&] {
        auto c = stored(chat.id);
        return !c.limitRetry && c.draft && c.activity != dom::AgentActivity::Working;
    })) << host.process().err();
    auto c = stored(chat.id);
    EXPECT_EQ(c.draft->author, "mgd");
    EXPECT_NE(json::to_text(json::to_value(*c.draft)).find("the waiting prompt"), std::string::npos);
    EXPECT_NE(host.process().err().find("resending after the session limit failed"), std::string::npos);
}

// The retry fires while the chat's agent sleeps, and its next agent is still starting when the
// daemon is killed: the next daemon's agent runs the resend.
TEST_F(Limits, AResendHandedToAStartingAgentSurvivesARestart) {
    settings([](dom::HostSettings& s) { s.sleepAfterSecs = 1; });
    std::int64_t reset = now_ms() / 1000 + 4;
    limited_agent(reset);
    auto& a = *agents["scripted"];
    auto chat = create("scripted");
    prompt(chat.id, "the waiting prompt");
    ASSERT_TRUE(testing::eventually([&] { return stored(chat.id).limitRetry && stored(chat.id).sleeping; }, 30s));
    rescript(R"({"initialize": {"hang": true}})");
    client.call(Request::make<K::SessionSetLimitRetry>(req::SessionFlag{chat.id, true}));
    ASSERT_TRUE(testing::eventually([&] { return a.events("initialize").size() == 2; }, 60s)) << host.process().err();
    ASSERT_TRUE(testing::eventually([&] { return !stored(chat.id).limitRetry; }));

    rescript(R"({"initialize": {"agentCapabilities": {"loadSession": true}},
                 "turns": [[{"text": "picked up again"}]]})");
    host.restart(SIGKILL);
    Client again(host, host.token());
    ASSERT_TRUE(testing::eventually([&] {
        auto c = find(again, chat.id);
        return c && c->activity == dom::AgentActivity::Idle && has_text(journal(again, chat.id), "picked up again");
    }, 60s)) << host.process().err();
    auto prompts = a.events("session/prompt");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(json::to_text(prompts[1]).find("the waiting prompt"), std::string::npos);
    auto c = find(again, chat.id).value();
    EXPECT_FALSE(c.draft);
    EXPECT_FALSE(c.limitRetry);
    EXPECT_TRUE(workspaces_testing::host_store(host).all_texts(store::Table::UntakenTurns).empty());
}

} // namespace
} // namespace mgd::chats_testing
