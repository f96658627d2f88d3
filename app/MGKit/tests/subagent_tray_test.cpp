// Which sub-agents a chat's tray shows, per turn, with dismissal and expansion; and the tray
// model for the views following the chat's journal.
#include "chat_extras_support.hpp"
#include "MGKit/Subagents/SubagentTray.hpp"
#include "transcript_support.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

ChatEntry userEntry(std::string id) { return entry::User{std::move(id), {}}; }
ChatEntry subagentEntry(std::string id, std::string state, std::int64_t startedAt = 1) {
    SubagentEntry s;
    s.id = std::move(id);
    s.title = "T-" + s.id;
    s.state = std::move(state);
    s.startedAt = startedAt;
    if (s.state != "running") s.finishedAt = startedAt + 1500;
    return s;
}
std::vector<std::string> subagentIds(const std::vector<SubagentEntry>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.id);
    return out;
}
using Ids = std::vector<std::string>;

TEST(SubagentTrayModel, ShownPerTurn) {
    SubagentTrayModel t;
    EXPECT_TRUE(t.shown({}).empty());
    std::vector<ChatEntry> noUser{subagentEntry("a", "idle"), subagentEntry("b", "running")};
    EXPECT_EQ(subagentIds(t.shown(noUser)), (Ids{"a", "b"}));
    // Before the last prompt only what still runs; after it everything.
    std::vector<ChatEntry> e{subagentEntry("old", "idle"), subagentEntry("busy", "running"), userEntry("u2"), subagentEntry("new", "idle")};
    EXPECT_EQ(subagentIds(t.shown(e)), (Ids{"busy", "new"}));
    // The next prompt moves the finished one out.
    e.push_back(userEntry("u3"));
    t.startTurn(e);
    EXPECT_EQ(subagentIds(t.shown(e)), (Ids{"busy"}));
}

TEST(SubagentTrayModel, DismissOpenToggleAndTurns) {
    SubagentTrayModel t;
    std::vector<ChatEntry> e{subagentEntry("old", "idle"), userEntry("u"), subagentEntry("a", "idle", 10), subagentEntry("r", "running")};
    t.toggle("a");
    EXPECT_EQ(t.expandedId(), "a");
    t.dismiss(*e[2].subagent());
    EXPECT_EQ(subagentIds(t.shown(e)), (Ids{"r"}));
    EXPECT_FALSE(t.expandedId());
    // A new run under the same id shows again.
    e[2] = subagentEntry("a", "running", 20);
    EXPECT_EQ(subagentIds(t.shown(e)), (Ids{"a", "r"}));
    // Opening an old finished one shows and expands it until the next turn.
    t.open("old");
    EXPECT_EQ(subagentIds(t.shown(e)), (Ids{"old", "a", "r"}));
    EXPECT_EQ(t.expandedId(), "old");
    e.push_back(userEntry("u2"));
    t.startTurn(e);
    EXPECT_EQ(subagentIds(t.shown(e)), (Ids{"a", "r"}));
    EXPECT_FALSE(t.expandedId()); // it is no longer shown
    // A running expanded one stays expanded across the turn.
    t.toggle("r");
    e.push_back(userEntry("u3"));
    t.startTurn(e);
    EXPECT_EQ(t.expandedId(), "r");
    t.toggle("r");
    EXPECT_FALSE(t.expandedId());
    t.toggle("a");
    t.toggle("r");
    EXPECT_EQ(t.expandedId(), "r");
    // Open with an id that has no entry expands nothing that shows.
    t.open("ghost");
    EXPECT_EQ(t.expandedId(), "ghost");
    EXPECT_EQ(subagentIds(t.shown(e)), (Ids{"a", "r"}));
    t.reset();
    EXPECT_FALSE(t.expandedId());
}

TEST(SubagentTexts, StatesAndElapsed) {
    SubagentEntry s = *subagentEntry("a", "running", 10'000).subagent();
    EXPECT_EQ(stateText(s), "Running");
    EXPECT_EQ(stateMark(s), "doing");
    EXPECT_EQ(elapsedText(s, 5'000), "0.0s"); // started in the future
    EXPECT_EQ(elapsedText(s, 12'500), "2.5s");
    s.state = "idle";
    s.finishedAt = 14'000;
    EXPECT_EQ(elapsedText(s, 99'000), "4.0s");
    struct Case {
        std::optional<std::string> reason;
        const char* text;
        const char* mark;
    };
    for (const auto& c : {Case{std::nullopt, "Done", "done"}, Case{"error", "Failed", "failed"},
                          Case{"cancelled", "Stopped", "stopped"}, Case{"end_turn", "Done", "done"}}) {
        s.stopReason = c.reason;
        EXPECT_EQ(stateText(s), c.text);
        EXPECT_EQ(stateMark(s), c.mark);
    }
}

struct Tray : OfflineHost {
    void journal(std::vector<JournalItem> items, bool hasEarlier = false, std::vector<JournalItem> subagents = {}) {
        JournalPage page;
        page.items = std::move(items);
        page.hasEarlier = hasEarlier;
        page.subagents = std::move(subagents);
        m.setJournal(page, "c1");
    }
};

TEST_F(Tray, FollowsTheChatsJournalAndItsTurns) {
    ManualClock clock;
    std::int64_t wall = 100'000;
    SubagentTray tray;
    tray.wallClock = [&] { return wall; };
    tray.setClock(&clock);
    auto s = chat("c1");
    put(s);
    tray.setHost(&m);
    tray.setSessionId("c1");
    EXPECT_FALSE(tray.visible());
    std::vector<JournalItem> j{
        prompt(1, "go"),
        update(2, "subagent_spawned", R"("sessionId":"S","title":"Explore","task":"Find files")"),
        update(3, "tool_call", R"("toolCallId":"i1","title":"Read a.txt","_mgSubagent":"S")"),
    };
    journal(j);
    ASSERT_TRUE(tray.visible());
    auto* chips = tray.chipRows();
    ASSERT_EQ(chips->count(), 1);
    EXPECT_EQ(chips->value(0, "summary").toString(), "Find files");
    EXPECT_EQ(chips->value(0, "stateText").toString(), "Running");
    EXPECT_TRUE(chips->value(0, "isRunning").toBool());

    tray.toggle("S");
    ASSERT_TRUE(tray.hasDetail());
    EXPECT_EQ(tray.detailTitle(), "Explore");
    EXPECT_TRUE(tray.detailRunning());
    ASSERT_EQ(tray.detailRowList()->count(), 1);
    // The row is for the transcript's own entry view of the call.
    EXPECT_EQ(tray.detailRowList()->value(0, "view").toString(), "toolRun");
    const auto calls = tray.detailRowList()->value(0, "details").toMap().value("calls").toList();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].toMap().value("title").toString(), "Read a.txt");
    EXPECT_FALSE(tray.detailRowList()->value(0, "isStreaming").toBool());
    EXPECT_FALSE(tray.showsEarlier()); // the journal has no earlier pages
    EXPECT_TRUE(chips->value(0, "expanded").toBool());

    // It finishes; the next prompt begins a turn and the finished one leaves the tray.
    j.push_back(update(4, "subagent_update", R"("sessionId":"S","state":{"state":"idle"})"));
    journal(j);
    EXPECT_EQ(chips->value(0, "stateText").toString(), "Done");
    EXPECT_FALSE(tray.detailRunning());
    j.push_back(prompt(5, "again"));
    journal(j);
    EXPECT_FALSE(tray.visible());
    EXPECT_FALSE(tray.hasDetail());
    // A click on its row in the transcript brings it back, expanded.
    tray.open("S");
    EXPECT_TRUE(tray.visible());
    EXPECT_EQ(tray.expandedIdText(), "S");
    // Without a connection stopping it is dropped.
    tray.stopExpanded();
    spinFor(50ms);
    EXPECT_EQ(tray.error(), "");
}

TEST_F(Tray, TheEarlierSpinnerStopsWhenTheLoadFailsAndARetryTriesAgain) {
    SubagentTray tray;
    auto s = chat("c1");
    put(s);
    tray.setHost(&m);
    tray.setSessionId("c1");
    // The sub-agent started before the page the model holds.
    journal({update(10, "tool_call", R"("toolCallId":"i1","_mgSubagent":"S")")}, true,
            {update(3, "subagent_spawned", R"("sessionId":"S","title":"Explore")")});
    tray.toggle("S");
    ASSERT_TRUE(tray.hasDetail());
    EXPECT_TRUE(tray.showsEarlier() || tray.loadFailed());
    // Without a connection the earlier pages cannot load: the spinner goes, a retry is offered.
    ASSERT_TRUE(spinUntil([&] { return tray.loadFailed(); }));
    EXPECT_FALSE(tray.showsEarlier());
    tray.retryLoad();
    EXPECT_FALSE(tray.loadFailed() && tray.showsEarlier());
    ASSERT_TRUE(spinUntil([&] { return tray.loadFailed(); }));
}

} } // namespace
} // namespace mgkit::testing
