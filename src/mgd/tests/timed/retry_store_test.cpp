// The waiting prompts of a usage-limit retry in the real store: kept with the chat's limitRetry
// in one transaction, appended turn after turn, and refused without a chat to keep them for.
#include <gtest/gtest.h>

#include "mgd/agents/limit_retry.hpp"
#include "mgd/app/app.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace dom = mg_proto::domain;
namespace lr = mgd::agents::limit_retry;
using mgd::store::Table;

// Each test gets an app opened on its own temporary data directory and calls the limit_retry
// functions on it directly, reading the stored rows back afterwards.
class RetryStore : public ::testing::Test {
protected:
    // The chat row goes straight into the Sessions table under c1, the id the tests pass on. Its
    // title matters too, since one refusal quotes it.
    RetryStore() {
        std::filesystem::create_directories(dir / "data");
        app = mgd::app::App::open_at(mgd::core::paths::Paths{dir / "data"}, mgd::core::RunArgs{});
        dom::AgentSession chat;
        chat.id = "c1";
        chat.agentId = "scripted";
        chat.title = "My chat";
        app->store.put(Table::Sessions, chat.id, chat);
    }
    // A missing row and a stored empty list both come back as an empty vector.
    std::vector<dom::PromptContent> waiting(const std::string& id) {
        auto doc = app->store.get_text(Table::LimitRetryPrompts, id);
        return doc ? mg_proto::json::from_text<std::vector<dom::PromptContent>>(*doc) : std::vector<dom::PromptContent>{};
    }
    dom::AgentSession chat() { return app->store.require<dom::AgentSession>(Table::Sessions, "c1"); }

    // Declared before app, so it is destroyed after the fixture has let go of the app.
    mgd::testing::TempDir dir;
    std::shared_ptr<mgd::app::App> app;
    // Read once per fixture, so the expected limitRetry holds exactly the value given to record.
    const std::int64_t later = mgd::store::now() + 3'600'000;
};

TEST_F(RetryStore, TwoRefusedTurnsWaitTogetherAndTheRetryStaysAsSwitched) {
    lr::record(*app, "c1", {dom::prompt::Text{"first"}}, later, false);
    EXPECT_EQ(chat().limitRetry, (dom::LimitRetry{later, false}));
    lr::set_enabled(*app, "c1", true);
    // This call passes false after the retry was switched on: the time moves to later + 1000, but
    // the switch stays true.
    lr::record(*app, "c1", {dom::prompt::Text{"second"}}, later + 1000, false);
    EXPECT_EQ(chat().limitRetry, (dom::LimitRetry{later + 1000, true}));
    auto kept = waiting("c1");
    // Fatal on a mismatch, because kept[1] is read next.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(std::get<dom::prompt::Text>(kept[1]).text, "second");
    lr::clear(*app, "c1");
    EXPECT_FALSE(chat().limitRetry);
    EXPECT_TRUE(waiting("c1").empty());
}

TEST_F(RetryStore, WithoutTheChatNothingIsKept) {
    EXPECT_THROW(lr::record(*app, "gone", {dom::prompt::Text{"lost?"}}, later, true), mgd::store::NotFound);
    // The throw alone would not show that no prompts row was left behind under the unknown id.
    EXPECT_FALSE(app->store.get_text(Table::LimitRetryPrompts, "gone"));
}

TEST_F(RetryStore, FiringWithNothingWaitingAndSwitchingWithoutARetryAreRefused) {
    try {
        lr::fire(*app, "c1");
        // This only records a failure and throws nothing, so the handler below sees just what fire
        // threw.
        ADD_FAILURE() << "fired";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "no limit_retry_prompts with id c1");
    }
    try {
        lr::set_enabled(*app, "c1", true);
        ADD_FAILURE() << "switched";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "My chat has no prompt waiting for the session limit to reset");
    }
}

} // namespace
