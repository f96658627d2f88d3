// Chat creation, forks, moves, archive, deletion and drafts, on a real store.
#include "fixture.hpp"

#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "mg_proto/domain/layout.hpp"
#include "mgd/agents/fork.hpp"
#include "mgd/agents/resume/notice.hpp"

namespace mgd::manager_testing {
namespace {

namespace cmd = session::command;

// ---- creation ----

TEST_F(ManagerTest, CreateStoresAnnouncesAndStartsAFreshChat) {
    // Empties the subscription first, so the list compared further down holds only what the two
    // create calls sent.
    events();
    auto before = store::now();
    auto a = app->sessions.create(*app, std::nullopt, "scripted");
    auto b = app->sessions.create(*app, std::nullopt, "scripted");
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id.size(), 36u);
    EXPECT_EQ(a.title, "New chat");
    EXPECT_EQ(a.activity, dom::AgentActivity::Idle);
    EXPECT_FALSE(a.workspaceId);
    EXPECT_FALSE(a.accountId);
    // The clock may give the same value twice, so the new time may equal the one read before the
    // call.
    EXPECT_GE(a.createdAt, before);
    EXPECT_EQ(a.createdAt, a.lastActivityAt);
    EXPECT_EQ(stored(a.id), a);
    EXPECT_EQ(events(), (std::vector<std::string>{"sessionChanged", "sessionChanged"}));
    // create starts the chat's task at once, with no prompt or handle call, and the tasks are
    // recorded in the order of creation.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0]->chat_id, a.id);
    // Creating a chat writes only its record; its journal stays empty.
    EXPECT_TRUE(app->store.journal_after(a.id, 0).empty());
}

// Each case fails on one lookup: a workspace, an agent or an account that is not there, or the
// agent the fixture lists as disabled.
TEST_F(ManagerTest, CreationRefusalsLeaveNothingBehind) {
    struct Case {
        std::string name;
        std::function<void()> create;
        std::string message;
    } cases[] = {
        {"missing workspace", [&] { app->sessions.create(*app, std::string("w0"), "scripted"); },
         "no workspaces with id w0"},
        {"unknown agent", [&] { app->sessions.create(*app, std::nullopt, "nope"); }, "Unknown agent nope"},
        {"disabled agent", [&] { app->sessions.create(*app, std::nullopt, "off"); },
         "Switched off is disabled. Enable it in Providers settings."},
        {"missing account",
         [&] {
             // The account is looked up by id, and this store has no account rows, so the message
             // names the table and the id.
             app->sessions.create_on(*app, std::nullopt, "scripted",
                                     agents::AccountChoice{agents::AccountChoice::Kind::Account, "acc9"});
         },
         "no claude_accounts with id acc9"},
    };
    // failure_of gives "(no failure)" when nothing is thrown, so a creation that is accepted fails
    // the comparison too.
    for (const auto& c : cases)
        EXPECT_EQ(failure_of(c.create), c.message) << c.name;
    // Checked once after the loop: a row, a task or an event left by any of the four cases would
    // show here.
    EXPECT_TRUE(app->store.all_texts(Table::Sessions).empty());
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(events().empty());
}

TEST_F(ManagerTest, CreationVariantsSetTheirOwnFields) {
    put_workspace("w");
    // A row holding nothing but an id is enough for an account to be chosen.
    app->store.put_text(Table::ClaudeAccounts, "acc1", R"({"id":"acc1"})");
    auto on_account = app->sessions.create_on(*app, std::string("w"), "scripted",
                                              agents::AccountChoice{agents::AccountChoice::Kind::Account, "acc1"});
    EXPECT_EQ(on_account.accountId, "acc1");
    EXPECT_EQ(on_account.workspaceId, "w");
    auto none = app->sessions.create_on(*app, std::nullopt, "scripted", {agents::AccountChoice::Kind::None, {}});
    EXPECT_FALSE(none.accountId);

    auto orchestrator = app->sessions.create_orchestrator(*app, "w", "scripted", std::nullopt);
    EXPECT_TRUE(orchestrator.orchestrator);
    EXPECT_EQ(orchestrator.title, "New chat");
    EXPECT_EQ(app->sessions.create_orchestrator(*app, "w", "scripted", std::string("Inbox 2")).title, "Inbox 2");

    // One user line and one agent line, which become the two messages of the carried context.
    journal(on_account.id, said("hi"));
    journal(on_account.id, chunk("hello"));
    // The new chat takes its workspace and account from the source. The last argument decides
    // whether the conversation goes along: with false, as in the call further down, pendingFork
    // stays unset.
    auto carried = app->sessions.continue_in_new_chat(*app, on_account.id, "Next", true);
    EXPECT_EQ(carried.title, "Next");
    EXPECT_EQ(carried.workspaceId, "w");
    EXPECT_EQ(carried.accountId, "acc1");
    ASSERT_TRUE(carried.pendingFork);
    EXPECT_EQ(carried.pendingFork->messages.size(), 2u);
    EXPECT_FALSE(app->sessions.continue_in_new_chat(*app, on_account.id, "Empty", false).pendingFork);
    EXPECT_EQ(failure_of([&] { app->sessions.continue_in_new_chat(*app, "gone", "x", true); }),
              "no sessions with id gone");
}

// ---- fork context ----

TEST_F(ManagerTest, ForkContextKeepsPlainMessages) {
    // A journal line names an image only by id, while the context holds the whole attachment
    // record, so the row must exist when the context is built.
    auto image = put_attachment("img", "1234", 4);
    put_chat("c");
    journal("c", said("first"));                                                                  // 1
    journal("c", chunk("Hel"));                                                                   // 2
    journal("c", chunk("lo"));                                                                    // 3
    // A tool call adds no text of its own but ends the run of chunks: "Hel" and "lo" join without
    // a gap, and the next chunk starts after a blank line.
    journal("c", update(R"({"sessionUpdate":"tool_call","toolCallId":"t"})"));                    // 4
    journal("c", chunk("after the tool"));                                                        // 5
    // Text marked with _mgSubagent is left out, yet it separates the chunks around it just as a
    // tool call does.
    journal("c", update(R"({"sessionUpdate":"agent_message_chunk","_mgSubagent":"s","content":{"text":"sub"}})")); // 6
    journal("c", chunk("after the subagent"));                                                    // 7
    journal("c", dom::journal::TurnEnded{"end_turn"});                                            // 8
    journal("c", dom::journal::UserPrompt{{dom::prompt::Image{"img"}}});                          // 9
    journal("c", chunk("a picture"));                                                             // 10
    // This prompt holds a fork without messages, so it makes no user message and "a picture"
    // remains part of the last agent message.
    journal("c", dom::journal::UserPrompt{{dom::prompt::Fork{{"x", "X", {}}}}});                  // 11: adds nothing
    journal("c", update(R"({"sessionUpdate":"agent_message_chunk"})"));                           // 12: empty text

    auto ctx = agents::fork::context(*app, "c", "Title");
    EXPECT_EQ(ctx.sourceSessionId, "c");
    EXPECT_EQ(ctx.sourceTitle, "Title");
    using R = dom::ForkRole;
    // Twelve lines give four messages. The image prompt has empty text and one attachment. The
    // last message ends in a blank line although chunk 12 brings no text.
    std::vector<dom::ForkMessage> expected{
        {R::User, "first", {}},
        {R::Agent, "Hello\n\nafter the tool\n\nafter the subagent", {}},
        {R::User, "", {image}},
        {R::Agent, "a picture\n\n", {}},
    };
    EXPECT_EQ(ctx.messages, expected);

    // The last argument is the highest journal number to include. Up to 3 gives "first" and
    // "Hello", two messages; numbering starts at 1, so 0 gives none.
    EXPECT_EQ(agents::fork::context(*app, "c", "Title", 3).messages.size(), 2u);
    EXPECT_TRUE(agents::fork::context(*app, "c", "Title", 0).messages.empty());

    // With the row gone the whole context fails; the image is not silently dropped.
    app->store.remove(Table::Attachments, "img");
    EXPECT_EQ(failure_of([&] { agents::fork::context(*app, "c", "Title"); }), "no attachments with id img");
}

TEST_F(ManagerTest, ForkOfAForkKeepsTheEarlierContextFirst) {
    put_chat("c");
    // The earlier context sits inside the first prompt of this chat. Its two messages are laid
    // flat ahead of the prompt's own text, giving three in all, so a chain of forks keeps its
    // order.
    dom::ForkContext earlier{"a", "A", {{dom::ForkRole::User, "old question", {}}, {dom::ForkRole::Agent, "old answer", {}}}};
    journal("c", dom::journal::UserPrompt{{dom::prompt::Fork{earlier}, dom::prompt::Text{"new"}}});
    auto ctx = agents::fork::context(*app, "c", "C");
    ASSERT_EQ(ctx.messages.size(), 3u);
    EXPECT_EQ(ctx.messages[0].text, "old question");
    EXPECT_EQ(ctx.messages[2].text, "new");
}

TEST_F(ManagerTest, ForkCreatesAChatCarryingTheConversation) {
    put_workspace("w");
    put_chat_with("src", [](dom::AgentSession& c) {
        c.workspaceId = "w";
        c.title = "Fork: Plan";
    });
    journal("src", said("q"));
    journal("src", chunk("a"));
    auto forked = app->sessions.fork(*app, "src", 1);
    // The prefix is added even when the title already has it.
    EXPECT_EQ(forked.title, "Fork: Fork: Plan");
    EXPECT_EQ(forked.workspaceId, "w");
    ASSERT_TRUE(forked.pendingFork);
    EXPECT_EQ(forked.pendingFork->messages.size(), 1u);
    EXPECT_EQ(stored(forked.id), forked);
    EXPECT_EQ(stored("src").title, "Fork: Plan");
    // Only the fork gets a task; the source chat is read but not woken.
    EXPECT_EQ(started.size(), 1u);

    // This changes the stored record, so the result is read back from the store; the local copy
    // still holds its fork.
    app->sessions.clear_fork(*app, forked.id);
    EXPECT_FALSE(stored(forked.id).pendingFork);
    EXPECT_EQ(failure_of([&] { app->sessions.fork(*app, "gone"); }), "no sessions with id gone");
    EXPECT_EQ(failure_of([&] { app->sessions.clear_fork(*app, "gone"); }), "no sessions with id gone");
}

// ---- moves ----

TEST_F(ManagerTest, MoveRefusals) {
    auto ws = put_workspace("w", "topic");
    put_chat("in-ws", std::string("w"));
    // Neither this chat nor the next is set to Working: a single queued prompt or a single
    // background task is enough to count as busy.
    put_chat_with("queued", [](dom::AgentSession& c) {
        c.title = "Queued";
        c.queuedPrompts.push_back({"q1", {}});
    });
    put_chat_with("task", [](dom::AgentSession& c) {
        c.title = "Task";
        c.backgroundTasks.emplace_back();
    });
    put_chat("boss");
    // The workspace is stored a second time, now naming its orchestrator, since the last case
    // depends on that link.
    ws.orchestratorSessionId = "boss";
    app->store.put(Table::Workspaces, "w", ws);
    struct Case {
        std::string chat, workspace, message;
    } cases[] = {
        {"gone", "w", "no sessions with id gone"},
        {"boss", "w0", "no workspaces with id w0"},
        {"in-ws", "w", "New chat is already in a workspace"},
        {"queued", "w", "Queued is busy; stop it before moving it"},
        {"task", "w", "Task is busy; stop it before moving it"},
        {"boss", "w", "a chat cannot move into the workspace topic it orchestrates"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure_of([&] { app->sessions.move_to(*app, c.chat, c.workspace); }), c.message) << c.chat;
    // The refused move left the stored record as it was.
    EXPECT_FALSE(stored("boss").workspaceId);
}

TEST_F(ManagerTest, MoveCarriesTheConversationIntoTheWorkspace) {
    put_workspace("w", "topic");
    put_chat_with("c", [](dom::AgentSession& c) {
        c.acpSessionId = "acp-1";
        // A fork not yet sent must survive the move, so the new context has to hold "earlier" as
        // well as the journal's "mine".
        c.pendingFork = dom::ForkContext{"src", "Src", {{dom::ForkRole::User, "earlier", {}}}};
        dom::AgentAlarm a;
        a.id = "a";
        c.alarms = {a};
    });
    journal("c", said("mine"));
    // Starts the task, so that the move has a running agent to stop.
    app->sessions.handle(*app, "c");
    std::vector<std::pair<std::string, std::string>> moved_terminals;
    // The hook is set before the move, and the views it receives are copied into strings for the
    // check below.
    app->sessions.chat_hooks.moved = [&](app::App&, std::string_view chat, std::string_view ws) {
        moved_terminals.emplace_back(chat, ws);
    };

    auto moved = app->sessions.move_to(*app, "c", "w");
    EXPECT_EQ(moved.workspaceId, "w");
    // The agent's own session id is dropped and the conversation goes into pendingFork instead,
    // for the next prompt to deliver. The source becomes this chat, replacing "src", and the older
    // messages come first.
    EXPECT_FALSE(moved.acpSessionId);
    ASSERT_TRUE(moved.pendingFork);
    EXPECT_EQ(moved.pendingFork->sourceSessionId, "c");
    ASSERT_EQ(moved.pendingFork->messages.size(), 2u);
    EXPECT_EQ(moved.pendingFork->messages[0].text, "earlier");
    EXPECT_EQ(moved.pendingFork->messages[1].text, "mine");
    EXPECT_FALSE(moved.alarms[0].heldByAgent);
    EXPECT_EQ(stored("c"), moved);
    auto items = app->store.journal_after("c", 0);
    // The notice is the last journal line and is not among the two carried messages.
    EXPECT_EQ(items.back().body, agents::resume::notice("Moved to topic"));
    EXPECT_EQ(count_of<cmd::Stop>(started[0]->take()), 1u);
    EXPECT_FALSE(app->sessions.is_awake("c"));
    EXPECT_EQ(moved_terminals, (std::vector<std::pair<std::string, std::string>>{{"c", "w"}}));

    // Without a journal or a pending fork there is nothing to carry, so the field stays unset and
    // does not hold an empty context.
    put_chat("empty");
    EXPECT_FALSE(app->sessions.move_to(*app, "empty", "w").pendingFork);
}

// ---- archive, removal, deletion ----

TEST_F(ManagerTest, ArchiveCancelsOnlyARunningTurnAndClearsTheSelectedTab) {
    put_workspace("w");
    put_chat_with("busy", [](dom::AgentSession& c) {
        c.workspaceId = "w";
        c.activity = dom::AgentActivity::Working;
    });
    put_chat("idle", std::string("w"));
    // The selected tab names the busy chat: archiving the idle one must leave the layout alone,
    // archiving the busy one must clear it.
    app->store.put(Table::Layouts, "workspace:w",
                   dom::Layout{"workspace:w", mg_proto::json::Value(), std::string("session:busy")});
    events();

    app->sessions.archive(*app, "idle");
    // An idle chat has no turn to cancel, so archiving it does not start a task.
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(stored("idle").archived && stored("idle").retired);
    // events_named drops the events of other names as it reads, so the count further down covers
    // only the second archive.
    EXPECT_TRUE(events_named("layoutChanged").empty());

    app->sessions.archive(*app, "busy");
    // The busy record has no task yet, so one is started to receive the Cancel, which is the only
    // command it gets.
    ASSERT_EQ(started.size(), 1u);
    auto commands = started[0]->take();
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_EQ(count_of<cmd::Cancel>(commands), 1u);
    auto chat = stored("busy");
    EXPECT_TRUE(chat.archived && chat.turnStopped);
    EXPECT_EQ(events_named("layoutChanged").size(), 1u);
    EXPECT_FALSE(app->store.require<dom::Layout>(Table::Layouts, "workspace:w").selectedTab);
}

// Removal is a coroutine. run puts it on the pool's threads and blocks the test thread until it
// ends, failing the test after 60 seconds.
class DeleteTest : public ManagerTest {
protected:
    void run(boost::asio::awaitable<void> op) {
        auto f = boost::asio::co_spawn(pool, std::move(op), boost::asio::use_future);
        ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        // get rethrows what the coroutine threw, which lets failure_of read its message.
        f.get();
    }
};

TEST_F(DeleteTest, RemoveRefusesAChatThatIsNotArchived) {
    put_chat("c");
    journal("c", said("keep"));
    EXPECT_EQ(failure_of([&] { run(app->sessions.remove(*app, "c")); }),
              "only archived chats can be removed; archive the chat first");
    EXPECT_EQ(failure_of([&] { run(app->sessions.remove(*app, "gone")); }), "no sessions with id gone");
    // The refusal comes before anything is deleted: the journal line is still there.
    EXPECT_EQ(app->store.journal_after("c", 0).size(), 1u);
}

TEST_F(DeleteTest, DeleteWaitsForTheTaskThenLeavesNoRows) {
    // Nothing runs the fixture's io context, while the pool has threads of its own. It is set
    // before handle starts the task, because removal has to wait for that task to end.
    app->sessions.set_executor(pool.get_executor());
    put_chat_with("c", [](dom::AgentSession& c) { c.archived = true; });
    journal("c", said("hi"));
    app->sessions.set_commands(*app, "c", {{"x", "", std::nullopt}});
    // Gives the chat a row in each of these tables, so that finding none afterwards proves they
    // were deleted.
    for (Table t : {Table::LimitRetryPrompts, Table::QueuedReports, Table::Successors})
        app->store.put_text(t, "c", "{}");
    app->sessions.handle(*app, "c");
    std::vector<std::pair<std::string, bool>> forgotten;
    app->sessions.chat_hooks.forget = [&](app::App&, std::string_view id, bool free_chat) {
        forgotten.emplace_back(id, free_chat);
    };
    events();

    // The task journals one last line once it sees Stop, then ends.
    std::thread task([&] {
        // Plays the task on its own thread, because the removal blocks the test thread. It polls
        // every 5 ms until a Stop arrives.
        for (;;) {
            auto commands = last().take();
            if (count_of<cmd::Stop>(commands)) {
                // Written before the receiver closes, so the line lands while the removal still
                // waits. If rows were deleted before the task ended, this line would outlive them.
                app->append_journal("c", dom::journal::Error{"stopping"});
                last().receiver.close();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    run(app->sessions.remove(*app, "c"));
    task.join();

    for (Table t : {Table::Sessions, Table::SessionCommands, Table::LimitRetryPrompts, Table::QueuedReports,
                    Table::Successors})
        EXPECT_FALSE(app->store.get_text(t, "c")) << store::table_name(t);
    EXPECT_TRUE(app->store.journal_after("c", 0).empty());
    // A late write is refused and does not bring the journal back; the line after it checks that
    // nothing was stored.
    EXPECT_THROW(app->append_journal("c", dom::journal::Error{"late"}), store::NotFound);
    EXPECT_TRUE(app->store.journal_after("c", 0).empty());
    auto removed = events_named("sessionRemoved");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].find("sessionId")->as_string(), "c");
    // The forget hook runs exactly once, with its flag set to true.
    EXPECT_EQ(forgotten, (std::vector<std::pair<std::string, bool>>{{"c", true}}));
}

// Unlike remove, delete_chat accepts an id without a record and still sends sessionRemoved.
TEST_F(DeleteTest, DeletingAnUnknownChatIsAnnounced) {
    events();
    run(app->sessions.delete_chat(*app, "gone"));
    EXPECT_EQ(events(), std::vector<std::string>{"sessionRemoved"});
}

TEST_F(ManagerTest, DraftsAreSetAndCleared) {
    put_chat("c");
    dom::ChatDraft draft{"half a thought", {}, {}, "me"};
    app->sessions.set_draft(*app, "c", draft);
    EXPECT_EQ(stored("c").draft, draft);
    // An empty optional clears the draft; the same call with a value sets it.
    app->sessions.set_draft(*app, "c", std::nullopt);
    EXPECT_FALSE(stored("c").draft);
    EXPECT_EQ(failure_of([&] { app->sessions.set_draft(*app, "gone", draft); }), "no sessions with id gone");
}

} // namespace
} // namespace mgd::manager_testing
