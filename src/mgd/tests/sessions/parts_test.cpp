// The parts of a chat's session that need no agent: turns, unsent prompts, closing running work,
// restart texts and the texts that stand for panel events and friend mentions.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "mgd/agents/interrupted.hpp"
#include "mgd/agents/resume/notice.hpp"
#include "mgd/agents/resume/texts.hpp"
#include "mgd/agents/session/context.hpp"
#include "mgd/app/app.hpp"
#include "mgd/friends/mentions.hpp"
#include "mgd/panels/events.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace json = mg_proto::json;
namespace dom = mg_proto::domain;
namespace session = mgd::agents::session;
using mgd::testing::TempDir;

// Drives the session's parts by direct calls, with no task spawned and no agent process. The
// constructor opens a host state on a temporary data folder and stores chat "c1". Tests then
// change that chat through `app` or a SessionContext and read the outcome back from the store with
// record() and journal(), so what they check is what was persisted.
class SessionHelpers : public ::testing::Test {
protected:
    SessionHelpers() {
        app = mgd::app::App::open_at(mgd::core::paths::Paths{dir / "data"}, mgd::core::RunArgs{});
        app->store.put(mgd::store::Table::Sessions, "c1", dom::new_session("c1", "scripted", std::nullopt, std::nullopt, 1));
    }
    dom::AgentSession record() { return app->store.require<dom::AgentSession>(mgd::store::Table::Sessions, "c1"); }
    std::vector<dom::JournalBody> journal() {
        std::vector<dom::JournalBody> out;
        // Reading after position 0 gives the whole journal in order, so tests can compare sizes
        // and index from the front.
        for (auto& item : app->store.journal_after("c1", 0))
            out.push_back(item.body);
        return out;
    }

    // Declared before `app`, so the folder exists when the constructor opens the store in it and
    // is removed after the fixture has let go of the host state.
    TempDir dir;
    std::shared_ptr<mgd::app::App> app;
    // Never run: it just lends its executor to the command queue, and the test takes the queued
    // commands out synchronously.
    boost::asio::io_context io;
};

// Gives the variant type itself, so that braced lists such as {text("one"),
// dom::prompt::Fork{fork}} build prompt contents directly.
dom::PromptContent text(std::string t) { return dom::prompt::Text{std::move(t)}; }

TEST_F(SessionHelpers, UnsentPromptsAreTheUserPromptsBehindTheFrontTurnThenTheChannels) {
    session::SessionContext context(app, "c1", false);
    dom::ForkContext fork{"c0", "Earlier", {}};
    // The front turn is the one the agent already has, so p0 must not come back as unsent although
    // a user wrote it.
    context.shared->turns.push_back(session::Turn::user("p0", {text("being worked on")}));
    context.shared->turns.push_back(session::Turn::user("p1", {text("one"), dom::prompt::Fork{fork}}));
    // An automatic turn has no user text to give back; it is dropped from the queue and not
    // returned.
    context.shared->turns.push_back(session::Turn::automatic({text("alarm")}, "Alarm"));
    // A prompt with empty text still counts as unsent. It must leave no blank paragraph in the
    // draft later.
    context.shared->turns.push_back(session::Turn::user("p2", {text("")}));
    auto [tx, rx] = mg_client::channels::make_queue<session::SessionCommand>(io.get_executor());
    tx.send(session::command::Prompt{"p3", {text("three")}});
    tx.send(session::command::Cancel{});
    tx.send(session::command::Prompt{"p4", {text("four")}});
    // Closes the channel to new commands but leaves the three queued ones readable. Without that
    // p3 and p4 would be lost with the task.
    rx.close_keeping();

    auto unsent = context.unsent_prompts(rx, "the agent exited");
    std::vector<std::string> ids;
    for (auto& p : unsent)
        ids.push_back(p.id);
    // Turns come first (p1, p2), then the channel's prompts (p3, p4), which is the order the user
    // sent them in. The Cancel between p3 and p4 is skipped.
    EXPECT_EQ(ids, (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
    // The call empties the turn queue, the front and automatic turns included, so its result has
    // to be kept: a second call could not give it again.
    EXPECT_TRUE(context.shared->turns.empty());
    EXPECT_FALSE(tx.send(session::command::Cancel{})) << "the channel stays closed";

    // A draft the user is already writing must survive the restore; the restored prompts go in
    // front of it.
    app->update_session("c1", [](dom::AgentSession& c) { c.draft = dom::ChatDraft{"earlier", {}, {}, "user"}; });
    context.restore_unsent(unsent);
    auto chat = record();
    ASSERT_TRUE(chat.draft);
    EXPECT_EQ(chat.draft->text, "one\n\nthree\n\nfour\n\nearlier") << "no empty paragraph";
    // The author changes from "user" to "mgd" because the host has rewritten the text.
    EXPECT_EQ(chat.draft->author, "mgd");
    // p1's fork cannot be expressed as draft text, so it returns to the chat as its pending fork.
    EXPECT_EQ(chat.pendingFork, fork);
}

TEST_F(SessionHelpers, RestoringAPromptWhoseAttachmentIsGoneFailsAndChangesNothing) {
    session::SessionContext context(app, "c1", false);
    // No attachment "gone" was ever stored, so turning the file block back into a draft attachment
    // fails at the lookup.
    EXPECT_THROW(context.restore_unsent({dom::QueuedPrompt{"p1", {text("see"), dom::prompt::File{"gone"}}}}),
                 mgd::store::NotFound);
    // The text "see" could have been restored by itself, but the restore is all or nothing: the
    // lookup fails before the draft is written.
    EXPECT_FALSE(record().draft);
}

TEST_F(SessionHelpers, TurnsAndWhatTheJournalShowsOfThem) {
    auto cron = session::Turn::deleting_cron("job-1");
    EXPECT_EQ(cron.label, "Cancelling cron job job-1");
    EXPECT_EQ(cron.cron, "job-1");
    EXPECT_EQ(cron.content, (session::Contents{text("Delete cron job job-1 with CronDelete, then end your turn without "
                                                     "other work.")}));
    // The journal shows the short label as a notice, while the instruction naming CronDelete is
    // content for the agent.
    EXPECT_EQ(cron.journal_body("c1"), mgd::agents::resume::notice("Cancelling cron job job-1"));
    EXPECT_TRUE(session::Turn::resent_after_limit({}).resent);
    // Equal texts still give different turns, since each resumed turn gets an id of its own.
    EXPECT_NE(session::Turn::resumed({"a"}).id, session::Turn::resumed({"a"}).id);

    // A moved chat's own conversation is not journaled again; another chat's fork is.
    dom::ForkContext own{"c1", "Mine", {}}, other{"c9", "Theirs", {}};
    // Seen from chat c1, the fork of c1 is left out of the journal body, and the fork of c9 and
    // the text stay in their order.
    auto user = session::Turn::user("p1", {dom::prompt::Fork{own}, dom::prompt::Fork{other}, text("go")});
    EXPECT_TRUE(user.is_user());
    EXPECT_EQ(user.journal_body("c1"),
              dom::JournalBody(dom::journal::UserPrompt{{dom::prompt::Fork{other}, text("go")}}));
}

TEST_F(SessionHelpers, EndRunningClosesWhatTheJournalLeftRunning) {
    auto update = [&](std::string_view u) { app->append_journal("c1", dom::journal::Update{json::parse(u)}); };
    // Still pending, so it has to be closed. The closing item repeats the "_mgSubagent" of this
    // first call.
    update(R"({"sessionUpdate":"tool_call","toolCallId":"b","status":"pending","_mgSubagent":"sub-1"})");
    // Carries no status, so "b" stays open, and its different "_mgSubagent" does not replace
    // "sub-1".
    update(R"({"sessionUpdate":"tool_call_update","toolCallId":"b","_mgSubagent":"other"})");
    // A call that never had a status counts as running too.
    update(R"({"sessionUpdate":"tool_call","toolCallId":"a"})");
    update(R"({"sessionUpdate":"tool_call","toolCallId":"done","status":"in_progress"})");
    // The last status decides: "done" was in progress and is now completed, so it gets no closing
    // item.
    update(R"({"sessionUpdate":"tool_call_update","toolCallId":"done","status":"completed"})");
    update(R"({"sessionUpdate":"subagent_spawned","subagentSessionId":"s2","state":{"state":"running"}})");
    // Names no subagent, so there is nothing to close for it.
    update(R"({"sessionUpdate":"subagent_update","state":{"state":"running"}})");
    update(R"({"sessionUpdate":"subagent_spawned","sessionId":"s1","state":{"state":"idle"}})");
    // The end of a turn does not close the work started in it; the open calls above are still
    // closed afterwards.
    app->append_journal("c1", dom::journal::TurnEnded{"end_turn"});
    auto before = journal().size();

    mgd::agents::interrupted::end_running(*app, "c1");
    auto bodies = journal();
    ASSERT_EQ(bodies.size(), before + 3);
    auto at = [&](std::size_t i) { return json::to_text(std::get<dom::journal::Update>(bodies[before + i]).update); };
    // Tool calls come before subagents and are ordered by id: "a" precedes "b" although "b" was
    // journaled first.
    EXPECT_EQ(at(0), R"({"sessionUpdate":"tool_call_update","toolCallId":"a","status":"failed"})");
    EXPECT_EQ(at(1), R"({"sessionUpdate":"tool_call_update","toolCallId":"b","status":"failed","_mgSubagent":"sub-1"})");
    // The spawn gave the id as "subagentSessionId", but the closing update writes it as
    // "sessionId".
    EXPECT_EQ(at(2), R"({"sessionUpdate":"subagent_update","sessionId":"s2","state":{"state":"idle","stopReason":"cancelled"}})");

    // With nothing left running, the call must append nothing: the one error item stays alone.
    app->store.delete_journal("c1");
    app->append_journal("c1", dom::journal::Error{"nothing ran"});
    mgd::agents::interrupted::end_running(*app, "c1");
    EXPECT_EQ(journal().size(), 1u);
}

TEST(ResumeTexts, AnswersToLostPrompts) {
    // Title and option name are numbers here, not strings. The text must cope: the title becomes
    // "" and the option is shown by its id, "y".
    auto permission = dom::journal::Permission{"p", json::parse(R"({"toolCall": {"title": 7},
        "options": [{"optionId": "y", "name": 3}]})")};
    EXPECT_EQ(mgd::agents::resume::answer_texts(permission, dom::answer::Permission{"y"}).at(0),
              "The mossy.gecko host restarted while you waited for permission for \"\", so the request was lost. The "
              "user chose: y.");
    auto question = dom::journal::Question{"q", json::parse(R"({"message": "Which?"})")};
    // Given as b, a but written as a, b in the text, so the wording does not depend on the order
    // of the form's values.
    auto texts = mgd::agents::resume::answer_texts(
        question, dom::answer::Question{dom::QuestionAction::Accept, {{"b", json::Value(1)}, {"a", json::Value("x")}}});
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "The mossy.gecko host restarted while you waited for the user's answer to \"Which?\", so the "
                         "question was lost. The user answered: {\"a\":\"x\",\"b\":1}",
                         mgd::agents::resume::restart_texts().at(1)}));
    EXPECT_EQ(mgd::agents::resume::answer_texts(question, dom::answer::Question{dom::QuestionAction::Decline, {}}).at(0),
              "The mossy.gecko host restarted while you waited for the user's answer to \"Which?\", so the question "
              "was lost. The user declined to answer.");
    // Caught by hand because the message is checked as well as the type.
    try {
        mgd::agents::resume::answer_texts(permission, dom::answer::Question{});
        ADD_FAILURE() << "a question answer fit a permission";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "the answer does not fit the prompt");
    }
}

TEST(PromptTexts, PanelEventsAndFriendMentions) {
    mg_proto::panel::PanelEvent event{"p1", "Deploy", "n1", "Go", mg_proto::panel::PanelAction::Pick,
                                      json::Value("prod"), 0};
    // A string value is written without JSON quotes: prod, not "prod".
    EXPECT_EQ(mgd::panels::event_text(event), R"([mossy.gecko panel "Deploy" (p1)] The user picked "Go" (n1): prod)");
    event.action = mg_proto::panel::PanelAction::Toggle;
    event.value = json::Value(true);
    EXPECT_EQ(mgd::panels::event_text(event), R"([mossy.gecko panel "Deploy" (p1)] The user toggled "Go" (n1): true)");
    event.action = mg_proto::panel::PanelAction::Press;
    // A press has no value, so the text ends after the node's id, with no colon.
    event.value = json::Value();
    EXPECT_EQ(mgd::panels::event_text(event), R"([mossy.gecko panel "Deploy" (p1)] The user pressed "Go" (n1))");

    // With no shared project the text leaves out the command to ask the friend's agent, as there
    // is no project to name in it.
    EXPECT_EQ(mgd::friends::mentions::text("ann", {}),
              "[mossy.gecko] @ann is the user's mossy.gecko friend, but none of their online hosts shares a project "
              "with the user.");
    std::vector<mg_proto::friends::FriendProject> projects{
        {"h1", "Studio", "pr1", "app", mg_proto::friends::AccessLevel::ReadWrite}};
    EXPECT_EQ(mgd::friends::mentions::text("ann", projects),
              "[mossy.gecko] @ann is the user's mossy.gecko friend. Projects @ann shares with the user:\n"
              "- `app` on Studio (read and write)\n"
              "Ask their agent with `mg friend ask ann --project <project> \"<message>\" --wait` (add `--friend-host "
              "<host>` when several hosts share a project name); it prints the reply. Continue that chat with "
              "`--chat <id>`.");
}

} // namespace
