#include <gtest/gtest.h>

#include "mgd/tests/updates/session/fixture.hpp"

namespace {

using mgd::testing::ChatUpdates;
using mgd::testing::update_body;
namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
using A = dom::AgentActivity;

TEST_F(ChatUpdates, UpdatesWhileLoadingLeaveNoTrace) {
    cx->shared->loading = true;
    own(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"old"}})");
    own(R"({"sessionUpdate":"usage_update","used":5,"size":10})");
    own(R"({"sessionUpdate":"state_update","state":"running"})");
    own(R"({"sessionUpdate":"current_mode_update","currentModeId":"plan"})");
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(chat(), dom::new_session(chat_id, "scripted", std::nullopt, std::nullopt, 1000));
    EXPECT_FALSE(cx->shared->busy);
}

// Own or foreign, and what each kind journals.
TEST_F(ChatUpdates, OwnAndForeignUpdatesAreJournaledWithTheirMarker) {
    const std::string chunk = R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"hi"}})";
    // Before "session/new" answered, every session id is the chat's own.
    notify(R"({"sessionId":"whatever","update":)" + chunk + "}");
    know_session();
    own(chunk);
    notify(R"({"sessionId":"sub-1","update":)" + chunk + "}");
    notify(R"({"sessionId":7,"update":{"sessionUpdate":"plan","_mgSubagent":"forged","entries":[]}})");
    notify(R"({"sessionId":"sub-2"})");
    notify(R"({"update":"text"})");
    notify(R"({"sessionId":"acp-1","update":{"text":"no kind"}})");
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             update_body(chunk),
                             update_body(chunk),
                             update_body(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"hi"},"_mgSubagent":"sub-1"})"),
                             update_body(R"({"sessionUpdate":"plan","_mgSubagent":7,"entries":[]})"),
                             update_body(R"({"_mgSubagent":"sub-2"})"),
                             update_body(R"("text")"),
                             update_body(R"({"text":"no kind"})"),
                         }));
    auto names = event_names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "journalAppended"), 7);
    EXPECT_EQ(std::count(names.begin(), names.end(), "sessionChanged"), 0);
}

TEST_F(ChatUpdates, ToolOutputIsNotJournaled) {
    own(R"({"sessionUpdate":"tool_call_update","toolCallId":"t1","status":"completed","rawOutput":{"big":1},
            "_meta":{"claudeCode":{"toolName":"Bash","toolResponse":{"stdout":"x"},"other":1},"keep":true}})");
    own(R"({"sessionUpdate":"tool_call","toolCallId":"t2","rawOutput":"x","_meta":{"claudeCode":"not an object"}})");
    EXPECT_EQ(journal(), (std::vector<std::string>{
                             update_body(R"({"sessionUpdate":"tool_call_update","toolCallId":"t1","status":"completed",)"
                                         R"("_meta":{"claudeCode":{"toolName":"Bash","other":1},"keep":true}})"),
                             update_body(R"({"sessionUpdate":"tool_call","toolCallId":"t2","_meta":{"claudeCode":"not an object"}})"),
                         }));
}

TEST_F(ChatUpdates, UsageKeepsTheCostUntilANewOneAndTakesTheModelOfEachReport) {
    own(R"({"sessionUpdate":"usage_update","used":1200,"size":200000,"cost":{"amount":0.25,"currency":"USD"},
            "_meta":{"_claude/model":"opus"}})");
    ASSERT_TRUE(chat().usage);
    EXPECT_EQ(json::to_text(*chat().usage), R"({"used":1200,"size":200000,"costUsd":0.25,"model":"opus"})");
    own(R"({"sessionUpdate":"usage_update","used":1500,"size":200000})");
    EXPECT_EQ(json::to_text(*chat().usage), R"({"used":1500,"size":200000,"costUsd":0.25,"model":null})");
    own(R"({"sessionUpdate":"usage_update","used":1600,"size":200000,"cost":{"amount":2}})");
    EXPECT_EQ(json::to_text(*chat().usage), R"({"used":1600,"size":200000,"costUsd":2.0,"model":null})");
    // A subagent's usage is not the chat's.
    know_session();
    notify(R"({"sessionId":"sub","update":{"sessionUpdate":"usage_update","used":9,"size":9}})");
    EXPECT_EQ(chat().usage->used, 1600u);
    EXPECT_TRUE(journal().empty());
}

TEST_F(ChatUpdates, AgentStateOutsideTurnsMakesTheChatWorkAndEndsWithATurnEnd) {
    // Idle with no stretch open only clears busy.
    cx->shared->busy = true;
    own(R"({"sessionUpdate":"state_update","state":"idle"})");
    EXPECT_FALSE(cx->shared->busy);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(events().empty());

    own(R"({"sessionUpdate":"state_update","state":"running"})");
    EXPECT_TRUE(cx->shared->busy);
    EXPECT_TRUE(cx->shared->off_turn);
    EXPECT_EQ(chat().activity, A::Working);
    EXPECT_EQ(event_names(), std::vector<std::string>{"sessionChanged"});
    // Only the first report opens the stretch.
    own(R"({"sessionUpdate":"state_update"})");
    EXPECT_TRUE(events().empty());

    own(R"({"sessionUpdate":"state_update","state":"idle","stopReason":"max_tokens"})");
    EXPECT_FALSE(cx->shared->busy);
    EXPECT_FALSE(cx->shared->off_turn);
    own(R"({"sessionUpdate":"state_update","state":"idle","stopReason":"again"})");
    own(R"({"sessionUpdate":"state_update","state":"busy"})");
    own(R"({"sessionUpdate":"state_update","state":"idle","stopReason":{"not":"text"}})");
    EXPECT_EQ(journal(), (std::vector<std::string>{R"({"kind":"turnEnded","stopReason":"max_tokens"})",
                                                   R"({"kind":"turnEnded","stopReason":"end_turn"})"}));
}

TEST_F(ChatUpdates, AgentStateDuringATurnLeavesTheActivityToTheTurn) {
    {
        std::lock_guard lock(cx->shared->turns_mutex);
        cx->shared->turns.push_back(mgd::agents::session::Turn{});
    }
    own(R"({"sessionUpdate":"state_update","state":"running"})");
    EXPECT_TRUE(cx->shared->busy);
    EXPECT_FALSE(cx->shared->off_turn);
    EXPECT_EQ(chat().activity, A::Idle);
    // A subagent's state is not the chat's.
    know_session();
    {
        std::lock_guard lock(cx->shared->turns_mutex);
        cx->shared->turns.clear();
    }
    notify(R"({"sessionId":"sub","update":{"sessionUpdate":"state_update","state":"idle"}})");
    EXPECT_TRUE(cx->shared->busy);
    EXPECT_TRUE(journal().empty());
}

TEST_F(ChatUpdates, ConfigOptionUpdatesReplaceTheOptionsAndKeepOurModelOption) {
    edit([](dom::AgentSession& s) {
        s.configOptions = {{"effort", "Effort", std::nullopt, "low", {}},
                           {"_acpModel", "Model", "model", "opus", {{"opus", "Opus", std::nullopt}}}};
    });
    own(R"({"sessionUpdate":"config_option_update","configOptions":[
            {"id":"effort","name":"Effort","currentValue":"high","options":[{"group":"g","name":"G","options":[{"value":"high","name":"High"}]}]},
            {"id":"broken"}]})");
    auto options = chat().configOptions;
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].currentValue, "high");
    ASSERT_EQ(options[0].options.size(), 1u);
    EXPECT_EQ(options[0].options[0].value, "high");
    EXPECT_EQ(options[1].id, "_acpModel");
    EXPECT_EQ(options[1].currentValue, "opus");

    // Without a list only what replacing keeps stays.
    own(R"({"sessionUpdate":"config_option_update"})");
    options = chat().configOptions;
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].id, "_acpModel");

    // The agent's own model option replaces ours.
    own(R"({"sessionUpdate":"config_option_update","configOptions":[{"id":"model","name":"Model","category":"model","currentValue":"a"}]})");
    options = chat().configOptions;
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].id, "model");

    // A subagent's options are not the chat's.
    know_session();
    notify(R"({"sessionId":"sub","update":{"sessionUpdate":"config_option_update","configOptions":[]}})");
    EXPECT_EQ(chat().configOptions.size(), 1u);
    EXPECT_TRUE(journal().empty());
}

TEST_F(ChatUpdates, ModeUpdatesOfTheChatAndOfItsSubagentsAreJournaled) {
    know_session();
    own(R"({"sessionUpdate":"current_mode_update","currentModeId":"plan"})");
    EXPECT_EQ(chat().modeId, "plan");
    notify(R"({"sessionId":"sub","update":{"sessionUpdate":"current_mode_update","currentModeId":"code"}})");
    EXPECT_EQ(chat().modeId, "code");
    own(R"({"sessionUpdate":"current_mode_update","currentModeId":3})");
    EXPECT_EQ(chat().modeId, std::nullopt);
    EXPECT_EQ(journal().size(), 3u);
}

TEST_F(ChatUpdates, SlashCommandsAreStoredAndAnnounced) {
    own(R"({"sessionUpdate":"available_commands_update","availableCommands":[
            {"name":"review","description":"Review the diff","input":{"hint":"what"}},{"name":5}]})");
    auto stored = app->store.get_text(mgd::store::Table::SessionCommands, chat_id);
    ASSERT_TRUE(stored);
    EXPECT_NE(stored->find("review"), std::string::npos);
    auto names = event_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "sessionCommandsChanged"), names.end());
    EXPECT_TRUE(journal().empty());
}

TEST_F(ChatUpdates, AFailingStepStopsNothingElse) {
    // A chat document that does not read: every record edit fails, the journal still takes the update.
    app->store.put_text(mgd::store::Table::Sessions, chat_id, R"({"id":"c1"})");
    own(R"({"sessionUpdate":"current_mode_update","currentModeId":"plan"})");
    own(R"({"sessionUpdate":"subagent_spawned","sessionId":"s","description":"d"})");
    EXPECT_EQ(journal().size(), 2u);
    // Bad inline media: journaled as it stands.
    own(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"image","data":"not base64!"}})");
    EXPECT_EQ(journal().back(), update_body(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"image","data":"not base64!"}})"));
}

TEST_F(ChatUpdates, InlineImagesAreJournaledAsAttachments) {
    own(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"image","mimeType":"image/jpeg","data":"aGVsbG8="}})");
    app->journal_writer.flush();
    auto item = app->store.journal_after(chat_id, 0).at(0);
    auto& update = std::get<dom::journal::Update>(item.body).update;
    const json::Value* content = update.find("content");
    ASSERT_TRUE(content);
    EXPECT_EQ(content->find("data")->as_string(), "");
    auto attachment = app->store.require<dom::Attachment>(mgd::store::Table::Attachments,
                                                          content->find("attachmentId")->as_string());
    EXPECT_EQ(attachment.mimeType, "image/jpeg");
    EXPECT_EQ(attachment.size, 5u);
}

// The reset moment of a rejection; own and subagent reports alike.
TEST_F(ChatUpdates, RateLimitReportsSetTheResetMoment) {
    struct Case {
        const char* limit;
        std::optional<std::int64_t> resets_at;
    };
    const Case cases[] = {
        {R"({"status":"rejected","resetsAt":1700000000})", 1700000000000},
        {R"({"status":"allowed","resetsAt":1700000000})", std::nullopt},
        {R"({"status":"rejected","resetsAt":1700000000.5})", std::nullopt},
        {R"({"status":"rejected"})", std::nullopt},
        {R"({"status":"rejected","resetsAt":"1700000000"})", std::nullopt},
        {R"({"status":"rejected","resetsAt":18446744073709551615})", std::nullopt},
        {R"({"status":"rejected","resetsAt":-5})", -5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        {
            std::lock_guard lock(cx->shared->limit_resets_at_mutex);
            cx->shared->limit_resets_at = 42;
        }
        own(std::string(R"({"sessionUpdate":"agent_message_chunk","_meta":{"_claude/rateLimit":)") + c.limit + "}}");
        std::lock_guard lock(cx->shared->limit_resets_at_mutex);
        EXPECT_EQ(cx->shared->limit_resets_at, c.resets_at);
    }
    EXPECT_EQ(journal().size(), std::size(cases));
}

TEST_F(ChatUpdates, AReportOfAChatOnTheMainLoginChangesTheHostsLimits) {
    // A subagent's report counts too.
    know_session();
    notify(R"({"sessionId":"sub","update":{"sessionUpdate":"usage_update","_meta":{"_claude/rateLimit":
              {"status":"allowed_warning","rateLimitType":"five_hour","utilization":0.9,"resetsAt":1700000000}}}})");
    auto evs = events();
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0].first, "rateLimitsChanged");
    EXPECT_EQ(evs[0].second,
              R"({"status":"allowed_warning","windows":[{"kind":"five_hour","utilization":0.9,"resetsAt":1700000000000}]})");
    EXPECT_EQ(app->sessions.rate_limits(), json::from_text<dom::RateLimits>(evs[0].second));
}

TEST_F(ChatUpdates, RateLimitsOfAChatOnAnAddedAccountStayOffTheHostsLimits) {
    edit([](dom::AgentSession& s) { s.accountId = "acc-1"; });
    own(R"({"sessionUpdate":"agent_message_chunk","_meta":{"_claude/rateLimit":{"status":"rejected","resetsAt":100}}})");
    // The account's own limits change instead.
    EXPECT_EQ(event_names(), (std::vector<std::string>{"claudeAccountsChanged", "journalAppended"}));
    std::lock_guard lock(cx->shared->limit_resets_at_mutex);
    EXPECT_EQ(cx->shared->limit_resets_at, 100000);
}

} // namespace
