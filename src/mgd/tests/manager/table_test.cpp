// The session table: tasks started on demand, commands delivered, stale handles replaced, and the
// small queries.
#include "fixture.hpp"

#include "mgd/agents/resume/notice.hpp"
#include "mgd/agents/session/untaken.hpp"

namespace mgd::manager_testing {
namespace {

namespace cmd = session::command;

// Both commands wait in the one task's channel until take() empties it, so a single take() returns
// them in the order they were sent.
TEST_F(ManagerTest, SendStartsOneTaskAndReusesIt) {
    put_chat("c1");
    app->sessions.send(*app, "c1", cmd::SetMode{"plan"});
    app->sessions.send(*app, "c1", cmd::Cancel{});
    // The second send has to find the first task's channel still open. A count of 2 would mean the
    // commands were split between two tasks of one chat.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(last().chat_id, "c1");
    auto commands = last().take();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(std::get<cmd::SetMode>(commands[0]).mode_id, "plan");
    EXPECT_TRUE(std::holds_alternative<cmd::Cancel>(commands[1]));
    EXPECT_TRUE(app->sessions.is_awake("c1"));
    EXPECT_EQ(app->sessions.awake(), std::set<std::string>{"c1"});
}

// A task that ends before it takes its first command (its agent cannot launch) journals why;
// starting a second one would only fail, and journal it, once more.
TEST_F(ManagerTest, ATaskThatEndsBeforeItsFirstCommandIsNotStartedTwice) {
    put_chat("c1");
    // The recording spawner is copied out first because the lambda below replaces the member.
    // Calling app->sessions.spawner from inside the lambda would call the lambda itself again.
    auto spawn = app->sessions.spawner;
    app->sessions.spawner = [spawn](boost::asio::any_io_executor executor, session::SessionContext context,
                                    dom::AgentSession record, agents::registry::AgentSpec spec, fs::path cwd,
                                    session::CommandReceiver receiver) {
        // The receiver is closed before the recording spawner stores it, so the task counts as
        // ended by the time send() looks at it again. What was already queued stays readable,
        // which the take() further down relies on.
        receiver.close_keeping();
        spawn(std::move(executor), std::move(context), std::move(record), std::move(spec), std::move(cwd),
              std::move(receiver));
    };
    // The command is in the task's channel before the task runs: a task that ends at once still
    // has it (its failed start gives a prompt back), and no second task is started for it.
    app->sessions.send(*app, "c1", cmd::Prompt{"p1", {}});
    EXPECT_EQ(started_count(), 1u);
    EXPECT_FALSE(app->sessions.is_awake("c1"));
    auto kept = last().take();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<cmd::Prompt>(kept.at(0)));

    // The next command starts the chat again.
    app->sessions.spawner = spawn;
    // The chat is not awake, so this send opens a new channel. The cancel is first in it, so the
    // old prompt was not put ahead of it.
    app->sessions.send(*app, "c1", cmd::Cancel{});
    EXPECT_EQ(started_count(), 2u);
    EXPECT_TRUE(std::holds_alternative<cmd::Cancel>(last().take().at(0)));
}

TEST_F(ManagerTest, UnknownChatsAndAgentsStartNothing) {
    // EXPECT_THROW checks only the exception's type. The inner try checks the text and throws
    // again, because without the rethrow the macro would see no exception and fail.
    EXPECT_THROW(
        {
            try {
                app->sessions.send(*app, "nope", cmd::Cancel{});
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "no sessions with id nope");
                throw;
            }
        },
        store::NotFound);
    // Each record points at something that does not exist: c1 names an unknown agent, c2 an
    // unknown workspace. Both chats are stored, so the lookup of the chat succeeds and the start
    // fails later, with a different message for each.
    put_chat("c1", std::nullopt, "mystery");
    put_chat("c2", std::string("gone"));
    struct Case {
        std::string chat, message;
    } cases[] = {{"c1", "Unknown agent mystery"}, {"c2", "no workspaces with id gone"}};
    for (const auto& c : cases) {
        try {
            app->sessions.handle(*app, c.chat);
            // Reached only when handle() returns normally. ADD_FAILURE does not end the test, so
            // the second case still runs after a failure in the first.
            ADD_FAILURE() << c.chat << " started";
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
    // A failed start must leave nothing behind, neither a spawned task nor an entry that makes the
    // chat look awake.
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(app->sessions.awake().empty());
}

// A task that ended between the lookup and the send must not swallow the command.
TEST_F(ManagerTest, AClosedChannelGetsANewTaskAndTheCommand) {
    put_chat("c1");
    // handle() starts a task without sending it anything, so the channel closed below is empty and
    // the one command found later can only come from the send.
    app->sessions.handle(*app, "c1");
    ASSERT_EQ(started.size(), 1u);
    // The table is not told about this close. is_awake() and awake() have to learn it from the
    // channel, and send() has to replace the handle.
    started[0]->receiver.close();
    EXPECT_FALSE(app->sessions.is_awake("c1"));
    EXPECT_TRUE(app->sessions.awake().empty());

    app->sessions.send(*app, "c1", cmd::SetMode{"code"});
    ASSERT_EQ(started.size(), 2u);
    auto commands = started[1]->take();
    // Exactly one command: it was neither lost with the closed channel nor delivered twice by the
    // second attempt.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(std::get<cmd::SetMode>(commands[0]).mode_id, "code");
    EXPECT_TRUE(app->sessions.is_awake("c1"));
}

// The prompt is in the task's channel before the task runs; a task that ends at once without
// taking it leaves it kept as untaken (given back at the next start), and starts no second task.
TEST_F(ManagerTest, ATaskThatEndsAtOnceLeavesItsPromptKept) {
    put_chat("c1");
    std::size_t starts = 0;
    // The receiver is a by-value parameter nobody stores, so it is destroyed as the spawner's call
    // ends, with the prompt never taken. The counter replaces started, which this spawner does not
    // fill.
    app->sessions.spawner = [&starts](auto, auto, auto, auto, auto, session::CommandReceiver) { ++starts; };
    app->sessions.send(*app, "c1", cmd::Prompt{"p1", {}});
    EXPECT_EQ(starts, 1u);
    // The kept turn is stored under the prompt's id, p1, and not under the chat's id.
    EXPECT_TRUE(app->store.get_text(Table::UntakenTurns, "p1"));
}

TEST_F(ManagerTest, TheTaskGetsItsFolderSpecAndFlags) {
    auto ws = put_workspace("w");
    put_chat("free");
    put_chat("in-ws", std::string("w"));
    put_chat_with("account", [](dom::AgentSession& c) { c.accountId = "acc1"; });
    put_chat_with("friend", [](dom::AgentSession& c) {
        c.friend_ = mg_proto::friends::FriendOrigin{"bob", mg_proto::friends::AccessLevel::Read, {}};
    });
    // The order of this list fixes the indexes used below: started[0] is "free", [1] "in-ws", [2]
    // "account" and [3] "friend".
    for (auto id : {"free", "in-ws", "account", "friend"})
        app->sessions.handle(*app, id);
    ASSERT_EQ(started.size(), 4u);
    // A chat without a workspace runs in the home folder, while one with a workspace runs in that
    // workspace's worktree.
    EXPECT_EQ(started[0]->cwd, dir / "home");
    EXPECT_EQ(started[1]->cwd, ws.worktreePath);
    EXPECT_EQ(started[0]->spec.command, "/bin/true");
    EXPECT_EQ(started[0]->spec.env.at("CLAUDE_CONFIG_DIR"), "/spec");
    // The chat's account overrides what the launch spec had.
    EXPECT_EQ(started[2]->spec.env.at("CLAUDE_CONFIG_DIR"), (dir / "data/claude-accounts/acc1").string());
    // The account's folder has to exist by the time the task has been started, since the agent is
    // pointed at it through its environment.
    EXPECT_TRUE(fs::is_directory(dir / "data/claude-accounts/acc1"));
    EXPECT_FALSE(started[0]->read_only);
    // Read-only follows from the friend origin's access level, Read here. The plain chat above has
    // no such origin and keeps full access.
    EXPECT_TRUE(started[3]->read_only);
}

TEST_F(ManagerTest, ASleepingChatIsWokenOnceBeforeItsTaskStarts) {
    put_chat_with("c1", [](dom::AgentSession& c) { c.sleeping = true; });
    int woken = 0;
    app->sessions.sleep_hooks.wake = [&] { ++woken; };
    // The result is dropped on purpose: this call clears the events that storing the chat caused,
    // so the later list holds only what the sends announce.
    events();
    app->sessions.send(*app, "c1", cmd::Cancel{});
    // The second send finds the chat awake with its task running, so the event and the hook below
    // must still each have come once.
    app->sessions.send(*app, "c1", cmd::Cancel{});
    EXPECT_EQ(events(), std::vector<std::string>{"sessionChanged"});
    EXPECT_FALSE(stored("c1").sleeping);
    // The task's own copy of the record is already awake, so the flag has to be cleared before the
    // record is handed to the spawner. A task started with the old copy would believe its chat
    // asleep.
    EXPECT_FALSE(last().record.sleeping);
    EXPECT_EQ(woken, 1);
}

TEST_F(ManagerTest, CancelMarksTheTurnStoppedThenStartsTheTaskWithIt) {
    // The activity matters: cancel() does nothing for a chat that is Idle or in Error, as the next
    // test shows.
    put_chat_with("c1", [](dom::AgentSession& c) { c.activity = dom::AgentActivity::Working; });
    app->sessions.cancel(*app, "c1");
    EXPECT_TRUE(stored("c1").turnStopped);
    // turnStopped is in the record the new task receives, so it must be stored before the start.
    // Set afterwards, the task would begin with a copy that lacks it.
    EXPECT_TRUE(last().record.turnStopped);
    auto commands = last().take();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<cmd::Cancel>(commands[0]));
}

TEST_F(ManagerTest, CancelWithNothingToStopStartsNoTask) {
    put_chat_with("idle", [](dom::AgentSession& c) { c.activity = dom::AgentActivity::Idle; });
    put_chat_with("failed", [](dom::AgentSession& c) { c.activity = dom::AgentActivity::Error; });
    put_chat_with("archived", [](dom::AgentSession& c) {
        // This chat is Working, which alone would let the cancel through, so here it is the
        // archived flag that holds it back.
        c.activity = dom::AgentActivity::Working;
        c.archived = true;
    });
    for (const char* id : {"idle", "failed", "archived"}) {
        app->sessions.cancel(*app, id);
        EXPECT_FALSE(stored(id).turnStopped) << id;
    }
    EXPECT_TRUE(started.empty());
}

TEST_F(ManagerTest, RestartAndSleepReachOnlyRunningTasks) {
    put_chat("c1");
    // Neither call throws or starts anything for a chat without a task. Unlike send() they take no
    // app, only the chat's id.
    app->sessions.restart("c1");
    app->sessions.sleep("c1");
    EXPECT_TRUE(started.empty());

    app->sessions.handle(*app, "c1");
    app->sessions.sleep("c1");
    auto commands = last().take();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<cmd::Sleep>(commands[0]));

    app->sessions.restart("c1");
    commands = last().take();
    ASSERT_EQ(commands.size(), 1u);
    // A restart reaches the task as a Stop in its channel.
    EXPECT_TRUE(std::holds_alternative<cmd::Stop>(commands[0]));
    // The chat stops counting as awake at once, although the old task has only been told to stop.
    // The next handle() therefore starts a second task and does not wait for the first to finish.
    EXPECT_FALSE(app->sessions.is_awake("c1"));
    app->sessions.handle(*app, "c1");
    EXPECT_EQ(started.size(), 2u);
}

// From the restart on, nothing a task it let go does reaches the chat (a move's cleared session id
// stays cleared): no record edit, no journal entry, no falling asleep under the next task.
TEST_F(ManagerTest, ATaskARestartLetGoRecordsNothingMore) {
    put_chat("c1");
    // The handle is kept because its shared state identifies this task after the table has let it
    // go.
    auto first = app->sessions.handle(*app, "c1");
    app->sessions.restart("c1");
    EXPECT_TRUE(first.shared->stopped.load());
    // Nothing of it lands, before a next task as after one.
    auto before = stored("c1");
    // Built on the first task's shared state, this context writes as that task would. Whether a
    // write lands is decided by that state and not by the chat id, which both tasks have in
    // common.
    session::SessionContext old(app, "c1", false, first.shared);
    // Tries each way a task can write to its chat: an edit of the record, settle() and a journal
    // entry. The values are compared with those read before, and the journal must stay empty.
    auto write_from_old = [&] {
        old.update([](dom::AgentSession& c) {
            c.activity = dom::AgentActivity::Error;
            c.acpSessionId = "from the old task";
        });
        old.settle();
        old.journal(dom::journal::Error{"from the old task"});
        EXPECT_EQ(stored("c1").activity, before.activity);
        EXPECT_EQ(stored("c1").acpSessionId, before.acpSessionId);
        EXPECT_TRUE(app->store.journal_page("c1", std::nullopt).items.empty());
    };
    // Run once while the chat has no task and again below with the second one running. A guard
    // that only compared the old task with the current one could miss the first case.
    write_from_old();
    auto second = app->sessions.handle(*app, "c1");
    EXPECT_FALSE(first.shared->records());
    EXPECT_TRUE(second.shared->records());
    EXPECT_FALSE(second.shared->stopped.load());
    write_from_old();

    // Takes the waiting Stop out first. With a command still in the channel, fall_asleep() would
    // refuse for that reason alone and the check would prove nothing about the old task.
    started.at(0)->take();
    // The last argument says which task is asking. It is not the chat's current one, so the call
    // must neither close the second task nor mark the chat as sleeping.
    EXPECT_FALSE(app->sessions.fall_asleep(*app, "c1", started.at(0)->receiver, first.shared.get()));
    EXPECT_TRUE(app->sessions.is_awake("c1"));
    EXPECT_FALSE(stored("c1").sleeping);
}

// What a stopped task did not carry out goes to the chat's next task, kept for a restart until
// that task takes it; what was meant only for the stopped one (its Stop, a sleep, a cancel) goes.
TEST_F(ManagerTest, AStoppedTaskHandsWhatWaitedToTheNextTask) {
    put_chat("c1");
    auto first = app->sessions.handle(*app, "c1");
    app->sessions.restart("c1");
    session::SessionContext old(app, "c1", false, first.shared);
    old.hand_on(cmd::Stop{});
    old.hand_on(cmd::Sleep{});
    old.hand_on(cmd::Cancel{});
    // Still only the first task: the three commands above were meant for it alone, so they are
    // dropped and do not wake the chat.
    EXPECT_EQ(started_count(), 1u);
    // The first command worth keeping starts the second task, and the two after it join the same
    // channel. That gives two starts in all and three commands in the order they were handed on.
    old.hand_on(cmd::Prompt{"p1", {dom::prompt::Text{"first"}}});
    old.hand_on(cmd::ResendAfterLimit{"r1", {dom::prompt::Text{"held"}}});
    old.hand_on(cmd::SetMode{"plan"});
    ASSERT_EQ(started_count(), 2u);
    auto commands = last().take();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(std::get<cmd::Prompt>(commands[0]).id, "p1");
    EXPECT_EQ(std::get<cmd::ResendAfterLimit>(commands[1]).id, "r1");
    EXPECT_EQ(std::get<cmd::SetMode>(commands[2]).mode_id, "plan");

    // Both turns would reach the agent of the next daemon as they were.
    auto kept = session::untaken_turns(*app);
    // Three commands were handed on but only two are kept, the prompt and the resend. SetMode
    // carries no turn, so it is not among them.
    ASSERT_EQ(kept["c1"].size(), 2u);
    // command() rebuilds the stored turn with its kind. A resend that came back as a plain Prompt
    // would lose what sets the two apart, so the type is checked as well as the id and the
    // content.
    auto resend = kept["c1"][1].command();
    ASSERT_TRUE(std::holds_alternative<cmd::ResendAfterLimit>(resend));
    EXPECT_EQ(std::get<cmd::ResendAfterLimit>(resend).id, "r1");
    EXPECT_EQ(std::get<cmd::ResendAfterLimit>(resend).content,
              (session::Contents{dom::prompt::Text{"held"}}));
    EXPECT_TRUE(std::holds_alternative<cmd::Prompt>(kept["c1"][0].command()));
}

TEST_F(ManagerTest, FallAsleepWaitsForWaitingCommands) {
    put_chat_with("c1", [](dom::AgentSession& c) {
        // Two alarms that differ in durable. The first is also in the middle of being cancelled, a
        // state that must not survive the end of the agent.
        dom::AgentAlarm held, durable;
        held.id = "a";
        held.cancelling = true;
        durable.id = "b";
        durable.durable = true;
        c.alarms = {held, durable};
    });
    std::vector<std::string> stopped;
    app->sessions.sleep_hooks.stopped = [&](std::string_view id) { stopped.emplace_back(id); };
    app->sessions.send(*app, "c1", cmd::Cancel{});
    // The cancel still waits in the channel, so falling asleep is refused and changes nothing.
    // Otherwise a command that arrived just before would be lost.
    EXPECT_FALSE(app->sessions.fall_asleep(*app, "c1", last().receiver));
    EXPECT_TRUE(app->sessions.is_awake("c1"));
    EXPECT_FALSE(stored("c1").sleeping);

    last().take();
    EXPECT_TRUE(app->sessions.fall_asleep(*app, "c1", last().receiver));
    EXPECT_FALSE(app->sessions.is_awake("c1"));
    auto chat = stored("c1");
    EXPECT_TRUE(chat.sleeping);
    // The test sets heldByAgent on neither alarm. After falling asleep the ordinary one is no
    // longer held and no longer cancelling, while the durable one still counts as held.
    EXPECT_FALSE(chat.alarms[0].heldByAgent);
    EXPECT_FALSE(chat.alarms[0].cancelling);
    EXPECT_TRUE(chat.alarms[1].heldByAgent);
    // One entry although fall_asleep() was called twice: the refused attempt must not run the
    // hook.
    EXPECT_EQ(stopped, std::vector<std::string>{"c1"});
}

TEST_F(ManagerTest, UnresumableListsOpenTasksWhoseAgentCannotReload) {
    put_chat("c1");
    put_chat("c2");
    auto h1 = app->sessions.handle(*app, "c1");
    app->sessions.handle(*app, "c2");
    EXPECT_TRUE(app->sessions.unresumable().empty());
    // The handle points to the flag the table itself reads, so storing false here is seen by the
    // next unresumable() call.
    h1.resumable->store(false);
    EXPECT_EQ(app->sessions.unresumable(), std::set<std::string>{"c1"});
    // The flag stays false, but a closed task is no longer listed, because only open ones count.
    started[0]->receiver.close();
    EXPECT_TRUE(app->sessions.unresumable().empty());
}

TEST_F(ManagerTest, CommandsOfAChatAndOfAnAgent) {
    // An unknown chat is an error, while a known chat without a list, just below, gives an empty
    // one.
    EXPECT_THROW(app->sessions.commands(*app, "nope"), store::NotFound);
    put_chat("c1");
    EXPECT_TRUE(app->sessions.commands(*app, "c1").empty());
    events();
    std::vector<dom::AvailableCommand> list{{"review", "Review the diff", std::nullopt}};
    app->sessions.set_commands(*app, "c1", list);
    EXPECT_EQ(app->sessions.commands(*app, "c1"), list);
    auto changed = events_named("sessionCommandsChanged");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].find("sessionId")->as_string(), "c1");

    // agent_commands: the newest chat of the project, else the newest anywhere; empty lists ignored.
    dom::Workspace in_p = put_workspace("wp"), elsewhere = put_workspace("wq");
    // Moves the second workspace to project q, so that its chats count only when the search goes
    // beyond project p.
    elsewhere.projectId = "q";
    app->store.put(Table::Workspaces, "wq", elsewhere);
    auto chat = [&](std::string id, std::string ws, std::int64_t created, std::vector<dom::AvailableCommand> cmds) {
        put_chat_with(id, [&](dom::AgentSession& c) {
            c.workspaceId = ws;
            c.createdAt = created;
        });
        app->sessions.set_commands(*app, id, cmds);
    };
    // Removes c1 so its "review" list cannot be picked in the searches below.
    app->store.remove(Table::Sessions, "c1");
    chat("old-in-p", "wp", 10, {{"p-old", "", std::nullopt}});
    chat("new-in-p", "wp", 20, {{"p-new", "", std::nullopt}});
    chat("newer-elsewhere", "wq", 30, {{"q", "", std::nullopt}});
    chat("newest-empty", "wp", 40, {});
    // In p the chats were created at 10, 20 and 40. The one at 40 has an empty list and is passed
    // over, so 20 wins. The one at 30 is newer but belongs to q.
    EXPECT_EQ(app->sessions.agent_commands(*app, "scripted", "p")[0].name, "p-new");
    // No chat belongs to "other", so the search covers all projects: 40 is empty and 30 is the
    // newest with a list. The fallback stays within one agent, as the codex line shows.
    EXPECT_EQ(app->sessions.agent_commands(*app, "scripted", "other")[0].name, "q");
    EXPECT_TRUE(app->sessions.agent_commands(*app, "codex", "p").empty());
}

TEST_F(ManagerTest, NoticesGoToTheJournalOfStoredChatsOnly) {
    put_chat("c1");
    app->sessions.notice(*app, "c1", "hello");
    auto items = app->store.journal_after("c1", 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].body, agents::resume::notice("hello"));
    // The check for the chat comes before the write, so a failed notice leaves no journal entries
    // under an id that has no chat.
    EXPECT_THROW(app->sessions.notice(*app, "gone", "hello"), store::NotFound);
    EXPECT_TRUE(app->store.journal_after("gone", 0).empty());
}

TEST_F(ManagerTest, RateLimitsMergeAndAreAnnounced) {
    // Before the first merge there is no value at all, which callers can tell apart from limits
    // with no windows.
    EXPECT_FALSE(app->sessions.rate_limits());
    events();
    app->sessions.merge_rate_limits(
        *app, mg_proto::json::parse(R"({"status":"allowed","rateLimitType":"five_hour","utilization":0.5,"resetsAt":10})"));
    auto limits = app->sessions.rate_limits();
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->status, "allowed");
    ASSERT_EQ(limits->windows.size(), 1u);
    // The time arrives in seconds and is kept in milliseconds: 10 becomes 10000.
    EXPECT_EQ(limits->windows[0].resetsAt, 10000);
    EXPECT_EQ(events_named("rateLimitsChanged").size(), 1u);
}

TEST_F(ManagerTest, DefinitionsAreTheRegistrysEnabledAgents) {
    bool scripted = false, off = false;
    // Looks for the two ids and ignores order and count, so further agents in the registry do not
    // break the test.
    for (const auto& d : app->sessions.definitions(*app)) {
        scripted = scripted || d.id == "scripted";
        off = off || d.id == "off";
    }
    EXPECT_TRUE(scripted);
    EXPECT_FALSE(off);
}

} // namespace
} // namespace mgd::manager_testing
