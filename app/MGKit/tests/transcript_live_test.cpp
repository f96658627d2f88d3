// The transcript model on chats of the real mgd played by the scripted ACP agent: a long chat
// opens at its bottom and pages earlier entries in (from the host too) as the view asks, a
// group of two tool calls reads "Used 2 tools" with their summed time, and a permission card's
// answer reaches the agent as the option chosen.
#include <filesystem>
#include <fstream>

#include "host_model_support.hpp"
#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Transcript/DurationText.hpp"
#include "MGKit/Transcript/EntryTexts.hpp"
#include "MGKit/Transcript/PromptCards.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace fs = std::filesystem;

bool chatTurnEnded(const HostModel& m, const std::string& id, int turns = 1) {
    auto it = m.journals().find(id);
    if (it == m.journals().end()) return false;
    int n = 0;
    for (const auto& i : it->second) n += std::holds_alternative<mg_proto::domain::journal::TurnEnded>(i.body);
    return n >= turns;
}

// Runs one prompt on a new chat of the scripted agent and waits for its turn to end.
std::string liveChat(Daemon& d, HostModel& m, const std::string& script) {
    saveScriptedAgent(d, m, script);
    auto chat = await(m.createSession(std::nullopt, "scripted", std::nullopt));
    await(m.prompt(chat.id, {mg_proto::domain::prompt::Text{"go"}}));
    EXPECT_TRUE(spinUntil([&] { return chatTurnEnded(m, chat.id); }, 120s));
    return chat.id;
}

const ChatTranscriptModel::Row* liveRow(const ChatTranscriptModel& model, EntryView view) {
    for (const auto& r : model.rows())
        if (r.route.view == view) return &r;
    return nullptr;
}

TEST(TranscriptLive, ALongChatOpensAtItsBottomAndPagesEarlierEntriesIn) {
    Daemon d;
    auto m = connectedModel(d);
    // 2,000 entries: thoughts and replies by turns, long enough that the host pages the journal.
    std::string steps;
    const std::string pad(400, 'x');
    for (int i = 0; i < 1000; ++i) {
        if (i) steps += ",";
        steps += R"({"thought": "thinking )" + std::to_string(i) + pad + R"("}, {"text": "answer )" + std::to_string(i) + pad + R"("})";
    }
    const auto id = liveChat(d, *m, R"({"turns": [[)" + steps + "]]}");

    // Another app opens the chat: it was not created there.
    auto viewer = connectedModel(d);
    ManualClock clock;
    ChatTranscriptModel model(clock);
    model.setHost(viewer.get());
    model.setSessionId(QString::fromStdString(id));
    ASSERT_TRUE(spinUntil([&] { return !model.isLoading(); }, 30s));
    EXPECT_TRUE(viewer->journalsWithEarlier().contains(id)); // only the newest page is held
    clock.advance(2s);
    EXPECT_FALSE(model.scrollState().isSettling);
    EXPECT_FALSE(model.scrollState().builtScreenfuls);
    const auto held = ChatTranscript::entries(viewer->journals().at(id));
    ASSERT_EQ(model.rows().size(), 60u);
    EXPECT_EQ(model.rows().back().entry.rowId(), held.back().rowId());
    EXPECT_EQ(model.rows().front().entry.rowId(), held[held.size() - 60].rowId());
    EXPECT_TRUE(model.isPinnedToBottom());
    EXPECT_TRUE(model.hasEarlier());

    // The view nears the top again and again: a page at a time, then the host's earlier pages.
    std::size_t shown = model.rows().size();
    for (int i = 0; i < 80 && model.hasEarlier(); ++i) {
        model.scrollGeometry(10 + i % 2, 600, 5000 + 100 * i);
        spinUntil([&] { return model.rows().size() != shown; }, 10s);
        EXPECT_GE(model.rows().size(), shown);
        shown = model.rows().size();
        clock.advance(600ms);
    }
    EXPECT_FALSE(model.hasEarlier());
    EXPECT_FALSE(viewer->journalsWithEarlier().contains(id));
    const auto all = ChatTranscript::entries(viewer->journals().at(id));
    EXPECT_GE(all.size(), 2001u);
    EXPECT_EQ(model.rows().size(), all.size());
    EXPECT_TRUE(model.rows().front().entry.isUser() || model.rows().front().entry.is<entry::Notice>());
    viewer->stop();
    m->stop();
}

TEST(TranscriptLive, AGroupOfTwoToolCallsReadsUsedTwoToolsWithTheirSummedTime) {
    Daemon d;
    auto m = connectedModel(d);
    const auto id = liveChat(d, *m, R"({"turns": [[
        {"toolCall": {"toolCallId": "t1", "title": "Read a.txt", "kind": "read", "status": "pending"}},
        {"toolCall": {"toolCallId": "t2", "title": "Read b.txt", "kind": "read", "status": "pending"}},
        {"sleep": 150},
        {"toolUpdate": {"toolCallId": "t1", "status": "completed"}},
        {"sleep": 100},
        {"toolUpdate": {"toolCallId": "t2", "status": "completed"}},
        {"text": "Both read."}]]})");
    m->closedTranscript(id);
    ManualClock clock;
    ChatTranscriptModel model(clock);
    model.setHost(m.get());
    model.setSessionId(QString::fromStdString(id));
    clock.advance(2s);
    const auto* row = liveRow(model, EntryView::toolRun);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->route.run);
    const auto& run = *row->route.run;
    ASSERT_EQ(run.calls.size(), 2u);
    EXPECT_EQ(run.header, ToolRunHeader::shown);
    const auto details = model.data(model.index(int(row - model.rows().data())), ChatTranscriptModel::DetailsRole).toMap();
    EXPECT_EQ(details["headline"].toString(), "Used 2 tools");
    const double total = ToolRunText::totalSeconds(run.calls);
    EXPECT_GE(total, 0.25);
    EXPECT_EQ(details["duration"].toString(), DurationText::format(total));
    EXPECT_EQ(details["state"].toString(), "completed");
    EXPECT_EQ(details["calls"].toList().size(), 2);
    EXPECT_EQ(details["calls"].toList()[0].toMap()["identifier"].toString(), "tool-call-Read a.txt");
    EXPECT_FALSE(row->isGroupOpen); // not the latest entry: folded
    m->stop();
}

TEST(TranscriptLive, APermissionAnswerBuiltFromAnOptionReachesTheAgent) {
    Daemon d;
    auto m = connectedModel(d);
    saveScriptedAgent(d, *m, R"({"turns": [[
        {"permission": {"toolCall": {"toolCallId": "w1", "title": "Write", "kind": "edit"},
                        "options": [{"optionId": "yes", "name": "Allow", "kind": "allow_once"},
                                    {"optionId": "no", "name": "Reject", "kind": "reject_once"}]}},
        {"text": "after"}]]})");
    auto chat = await(m->createSession(std::nullopt, "scripted", std::nullopt));
    m->closedTranscript(chat.id);
    ManualClock clock;
    ChatTranscriptModel model(clock);
    model.setHost(m.get());
    model.setSessionId(QString::fromStdString(chat.id));
    await(m->prompt(chat.id, {mg_proto::domain::prompt::Text{"write it"}}));
    ASSERT_TRUE(spinUntil([&] {
        clock.advance(100ms);
        return liveRow(model, EntryView::permission) != nullptr;
    }, 60s));
    const auto* card = liveRow(model, EntryView::permission);
    const auto* permission = card->entry.as<PermissionEntry>();
    ASSERT_NE(permission, nullptr);
    ASSERT_EQ(permission->options.size(), 2u);
    EXPECT_FALSE(permission->answer);
    const auto promptId = QString::fromStdString(permission->id);
    model.choosePermission(promptId, "nothing offered"); // not an option: nothing is sent
    model.choosePermission(promptId, "no");
    ASSERT_TRUE(spinUntil([&] { return chatTurnEnded(*m, chat.id); }, 60s));
    EXPECT_TRUE(model.lastError().isEmpty());

    // The agent was told the option chosen.
    const auto log = fs::path(d.data().toStdString()).parent_path() / "agent.log";
    std::ifstream in(log);
    std::string line, answered;
    while (std::getline(in, line))
        if (line.find(R"("event":"permission")") != std::string::npos) answered = line;
    EXPECT_NE(answered.find(R"("optionId":"no")"), std::string::npos) << answered;
    // The card turns into its resolved line once the journal brings the answer back.
    ASSERT_TRUE(spinUntil([&] {
        clock.advance(100ms);
        const auto* r = liveRow(model, EntryView::permission);
        return r && r->entry.as<PermissionEntry>()->answer;
    }));
    const auto* resolved = liveRow(model, EntryView::permission)->entry.as<PermissionEntry>();
    EXPECT_EQ(PromptCards::resolution(*resolved, *resolved->answer), "Reject");
    m->stop();
}

TEST(TranscriptLive, AChatCreatedHereIsPacedAndTheFirstUpdateAfterAReconnectIsNot) {
    Daemon d;
    auto m = connectedModel(d);
    saveScriptedAgent(d, *m, R"({"turns": [
        [{"text": "one"}, {"toolCall": {"toolCallId": "k1", "title": "Read x", "kind": "read", "status": "pending"}},
         {"toolUpdate": {"toolCallId": "k1", "status": "completed"}}, {"thought": "hmm"}, {"text": "two"}],
        [{"text": "three"}, {"thought": "again"}, {"text": "four"}]]})");
    auto chat = await(m->createSession(std::nullopt, "scripted", std::nullopt));
    ManualClock clock;
    ChatTranscriptModel model(clock);
    model.setHost(m.get());
    model.setSessionId(QString::fromStdString(chat.id));
    EXPECT_FALSE(model.scrollState().isSettling); // created here: paced from its first row

    // The whole turn arrives while the person drags, then is taken up in one update.
    model.setScrollPhase(ChatTranscriptModel::PhaseInteracting);
    await(m->prompt(chat.id, {mg_proto::domain::prompt::Text{"go"}}));
    ASSERT_TRUE(spinUntil([&] { return chatTurnEnded(*m, chat.id); }, 60s));
    model.setScrollPhase(ChatTranscriptModel::PhaseIdle);
    clock.advance(100ms);
    ASSERT_GE(model.entryCount(), 5u);
    EXPECT_TRUE(model.pacer().isStepping());
    EXPECT_LT(model.rows().size(), model.entryCount()); // revealed a step at a time

    // A new connection: its first update shows everything at once.
    const int before = m->connections();
    m->reconnect();
    ASSERT_TRUE(spinUntil([&] { return m->connections() > before; }));
    EXPECT_FALSE(model.pacer().isStepping());
    EXPECT_EQ(model.rows().size(), model.entryCount());
    ASSERT_TRUE(spinUntil([&] { return m->isConnected(); }, 30s));

    // Later updates on the same connection are paced again.
    const auto shown = model.entryCount();
    model.setScrollPhase(ChatTranscriptModel::PhaseInteracting);
    await(m->prompt(chat.id, {mg_proto::domain::prompt::Text{"more"}}));
    ASSERT_TRUE(spinUntil([&] { return chatTurnEnded(*m, chat.id, 2); }, 60s));
    model.setScrollPhase(ChatTranscriptModel::PhaseIdle);
    clock.advance(100ms);
    EXPECT_GE(model.entryCount(), shown + 4);
    EXPECT_TRUE(model.pacer().isStepping());
    EXPECT_LT(model.rows().size(), model.entryCount());
    clock.advance(10s);
    EXPECT_FALSE(model.pacer().isStepping());
    EXPECT_EQ(model.rows().size(), model.entryCount());
    m->stop();
}

} } // namespace
} // namespace mgkit::testing
