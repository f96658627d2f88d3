// A prompt's way to the chat's task: the record's edits, what the Prompt command carries, titles,
// and what a failed send gives back.
#include "fixture.hpp"

#include "mgd/agents/resume/notice.hpp"

namespace mgd::manager_testing {
namespace {

namespace cmd = session::command;
using Contents = std::vector<dom::PromptContent>;

Contents text(std::string t) { return {dom::prompt::Text{std::move(t)}}; }

// Reads what reached the most recently started task, so at least one must have been started before
// prompts is called.
class PromptTest : public ManagerTest {
protected:
    // The contents of the Prompt commands the task received since the last call.
    std::vector<Contents> prompts() {
        std::vector<Contents> out;
        // take empties the receiver, so commands of other kinds are dropped here and cannot be
        // checked afterwards.
        for (auto& c : last().take())
            if (auto* p = std::get_if<cmd::Prompt>(&c)) {
                EXPECT_EQ(p->id.size(), 36u);
                out.push_back(p->content);
            }
        return out;
    }
};

TEST_F(PromptTest, APromptMarksTheChatWorkingAndTakesDraftAndFork) {
    dom::ForkContext fork{"src", "Src", {{dom::ForkRole::User, "earlier", {}}}};
    // The chat starts with all that a prompt should use up: an unread mark, a draft and a fork not
    // yet sent.
    put_chat_with("c", [&](dom::AgentSession& c) {
        c.unread = true;
        c.title = "Named";
        c.draft = dom::ChatDraft{"go", {}, {}, "me"};
        c.pendingFork = fork;
    });
    app->sessions.prompt(*app, "c", text("go"));
    auto chat = stored("c");
    EXPECT_EQ(chat.activity, dom::AgentActivity::Working);
    EXPECT_FALSE(chat.unread);
    EXPECT_FALSE(chat.draft);
    EXPECT_FALSE(chat.pendingFork);
    EXPECT_TRUE(chat.turnStartedAt);
    EXPECT_EQ(chat.title, "Named");
    auto sent = prompts();
    ASSERT_EQ(sent.size(), 1u);
    // The fork goes ahead of the text, so the agent gets the earlier conversation before the new
    // request.
    EXPECT_EQ(sent[0], (Contents{dom::prompt::Fork{fork}, dom::prompt::Text{"go"}}));

    // The first prompt used up the fork, so the second carries its text alone.
    app->sessions.prompt(*app, "c", text("again"));
    sent = prompts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], text("again"));
}

TEST_F(PromptTest, AChatWaitingForInputKeepsWaiting) {
    // A new prompt does not turn NeedsInput into Working, since the question to the user is still
    // open.
    put_chat_with("c", [](dom::AgentSession& c) { c.activity = dom::AgentActivity::NeedsInput; });
    app->sessions.prompt(*app, "c", text("meanwhile"));
    EXPECT_EQ(stored("c").activity, dom::AgentActivity::NeedsInput);
}

TEST_F(PromptTest, ANewChatIsTitledByItsFirstTextLine) {
    struct Case {
        std::string name;
        Contents content;
        std::string title;
    } cases[] = {
        {"first line", text("Fix the build\r\nthen the tests"), "Fix the build"},
        {"sixty scalar values",
         text(std::string(58, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9"), std::string(58, 'a') + "\xC3\xA9\xC3\xA9"},
        {"blank first text", {dom::prompt::Text{"  \n"}, dom::prompt::Text{"later"}}, "New chat"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case needs a chat of its own, because a title once set is kept, as the "Kept" chat
        // below shows.
        std::string id = "c" + std::to_string(n++);
        put_chat(id);
        app->sessions.prompt(*app, id, c.content);
        EXPECT_EQ(stored(id).title, c.title) << c.name;
    }
    put_chat_with("named", [](dom::AgentSession& c) { c.title = "Kept"; });
    app->sessions.prompt(*app, "named", text("other"));
    EXPECT_EQ(stored("named").title, "Kept");
}

TEST_F(PromptTest, PanelEventsAndTheRolloverNoteGoAheadOfTheText) {
    put_chat("c");
    auto successor = dom::new_session("s2", "scripted", std::nullopt, std::nullopt, 1);
    successor.title = "Next";
    dom::prompt::PanelEvent event{};
    event.event.panelId = "p1";
    // The hooks supply a successor chat and one panel event. The prompt then has three parts: the
    // event, the rollover note and the user's text.
    app->sessions.chat_hooks.current_successor = [&](app::App&, std::string_view) { return successor; };
    app->sessions.chat_hooks.take_panel_events = [&](app::App&, std::string_view) { return Contents{event}; };
    app->sessions.prompt(*app, "c", text("hi"));
    auto sent = prompts();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 3u);
    EXPECT_EQ(sent[0][0], dom::PromptContent(event));
    const auto& note = std::get<dom::prompt::Text>(sent[0][1]).text;
    // rfind with position 0 matches only at the start, so this checks how the note begins; the
    // next check looks for the command that names the successor's id.
    EXPECT_EQ(note.rfind("[mossy.gecko: this chat rolled over. Chat \"Next\" (s2) now orchestrates", 0), 0u) << note;
    EXPECT_NE(note.find("`mg chat send s2 \"…\"`.]"), std::string::npos) << note;
    EXPECT_EQ(sent[0][2], dom::PromptContent(dom::prompt::Text{"hi"}));
    auto items = app->store.journal_after("c", 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].body, agents::resume::notice("Next now orchestrates this workspace's work"));
}

TEST_F(PromptTest, AnAttachmentStillUploadingStopsThePromptUnchanged) {
    put_attachment("done", "1234", 4);
    // Two bytes are on disk while the record says four, which is what marks an upload as
    // unfinished.
    put_attachment("half", "12", 4);
    put_chat_with("c", [](dom::AgentSession& c) { c.draft = dom::ChatDraft{"x", {}, {}, "me"}; });
    events();
    try {
        // One unfinished file refuses the whole prompt, although the image before it is complete.
        app->sessions.prompt(*app, "c", {dom::prompt::Image{"done"}, dom::prompt::File{"half"}});
        ADD_FAILURE() << "sent";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "half.png is still uploading");
    }
    EXPECT_THROW(app->sessions.prompt(*app, "c", {dom::prompt::Image{"gone"}}), store::NotFound);
    // Attachments are checked before the record is touched: no event, the draft still there, no
    // task started.
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(stored("c").draft);
    EXPECT_TRUE(started.empty());
}

// A prompt that cannot reach an agent must not leave the chat "working" with no task.
TEST_F(PromptTest, AFailedSendSettlesTheChatAndGivesTheTextBack) {
    auto image = put_attachment("img", "1234", 4);
    dom::ForkContext fork{"src", "Src", {}};
    put_chat_with("c", [&](dom::AgentSession& c) {
        // No provider has this id, so the failure comes when the agent is to be started.
        c.agentId = "mystery";
        c.title = "Named";
        c.draft = dom::ChatDraft{"please", {}, {}, "me"};
        c.pendingFork = fork;
    });
    try {
        app->sessions.prompt(*app, "c", {dom::prompt::Text{"please"}, dom::prompt::Image{"img"}});
        ADD_FAILURE() << "sent";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Unknown agent mystery");
    }
    auto chat = stored("c");
    // The chat does not stay Working, as no task exists that could end the turn.
    EXPECT_EQ(chat.activity, dom::AgentActivity::Idle);
    ASSERT_TRUE(chat.draft);
    EXPECT_EQ(chat.draft->text, "please");
    // The draft is rebuilt from the prompt's contents: the text, and the image id turned back into
    // its attachment record. The author is now "mgd" where it was "me", so this is a new draft and
    // not the old one left in place.
    EXPECT_EQ(chat.draft->attachments, std::vector<dom::Attachment>{image});
    EXPECT_EQ(chat.draft->author, "mgd");
    // The fork is put back too, so a later prompt can still carry it.
    EXPECT_EQ(chat.pendingFork, fork);
    EXPECT_TRUE(started.empty());
}

} // namespace
} // namespace mgd::manager_testing
