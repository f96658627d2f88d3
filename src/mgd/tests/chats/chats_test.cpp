// Chats over the real daemon, from their creation to their removal.
#include "fixture.hpp"

#include <fstream>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace mgd::chats_testing {
namespace {


// ---- what the manager decides on its own (no agent needs to run) ----

TEST_F(Chats, RefusedCreationsAndMovesNameTheProblem) {
    agent("{}");
    EXPECT_EQ(client.failure(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "nope", std::nullopt})),
              "Unknown agent nope");
    // The agent is a registered one here, so the workspace is what gets refused.
    EXPECT_EQ(client.failure(Request::make<K::SessionCreate>(req::SessionCreate{std::string("w0"), "scripted", std::nullopt})),
              "no workspaces with id w0");
    EXPECT_EQ(client.failure(Request::make<K::SessionMove>(req::SessionMove{"gone", "w0"})), "no sessions with id gone");
    EXPECT_EQ(client.failure(Request::make<K::SessionCommands>(req::SessionRef{"gone"})), "no sessions with id gone");
    // No refused creation may leave a chat behind.
    EXPECT_TRUE(list().empty());
}

TEST_F(Chats, APromptThatCannotStartItsAgentComesBackAsTheDraft) {
    // The agent dies with its first turn, and is then no longer registered: the next prompt
    // has no agent to start.
    agent(R"({"turns": [[{"crash": 3}]]})");
    auto chat = create("scripted");
    prompt(chat.id, "first");
    // Waits until the chat is at rest in Error; a prompt sent earlier could be queued behind the
    // dying turn instead of having to start an agent.
    follow([&] {
        auto& seen = records[chat.id];
        return !seen.empty() && seen.back().activity == dom::AgentActivity::Error;
    });
    // For a custom agent the reset takes away its registration, which is what makes the next
    // prompt fail.
    client.call(Request::make<K::ProviderReset>(req::ProviderRef{"scripted"}));
    EXPECT_EQ(client.failure(Request::make<K::SessionPrompt>(req::SessionPrompt{chat.id, {dom::prompt::Text{"hello"}}})),
              "Unknown agent scripted");
    // Read by request and not from `records`, so it does not depend on which events have been
    // followed.
    auto stored = list().at(0);
    // At rest as it was before the prompt, not working with no task behind it.
    EXPECT_EQ(stored.activity, dom::AgentActivity::Error);
    ASSERT_TRUE(stored.draft);
    EXPECT_EQ(stored.draft->text, "hello");
    EXPECT_EQ(stored.draft->author, "mgd");
}

TEST_F(Chats, OnlyArchivedChatsAreRemoved) {
    agent("{}");
    auto chat = create("scripted");
    EXPECT_EQ(client.failure(Request::make<K::SessionRemove>(req::SessionRef{chat.id})),
              "only archived chats can be removed; archive the chat first");
    client.call(Request::make<K::SessionArchive>(req::SessionRef{chat.id}));
    EXPECT_TRUE(list().at(0).archived);
    client.call(Request::make<K::SessionRemove>(req::SessionRef{chat.id}));
    // The removal is announced by an event of its own, which `follow` notes in `removed`.
    follow([&] { return removed.count(chat.id) > 0; });
    EXPECT_TRUE(list().empty());
    // The journal of a removed chat is answered with an empty page, not with an error.
    auto page = json::from_value<dom::JournalPage>(
        client.call(Request::make<K::SessionJournal>(req::SessionPage{chat.id, std::nullopt})));
    EXPECT_TRUE(page.items.empty());
}

// ---- conversations (these need the session task) ----

TEST_F(Chats, APromptIsFollowedToTheEndOfItsTurn) {
    // The reference stays valid because the fixture owns the agent; the test reads the agent's own
    // log through it later.
    auto& a = agent(R"({"turns": [[
        {"text": "Hel"}, {"text": "lo"},
        {"toolCall": {"toolCallId": "t1", "title": "Read a file", "kind": "read", "status": "pending"}},
        {"plan": [{"content": "look", "priority": "high", "status": "pending"}]},
        {"stop": "end_turn"}]]})");
    auto chat = create("scripted");
    prompt(chat.id, "hello there");
    follow([&] { return turns_ended(chat.id) == 1; });

    auto& items = journals[chat.id];
    ASSERT_FALSE(items.empty());
    // The first turn carries the host's instructions, and says so just before the prompt.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(update_kind(items[0]), "notice");
    auto* first = std::get_if<dom::journal::UserPrompt>(&items[1].body);
    ASSERT_TRUE(first) << json::to_text(json::to_value(items[1].body));
    EXPECT_EQ(first->content, (std::vector<dom::PromptContent>{dom::prompt::Text{"hello there"}}));
    std::vector<std::string> kinds;
    // `update_kind` is empty for items that are not updates, so the prompt and the turn's end drop
    // out. "Hel" and "lo" stay two entries: chunks are journaled as they come, not joined.
    for (const auto& item : items)
        if (auto k = update_kind(item); !k.empty())
            kinds.push_back(k);
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"notice", "agent_message_chunk", "agent_message_chunk", "tool_call", "plan"}));
    // What the agent received, as opposed to what was journaled: the context block is in the
    // request, while the journaled prompt above holds the person's text alone.
    auto prompted = a.events("session/prompt");
    ASSERT_EQ(prompted.size(), 1u);
    auto blocks = json::to_text(*prompted[0].find("params")->find("prompt"));
    EXPECT_NE(blocks.find("<mossygecko-context>"), std::string::npos) << blocks;
    EXPECT_EQ(std::get<dom::journal::TurnEnded>(items.back().body).stopReason, "end_turn");

    // The record is an event separate from the journal's TurnEnded and may come after it, so it is
    // waited for on its own.
    follow([&] {
        auto& seen = records[chat.id];
        return !seen.empty() && seen.back().activity == dom::AgentActivity::Idle && seen.back().unread;
    });
    // With no title given at creation, the chat is named after its first prompt.
    EXPECT_EQ(list().at(0).title, "hello there");
    auto opened = a.events("session/new");
    ASSERT_EQ(opened.size(), 1u);
    // A chat without a workspace runs its agent in the home folder.
    EXPECT_EQ(opened[0].find("params")->find("cwd")->as_string(), host.home().string());
}

TEST_F(Chats, AUsageReportStatesTheWholeWindowButTheCost) {
    // The second report has neither "used" nor "cost". After 30000 of 200000 at 0.5 USD, it must
    // give 0 of 100000, still at 0.5 USD.
    agent(R"({"turns": [
        [{"usage": {"used": 30000, "size": 200000, "cost": {"amount": 0.5, "currency": "USD"}}}, {"text": "a"}],
        [{"usage": {"size": 100000}}, {"text": "b"}]]})");
    auto chat = create("scripted");
    // Asks the daemon anew at each call, and is false while the chat has no usage yet. The size
    // tells the two reports apart, as both state it.
    auto usage_is = [&](std::uint64_t size) {
        auto u = list().at(0).usage;
        return u && u->size == size;
    };
    prompt(chat.id, "one");
    ASSERT_TRUE(testing::eventually([&] { return usage_is(200000); }));
    EXPECT_EQ(list().at(0).usage->used, 30000u);
    // The first turn has to end before the second prompt, or that prompt would be queued.
    follow([&] { return turns_ended(chat.id) == 1; });

    // A report without "used" leaves no count from the earlier one behind.
    prompt(chat.id, "two");
    ASSERT_TRUE(testing::eventually([&] { return usage_is(100000); }));
    auto usage = *list().at(0).usage;
    EXPECT_EQ(usage.used, 0u);
    EXPECT_EQ(usage.costUsd, 0.5);
}

TEST_F(Chats, PromptsBehindARunningTurnAreQueuedAndAPermissionIsAnswered) {
    // The open permission keeps the first turn running for as long as the test needs, so the next
    // two prompts must queue.
    auto& a = agent(R"({"turns": [
        [{"permission": {"toolCall": {"toolCallId": "t1", "title": "Write"},
                         "options": [{"optionId": "allow", "name": "Allow", "kind": "allow_once"},
                                     {"optionId": "deny", "name": "Deny", "kind": "reject_once"}]}},
         {"text": "first done"}],
        [{"text": "second"}],
        [{"text": "third"}]]})");
    auto chat = create("scripted");
    prompt(chat.id, "one");
    follow([&] { return first_of(chat.id, "permission").has_value(); });
    // The answer has to name the prompt by its id, which is known only from this journal item.
    auto asked = std::get<dom::journal::Permission>(first_of(chat.id, "permission")->body);

    prompt(chat.id, "two");
    prompt(chat.id, "three");
    // Two and not three: "one" is already running and no longer counts as queued.
    follow([&] {
        auto& seen = records[chat.id];
        return !seen.empty() && seen.back().queuedPrompts.size() == 2;
    });
    // An option the agent did not offer is refused and leaves the prompt open.
    EXPECT_EQ(client.failure(Request::make<K::SessionAnswer>(
                  req::SessionAnswer{chat.id, asked.promptId, dom::PromptAnswer{dom::answer::Permission{"always"}}})),
              "\"always\" is not an option of prompt " + asked.promptId + "; its options are allow, deny");
    client.call(Request::make<K::SessionAnswer>(
        req::SessionAnswer{chat.id, asked.promptId, dom::PromptAnswer{dom::answer::Permission{"allow"}}}));
    // One answer is enough for all three turns, as the queued prompts start without further
    // requests.
    follow([&] { return turns_ended(chat.id) == 3; });

    // Each queued prompt is journaled when it reaches the front: after the turn before it ended.
    std::vector<std::string> order;
    // Reduces the journal to prompt texts and "end" marks. Had the queued prompts been journaled
    // on arrival, the list would begin "one", "two", "three".
    for (const auto& item : journals[chat.id]) {
        if (auto* p = std::get_if<dom::journal::UserPrompt>(&item.body))
            order.push_back(std::get<dom::prompt::Text>(p->content.at(0)).text);
        else if (std::holds_alternative<dom::journal::TurnEnded>(item.body))
            order.push_back("end");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"one", "end", "two", "end", "three", "end"}));
    ASSERT_TRUE(first_of(chat.id, "promptResolved"));
    // The record with the emptied queue may arrive after the last item checked above.
    follow([&] { return records[chat.id].back().queuedPrompts.empty(); });
    // A single entry shows that the refused "always" never got to the agent.
    auto answered = a.events("permission");
    ASSERT_EQ(answered.size(), 1u);
    const auto* outcome = answered[0].find("answer")->find("outcome");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->find("outcome")->as_string(), "selected");
    EXPECT_EQ(outcome->find("optionId")->as_string(), "allow");
}

// The gate file decides when the agent crashes, so the second prompt is certain to be queued by
// then.
TEST_F(Chats, ACrashMidTurnEndsTheChatInErrorWithItsQueuedPromptsInTheDraft) {
    auto gate = scripts / "go";
    // The gate's path is spliced into the JSON text between two raw strings.
    agent(R"({"turns": [[
        {"toolCall": {"toolCallId": "t1", "title": "Build", "kind": "execute", "status": "in_progress"}},
        {"waitFile": ")" + gate.string() + R"("}, {"crash": 9}]]})");
    auto chat = create("scripted");
    prompt(chat.id, "build it");
    // Once the tool call is journaled the turn is running, and the next prompt queues behind it.
    follow([&] { return last_update_kind(chat.id) == "tool_call"; });
    prompt(chat.id, "then test it");
    follow([&] {
        auto& seen = records[chat.id];
        return !seen.empty() && seen.back().queuedPrompts.size() == 1;
    });
    // Creates the file the agent waits for; from here on the crash can come at any moment.
    std::ofstream(gate).put('\n');
    follow([&] { return first_of(chat.id, "error").has_value(); });
    // Asks for the error and the draft in the same record, since earlier records may have only one
    // of them.
    follow([&] {
        auto& seen = records[chat.id];
        return !seen.empty() && seen.back().activity == dom::AgentActivity::Error && seen.back().draft;
    });
    auto stored = list().at(0);
    EXPECT_TRUE(stored.queuedPrompts.empty());
    ASSERT_TRUE(stored.draft);
    EXPECT_EQ(stored.draft->text, "then test it");
    EXPECT_EQ(stored.draft->author, "mgd");
    // The tool call the agent left running is closed in the journal.
    auto page = json::from_value<dom::JournalPage>(
        client.call(Request::make<K::SessionJournal>(req::SessionPage{chat.id, std::nullopt})));
    bool closed = false;
    // Other updates may stand beside the wanted one, so a single match for "t1" with status
    // "failed" is enough.
    for (const auto& item : page.items) {
        if (update_kind(item) != "tool_call_update")
            continue;
        const auto& u = std::get<dom::journal::Update>(item.body).update;
        closed = closed || (u.find("toolCallId")->as_string() == "t1" && u.find("status")->as_string() == "failed");
    }
    EXPECT_TRUE(closed);
}

TEST_F(Chats, ACancelGetsThroughToAHungTurn) {
    agent(R"({"turns": [[{"text": "working"}, {"hang": "untilCancel"}], [{"text": "again"}]]})");
    auto chat = create("scripted");
    prompt(chat.id, "go");
    // The text shows that the turn has begun, so the cancel meets an agent that already hangs. The
    // next test covers the cancel that comes earlier.
    follow([&] { return last_update_kind(chat.id) == "agent_message_chunk"; });
    client.call(Request::make<K::SessionCancel>(req::SessionRef{chat.id}));
    follow([&] { return turns_ended(chat.id) == 1; });
    EXPECT_EQ(std::get<dom::journal::TurnEnded>(journals[chat.id].back().body).stopReason, "cancelled");
    // The chat goes on with its next prompt.
    prompt(chat.id, "once more");
    // The count covers the whole chat, so the second prompt brings it from 1 to 2.
    follow([&] { return turns_ended(chat.id) == 2; });
}

// A Stop right after the prompt, while the agent is still starting: both wait for the session to
// open, and the cancel must reach the agent after the prompt it stops.
TEST_F(Chats, AStopRightAfterThePromptStopsItsTurnWhileTheAgentStarts) {
    auto& a = agent(R"({"turns": [[{"hang": "untilCancel"}]]})");
    auto chat = create("scripted");
    prompt(chat.id, "go");
    // Sent without following any event first, so that the agent is likely to be still starting.
    client.call(Request::make<K::SessionCancel>(req::SessionRef{chat.id}));
    follow([&] { return turns_ended(chat.id) == 1; });
    EXPECT_EQ(std::get<dom::journal::TurnEnded>(journals[chat.id].back().body).stopReason, "cancelled");
    // The agent's own log, in the order of arrival; the daemon's journal would not show which
    // message reached the agent first.
    auto received = a.events("received");
    // The index of the first message naming the method, or the size of the log if there is none. A
    // prompt that never arrived therefore fails the comparison below.
    auto at = [&](std::string_view method) {
        for (std::size_t i = 0; i < received.size(); ++i)
            if (json::to_text(received[i]).find(method) != std::string::npos) return i;
        return received.size();
    };
    EXPECT_LT(at("session/prompt"), at("session/cancel"));
}

TEST_F(Chats, AnAgentThatExitsAtOnceFailsTheChatAndTheDaemonGoesOn) {
    // A program that exits at once and never speaks the protocol.
    dom::ProviderConfig config{"quits", "Quits", true, "/bin/true", {}, {}};
    client.call(Request::make<K::ProviderSet>(req::ProviderSet{config}));
    // Repeated because the outcome is a race between the agent's exit and the prompt; each round
    // uses a new chat and needs a daemon that still answers.
    for (int round = 0; round < 5; ++round) {
        auto chat = create("quits");
        // The agent may be gone before its session takes the prompt: then the prompt is refused,
        // which is as good as taken and failed.
        try {
            // Both outcomes are accepted, but a refusal must have the expected reason; any other
            // exception fails the test.
            prompt(chat.id, "hello");
        } catch (const mg_client::HostError& e) {
            EXPECT_NE(std::string(e.what()).find("ended before it took the command"), std::string::npos) << e.what();
        }
        // Reached on both paths: whether the prompt was taken or refused, the chat ends in Error.
        follow([&] {
            auto& seen = records[chat.id];
            return !seen.empty() && seen.back().activity == dom::AgentActivity::Error;
        });
    }
    // A failed chat stays listed, one for each round.
    EXPECT_EQ(list().size(), 5u);
}

TEST_F(Chats, ForkMoveArchiveAndDelete) {
    agent(R"({"turns": [[{"text": "an answer"}]]})");
    auto chat = create("scripted");
    prompt(chat.id, "a question");
    follow([&] { return turns_ended(chat.id) == 1; });

    auto forked = json::from_value<dom::AgentSession>(
        client.call(Request::make<K::SessionFork>(req::SessionFork{chat.id, 1000})));
    EXPECT_EQ(forked.title, "Fork: a question");
    ASSERT_TRUE(forked.pendingFork);
    // The fork carries both sides of the finished turn, the prompt first and then the answer.
    ASSERT_EQ(forked.pendingFork->messages.size(), 2u);
    EXPECT_EQ(forked.pendingFork->messages[0].text, "a question");
    EXPECT_EQ(forked.pendingFork->messages[1].text, "an answer");

    fs::create_directories(host.root() / "project");
    auto project = json::from_value<dom::Project>(
        client.call(Request::make<K::ProjectAdd>(req::ProjectAdd{(host.root() / "project").string()})));
    std::string workspace_id;
    // Adding the project also made a workspace for it, which is found by its project id.
    for (auto& ws : json::from_value<std::vector<dom::Workspace>>(client.call(Request::make<K::WorkspacesList>())))
        if (ws.projectId == project.id)
            workspace_id = ws.id;
    ASSERT_FALSE(workspace_id.empty());
    auto moved = json::from_value<dom::AgentSession>(
        client.call(Request::make<K::SessionMove>(req::SessionMove{chat.id, workspace_id})));
    EXPECT_EQ(moved.workspaceId, workspace_id);
    // The move drops the agent's session and keeps the conversation as a pending fork, as a fork
    // does, for the session to come.
    EXPECT_FALSE(moved.acpSessionId);
    ASSERT_TRUE(moved.pendingFork);
    // The chat is named by its title here, not by its id. A second move is refused even to the
    // workspace it is already in.
    EXPECT_EQ(client.failure(Request::make<K::SessionMove>(req::SessionMove{chat.id, workspace_id})),
              "a question is already in a workspace");

    // Archived first, as removal is refused otherwise.
    client.call(Request::make<K::SessionArchive>(req::SessionRef{chat.id}));
    client.call(Request::make<K::SessionRemove>(req::SessionRef{chat.id}));
    follow([&] { return removed.count(chat.id) > 0; });
    auto left = list();
    ASSERT_EQ(left.size(), 1u);
    // The fork is a chat of its own and outlives the one it was made from.
    EXPECT_EQ(left[0].id, forked.id);
}

TEST_F(Chats, TenChatsRunAtOnce) {
    agent(R"({"turns": [[{"text": "a"}, {"text": "b"}, {"text": "c"}]]})");
    std::vector<std::string> ids;
    // All chats exist before the first prompt goes out, so their turns can overlap.
    for (int i = 0; i < 10; ++i)
        ids.push_back(create("scripted").id);
    for (const auto& id : ids)
        prompt(id, "go");
    // Events of all the chats arrive mixed on one client; `follow` sorts them by chat id, and the
    // wait ends when the slowest turn has ended.
    follow([&] {
        for (const auto& id : ids)
            if (turns_ended(id) < 1)
                return false;
        return true;
    });
    for (const auto& id : ids) {
        std::size_t chunks = 0;
        // The comparison adds 1 for each text chunk. Three for each chat means that none was lost
        // or put into another chat's journal.
        for (const auto& item : journals[id])
            chunks += update_kind(item) == "agent_message_chunk";
        EXPECT_EQ(chunks, 3u) << id;
    }
}

} // namespace
} // namespace mgd::chats_testing
