// The transcript model over a host model that holds a chat's journal, on a clock the test moves:
// opening at the bottom, the first page built a screenful at a time, earlier entries paged in
// near the top, the retry of a failed earlier load, pinning, reveal requests and paced rows.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "transcript_support.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using namespace std::chrono_literals;
using testing::chunk;
using testing::prompt;

namespace ev = mg_proto::messages::events;

// `turns` prompts, each answered with `size` characters.
std::vector<JournalItem> modelTurns(int turns, int size = 400, std::int64_t from = 1) {
    std::vector<JournalItem> out;
    std::int64_t seq = from;
    for (int i = 0; i < turns; ++i) {
        out.push_back(prompt(seq++, "question " + std::to_string(i)));
        out.push_back(chunk(seq++, std::string(std::size_t(size), 'a' + char(i % 26))));
    }
    return out;
}

struct TranscriptModel : ::testing::Test {
    ManualClock clock;
    HostModel host{HostRecord{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true},
                   mg_crypto::KeyPair::generate(), "mgkit test"};
    ChatTranscriptModel model{clock};

    void open(std::vector<JournalItem> items, bool hasEarlier = false) {
        host.setJournal(JournalPage{std::move(items), hasEarlier, {}}, "c1");
        model.setHost(&host);
        model.setSessionId("c1");
    }
    std::string lastRow() const { return model.rows().empty() ? "" : model.rows().back().entry.rowId(); }
    std::string firstRow() const { return model.rows().empty() ? "" : model.rows().front().entry.rowId(); }
    // Every row tells its view's height `h`; with `unmeasured`, only those parking has no height of.
    void measureRows(double h, bool unmeasured = false) {
        for (const auto& r : model.rows())
            if (!unmeasured || !model.parking().heights().contains(r.entry.rowId()))
                model.rowMeasured(QString::fromStdString(r.entry.rowId()), h);
    }
    // A viewport of 600 points over content of `height`, scrolled to `y`.
    void scrollTo(double y, double height = 5000) { model.scrollGeometry(y, 600, height); }
    TranscriptRowState* stateAt(int row) {
        return model.data(model.index(row), ChatTranscriptModel::RowStateRole).value<TranscriptRowState*>();
    }
    // Every row and its view's state show what parking and the media gate hold for it.
    void expectRowsAgree(const std::vector<QPointer<TranscriptRowState>>& states, const char* when) {
        ASSERT_EQ(states.size(), model.rows().size());
        for (std::size_t i = 0; i < states.size(); ++i) {
            const auto& r = model.rows()[i];
            const auto& id = r.entry.rowId();
            EXPECT_EQ(r.isParked, model.parking().parked().contains(id)) << when << " " << id;
            const double* held = model.parking().heldHeight(id);
            EXPECT_EQ(r.heldHeight.has_value(), held != nullptr) << when << " " << id;
            if (r.isParked) {
                EXPECT_EQ(r.parkedHeight, model.parking().heights().at(id)) << when << " " << id;
            }
            EXPECT_EQ(r.mediaReach, model.mediaGate().reach(id)) << when << " " << id;
            ASSERT_TRUE(states[i]) << when;
            EXPECT_EQ(states[i]->isParked(), r.isParked) << when << " " << id;
            EXPECT_EQ(states[i]->heldHeight(), held ? *held : -1.0) << when << " " << id;
            EXPECT_EQ(states[i]->parkedHeight(), r.parkedHeight) << when << " " << id;
            EXPECT_EQ(states[i]->mediaReach(), int(r.mediaReach)) << when << " " << id;
        }
    }
};

TEST_F(TranscriptModel, AChatOpensAtItsBottomAndBuildsItsPageAScreenfulAFrame) {
    QSignalSpy scrolls(&model, &ChatTranscriptModel::scrollRequested);
    open(modelTurns(100));
    EXPECT_FALSE(model.isLoading());
    ASSERT_GE(scrolls.size(), 1);
    EXPECT_EQ(scrolls.front().at(0).toString(), "transcript-bottom");
    // The first frame holds the rows of the newest 2500 characters: 400 + 11 per turn.
    EXPECT_EQ(lastRow(), "chunk-200");
    EXPECT_EQ(model.rows().size(), 13u);
    EXPECT_TRUE(model.scrollState().isSettling);
    EXPECT_TRUE(model.hasEarlier());
    EXPECT_FALSE(model.loadsEarlier()); // not while building
    clock.advance(16ms);
    EXPECT_EQ(model.rows().size(), 25u);
    clock.advance(16ms);
    // The page window: the last 15 user turns.
    EXPECT_EQ(model.rows().size(), 30u);
    EXPECT_FALSE(model.scrollState().builtScreenfuls);
    EXPECT_TRUE(model.scrollState().isSettling);
    clock.advance(1500ms);
    EXPECT_FALSE(model.scrollState().isSettling);
    EXPECT_TRUE(model.isPinnedToBottom());
    EXPECT_EQ(lastRow(), "chunk-200");
    EXPECT_EQ(firstRow(), "user-171");
}

TEST_F(TranscriptModel, EarlierEntriesArePagedInNearTheTopAndHeldInPlace) {
    open(modelTurns(40));
    clock.advance(2s);
    ASSERT_EQ(model.rows().size(), 30u);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy scrolls(&model, &ChatTranscriptModel::scrollRequested);
    scrollTo(2000);
    EXPECT_EQ(model.rows().size(), 30u); // far from the top
    scrollTo(100);
    EXPECT_EQ(model.rows().size(), 60u);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.front().at(1).toInt(), 0); // inserted above the old rows
    EXPECT_EQ(model.scrollState().earlierAnchorId, "user-51");
    // While the page is held, its growth asks no scroll: the view keeps its rows where they
    // stand (it follows its top row), and no other page is asked for, even at the top.
    scrollTo(3100, 9000);
    EXPECT_TRUE(scrolls.isEmpty());
    EXPECT_FALSE(model.scrollState().isNearTop);
    scrollTo(0, 9000);
    EXPECT_TRUE(model.scrollState().isNearTop);
    EXPECT_EQ(model.rows().size(), 60u);
    // Still at the top when the hold ends: the next page comes.
    clock.advance(500ms);
    EXPECT_EQ(model.rows().size(), 80u);
    EXPECT_FALSE(model.hasEarlier());
}

TEST_F(TranscriptModel, TheLastEarlierPageComesNearTheTopAndThenThereIsNoMore) {
    open(modelTurns(40));
    clock.advance(2s);
    scrollTo(2000);
    scrollTo(100);
    ASSERT_EQ(model.rows().size(), 60u);
    scrollTo(3100, 9000);
    EXPECT_FALSE(model.scrollState().isNearTop);
    clock.advance(500ms);
    EXPECT_FALSE(model.scrollState().earlierAnchorId);
    // Near the top again: the rest comes in, and then there is nothing earlier.
    scrollTo(50);
    EXPECT_EQ(model.rows().size(), 80u);
    clock.advance(500ms);
    scrollTo(10);
    EXPECT_EQ(model.rows().size(), 80u);
    EXPECT_FALSE(model.hasEarlier());
}

// Wherever the view stood when the page was asked for, the model asks it for no scroll as the
// page comes in and grows: a place taken at the ask and put back a report later moved the rows
// in view by what the rows above them did meanwhile.
TEST_F(TranscriptModel, AnEarlierPageLeavesTheViewWhereItsRowsStand) {
    for (const double top : {0.0, 100.0, 450.0}) {
        SCOPED_TRACE(top);
        model.setSessionId("");
        open(modelTurns(40));
        clock.advance(2s);
        ASSERT_EQ(model.rows().size(), 30u);
        model.setRowsTop(40);
        scrollTo(2000);
        QSignalSpy scrolls(&model, &ChatTranscriptModel::scrollRequested);
        scrollTo(top);
        ASSERT_EQ(model.rows().size(), 60u);
        EXPECT_TRUE(model.scrollState().earlierAnchorId);
        scrollTo(top + 3000, 9000);
        scrollTo(top + 3040, 9040);
        EXPECT_TRUE(scrolls.isEmpty()) << scrolls.back().at(0).toString().toStdString();
        clock.advance(500ms);
        EXPECT_FALSE(model.scrollState().earlierAnchorId);
    }
}

// The median of the kind: the last reply, just streamed, is 40 times the others, and at the
// mean every reply of the page stood hundreds of pixels too tall until it met the viewport.
TEST_F(TranscriptModel, RowsOfAnEarlierPageStandAtTheMedianHeightOfTheirKindUntilBuilt) {
    open(modelTurns(40));
    clock.advance(2s);
    ASSERT_EQ(model.rows().size(), 30u);
    int k = 0;
    std::string lastReply;
    for (const auto& r : model.rows())
        if (!r.entry.rowId().starts_with("user-")) lastReply = r.entry.rowId();
    for (const auto& r : model.rows()) {
        EXPECT_EQ(r.estimatedHeight, -1) << r.entry.rowId(); // the first page is built at once
        const bool user = r.entry.rowId().starts_with("user-");
        const double h = user ? 40 : r.entry.rowId() == lastReply ? 4000 : 100 + (k++ % 3 == 0) * 20;
        model.rowMeasured(QString::fromStdString(r.entry.rowId()), h);
    }
    const double replies = 100;
    scrollTo(100);
    ASSERT_EQ(model.rows().size(), 60u);
    for (std::size_t i = 0; i < 60; ++i) {
        const auto& r = model.rows()[i];
        const bool user = r.entry.rowId().starts_with("user-");
        EXPECT_DOUBLE_EQ(r.estimatedHeight, i >= 30 ? -1 : user ? 40 : replies) << r.entry.rowId();
    }
    // Rows that come at the end are what the reader looks at: built at once.
    clock.advance(500ms);
    host.apply(HostEvent::read(mg_proto::json::to_value(
        mg_proto::messages::Event{ev::JournalAppended{prompt(200, "one more")}})));
    clock.advance(200ms);
    ASSERT_EQ(lastRow(), "user-200");
    EXPECT_EQ(model.rows().back().estimatedHeight, -1);
}

TEST_F(TranscriptModel, AFailedEarlierLoadIsTriedAgainAfterTwoSeconds) {
    open(modelTurns(3), true); // the host holds earlier pages, but there is no connection
    clock.advance(2s);
    ASSERT_TRUE(model.hasEarlier());
    scrollTo(0, 800);
    EXPECT_EQ(model.scrollState().earlierAttempts, 0);
    clock.advance(1999ms);
    EXPECT_EQ(model.scrollState().earlierAttempts, 0);
    clock.advance(1ms);
    EXPECT_EQ(model.scrollState().earlierAttempts, 1);
    clock.advance(2s);
    EXPECT_EQ(model.scrollState().earlierAttempts, 2);
    // Leaving the top stops asking.
    scrollTo(700, 2000);
    clock.advance(10s);
    EXPECT_EQ(model.scrollState().earlierAttempts, 2);
    EXPECT_EQ(model.rows().size(), 6u);
}

TEST_F(TranscriptModel, AnUpwardDragUnpinsAndJumpingToTheLatestPinsAgain) {
    open(modelTurns(20));
    clock.advance(2s);
    scrollTo(4400);
    EXPECT_TRUE(model.isAtBottom());
    model.setScrollPhase(ChatTranscriptModel::PhaseInteracting);
    EXPECT_FALSE(model.isPinnedToBottom()); // a drag holds the view
    scrollTo(4390);
    EXPECT_FALSE(model.isAtBottom());
    EXPECT_TRUE(model.showsJumpToLatest());
    model.setScrollPhase(ChatTranscriptModel::PhaseIdle);
    QSignalSpy scrolls(&model, &ChatTranscriptModel::scrollRequested);
    model.jumpToLatest();
    EXPECT_TRUE(model.isPinnedToBottom());
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_EQ(scrolls.front().at(0).toString(), "transcript-bottom");
    model.unpin();
    EXPECT_FALSE(model.isAtBottom());
    model.mediaOpened("t7");
    EXPECT_TRUE(model.isMediaOpened("t7"));
}

TEST_F(TranscriptModel, RevealRequestsBringTheirRowIntoViewAndUnknownOnesDoNothing) {
    open(modelTurns(40));
    clock.advance(2s);
    TranscriptReveal reveal;
    QSignalSpy scrolls(&model, &ChatTranscriptModel::scrollRequested);
    reveal.request("c1", std::int64_t(9999));
    model.setReveal(&reveal);
    EXPECT_TRUE(reveal.pending().empty()); // taken, though no entry shows it
    EXPECT_TRUE(scrolls.isEmpty());
    EXPECT_TRUE(model.revealedRowIdText().isEmpty());
    EXPECT_EQ(model.rows().size(), 30u);
    EXPECT_TRUE(model.isAtBottom());

    // A prompt far above the page: the page grows back to it, centred and highlighted.
    reveal.request("c1", std::int64_t(5));
    EXPECT_TRUE(reveal.pending().empty());
    EXPECT_EQ(model.revealedRowIdText(), "user-5");
    EXPECT_EQ(firstRow(), "user-1");
    ASSERT_FALSE(scrolls.isEmpty());
    EXPECT_EQ(scrolls.back().at(0).toString(), "user-5");
    EXPECT_EQ(scrolls.back().at(1).toInt(), ChatTranscriptModel::AnchorCenter);
    EXPECT_FALSE(model.isAtBottom());
    auto revealed = std::find_if(model.rows().begin(), model.rows().end(), [](const auto& r) { return r.isRevealed; });
    ASSERT_NE(revealed, model.rows().end());
    EXPECT_EQ(revealed->entry.rowId(), "user-5");
    clock.advance(1500ms);
    EXPECT_FALSE(model.scrollState().isRevealSettling);
    EXPECT_EQ(model.revealedRowIdText(), "user-5");
    clock.advance(1000ms);
    EXPECT_TRUE(model.revealedRowIdText().isEmpty());
    // A subagent request is handed on.
    QSignalSpy subagents(&model, &ChatTranscriptModel::openSubagentRequested);
    reveal.request("c1", std::string("sub-1"));
    ASSERT_EQ(subagents.size(), 1);
    EXPECT_EQ(subagents.front().at(0).toString(), "sub-1");
}

// A search hit opens a chat whose journal the host does not hold yet: the request waits for its
// newest page instead of being judged against no entries and dropped.
TEST_F(TranscriptModel, ARevealTakenBeforeTheJournalArrivesIsShownWhenItDoes) {
    TranscriptReveal reveal;
    reveal.request("c1", std::int64_t(5));
    model.setReveal(&reveal);
    model.setHost(&host);
    model.setSessionId("c1");
    EXPECT_TRUE(reveal.pending().empty());
    EXPECT_TRUE(model.isLoading());
    QSignalSpy scrolls(&model, &ChatTranscriptModel::scrollRequested);
    host.setJournal(JournalPage{modelTurns(40), false, {}}, "c1");
    EXPECT_EQ(model.revealedRowIdText(), "user-5");
    ASSERT_FALSE(scrolls.isEmpty());
    EXPECT_EQ(scrolls.back().at(0).toString(), "user-5");
    EXPECT_EQ(scrolls.back().at(1).toInt(), ChatTranscriptModel::AnchorCenter);
    EXPECT_FALSE(model.isAtBottom());
}

TEST_F(TranscriptModel, AChatCreatedHerePacesItsRowsAndTheHostJournalIsTakenUpTenTimesASecond) {
    AgentSession s;
    s.id = "c1";
    s.agentId = "claude";
    s.title = "New chat";
    s.activity = AgentActivity::Working;
    host.noteCreated(s);
    model.setHost(&host);
    model.setSessionId("c1");
    EXPECT_FALSE(model.scrollState().isSettling);
    EXPECT_TRUE(model.rows().empty());
    auto append = [&](const JournalItem& i) {
        host.apply(HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{ev::JournalAppended{i}})));
    };
    append(prompt(1, "go"));
    // Taken up at once, then revealed by the pacer's first step.
    EXPECT_EQ(model.rows().size(), 0u);
    clock.advance(0ms);
    EXPECT_EQ(model.rows().size(), 1u);
    EXPECT_TRUE(model.rows().front().appears);
    append(chunk(2, "one"));
    append(chunk(3, " two"));
    // The next take-up waits 0.1 s after the last.
    clock.advance(99ms);
    EXPECT_EQ(model.entryCount(), 1u);
    clock.advance(1ms);
    EXPECT_EQ(model.entryCount(), 2u);
    clock.advance(1s);
    ASSERT_EQ(model.rows().size(), 2u);
    EXPECT_EQ(model.rows().back().route.view, EntryView::assistantMessage);
    EXPECT_TRUE(model.rows().back().isLatest);
    EXPECT_TRUE(model.rows().back().isWorking);
    EXPECT_TRUE(model.showsWorking());
    // While the user drags, the journal waits.
    model.setScrollPhase(ChatTranscriptModel::PhaseInteracting);
    append(prompt(4, "more"));
    clock.advance(500ms);
    EXPECT_EQ(model.entryCount(), 2u);
    model.setScrollPhase(ChatTranscriptModel::PhaseIdle);
    clock.advance(100ms);
    EXPECT_EQ(model.entryCount(), 3u);
}

TEST_F(TranscriptModel, TrailingRowsFollowTheSessionAndAQueuedPromptScrollsToTheBottom) {
    AgentSession s;
    s.id = "c1";
    s.agentId = "claude";
    s.title = "Chat";
    auto changed = [&] {
        host.apply(HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{ev::SessionChanged{s}})));
    };
    changed();
    open(modelTurns(2));
    clock.advance(2s);
    EXPECT_FALSE(model.showsAsleepBadge());
    EXPECT_EQ(model.queuedPromptCount(), 0);
    QSignalSpy scrolls(&model, &ChatTranscriptModel::scrollRequested);
    s.sleeping = true;
    s.queuedPrompts.push_back({"q1", {mg_proto::domain::prompt::Text{"later"}}});
    changed();
    EXPECT_TRUE(model.showsAsleepBadge());
    EXPECT_EQ(model.queuedPromptCount(), 1);
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_EQ(scrolls.front().at(0).toString(), "transcript-bottom");
    // An agent that sleeps while working shows no badge.
    s.activity = AgentActivity::Working;
    changed();
    EXPECT_FALSE(model.showsAsleepBadge());
    EXPECT_EQ(scrolls.size(), 1); // the queue did not change
    EXPECT_TRUE(model.rows().back().isWorking);
    EXPECT_TRUE(model.showsWorking());
}

TEST_F(TranscriptModel, AJournalThatIsNotThereYetShowsTheLoadingPlaceholder) {
    model.setHost(&host);
    model.setSessionId("c1");
    EXPECT_TRUE(model.isLoading());
    host.setJournal(JournalPage{{}, false, {}}, "c1");
    clock.advance(200ms);
    EXPECT_FALSE(model.isLoading()); // an empty journal is a transcript
    EXPECT_EQ(model.count(), 0);
}

// A thought's header is found by its row's id, wherever rows came in above it.
TEST_F(TranscriptModel, AThoughtsHeaderIsFoundByItsRowId) {
    open({prompt(1, "go"), chunk(2, "Thinking it over.", "agent_thought_chunk"), chunk(3, "done"), testing::turnEnded(4)});
    clock.advance(2s);
    std::string thoughtRow;
    for (const auto& r : model.rows())
        if (r.entry.as<ThoughtEntry>()) thoughtRow = r.entry.rowId();
    ASSERT_FALSE(thoughtRow.empty());
    const auto label = model.thoughtLabel(QString::fromStdString(thoughtRow), 10'000);
    EXPECT_FALSE(label.isEmpty());
    EXPECT_EQ(model.thoughtLabel("no such row", 10'000), "");
    EXPECT_EQ(model.thoughtLabel(QString::fromStdString(model.rows().front().entry.rowId()), 10'000), ""); // not a thought
}

// Scrolling a long chat: a step that moves no rule touches no row and tells the view nothing; a
// parking pass changes no role at all (each change made the view walk all its delegates), only
// the state objects of the rows it parks, which agree with parking at every stop.
TEST_F(TranscriptModel, ScrollStepsTouchOnlyWhatParkingChanges) {
    open(modelTurns(15));
    clock.advance(2s);
    ASSERT_EQ(model.rows().size(), 30u);
    measureRows(100);
    // Every row's view holds its state, as the view's rows do.
    std::vector<QPointer<TranscriptRowState>> states;
    int stateChanges = 0;
    for (int i = 0; i < model.rowCount(); ++i) {
        auto* s = model.data(model.index(i), ChatTranscriptModel::RowStateRole).value<TranscriptRowState*>();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(model.data(model.index(i), ChatTranscriptModel::RowStateRole).value<TranscriptRowState*>(), s)
            << "one state a row";
        QObject::connect(s, &TranscriptRowState::changed, [&] { ++stateChanges; });
        states.push_back(s);
    }
    scrollTo(2400, 3000);
    scrollTo(2400 - 310, 3000); // a first view pass learns the heights
    scrollTo(2400 - 620, 3000);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy state(&model, &ChatTranscriptModel::stateChanged);
    stateChanges = 0;
    // Less than half a viewport: no pass, no rule moved.
    scrollTo(2400 - 700, 3000);
    scrollTo(2400 - 760, 3000);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(state.size(), 0);
    EXPECT_EQ(stateChanges, 0);
    // Far enough for a pass that parks the rows at the bottom.
    scrollTo(0, 3000);
    ASSERT_FALSE(model.parking().parked().empty());
    EXPECT_EQ(changed.size(), 0) << "parking names no role";
    std::size_t parkedRows = 0;
    for (const auto& r : model.rows()) parkedRows += r.isParked;
    ASSERT_GT(parkedRows, 1u);
    EXPECT_GE(std::size_t(stateChanges), parkedRows);
    EXPECT_LT(stateChanges, model.rowCount()) << "rows parking left alone were not told";
    EXPECT_GT(state.size(), 0);
    // Back down and up again: every row and its state show what parking holds for it, parked,
    // held or built.
    auto agree = [&](const char* when) { expectRowsAgree(states, when); };
    agree("at the top");
    scrollTo(2400, 3000);
    ASSERT_FALSE(model.parking().holding().empty());
    agree("back at the bottom");
    scrollTo(1000, 3000);
    agree("in the middle");
    clock.advance(400ms); // the held rows are released
    EXPECT_TRUE(model.parking().holding().empty());
    agree("released");
}

// A page of earlier rows goes in above rows that parking and the media's reach hold: after it,
// and as the reader scrolls on, every row shows what they hold for it.
TEST_F(TranscriptModel, AnEarlierPageLeavesTheRowsBelowItAsTheyStand) {
    open(modelTurns(60));
    clock.advance(2s);
    ASSERT_EQ(model.rows().size(), 30u);
    measureRows(300);
    std::vector<QPointer<TranscriptRowState>> states;
    for (int i = 0; i < model.rowCount(); ++i) states.push_back(stateAt(i));
    // Passes down the chat learn the heights, one near its top parks the rows at its end.
    for (double y : {8400.0, 8090.0, 7780.0, 4000.0, 2000.0}) scrollTo(y, 9000);
    ASSERT_FALSE(model.parking().parked().empty());
    expectRowsAgree(states, "before the page");
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    scrollTo(100, 9000);
    ASSERT_EQ(model.rows().size(), 60u);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.front().at(1).toInt(), 0);
    EXPECT_EQ(inserted.front().at(2).toInt(), 29);
    std::vector<QPointer<TranscriptRowState>> all;
    for (int i = 0; i < 30; ++i) all.push_back(stateAt(i));
    all.insert(all.end(), states.begin(), states.end());
    expectRowsAgree(all, "after the page");
    // Built and measured, the page's rows park and unpark with the others. Their views tell
    // their heights through their states.
    for (int i = 0; i < 30; ++i) {
        stateAt(i)->setProperty("measuredHeight", 300.0);
        const auto h = model.parking().heights().find(model.rows()[std::size_t(i)].entry.rowId());
        ASSERT_NE(h, model.parking().heights().end()) << i;
        EXPECT_EQ(h->second, 300.0);
    }
    for (double y : {9000.0 + 2000, 9000.0 + 7780, 9000.0 + 4000, 3000.0, 9000.0}) {
        scrollTo(y, 18000);
        expectRowsAgree(all, ("at " + std::to_string(int(y))).c_str());
    }
}

// Read back fast, pages come one after another, each as soon as the last one's hold ends at the
// top: the rows left far below are parked all the same, so a long read back keeps few rows built.
TEST_F(TranscriptModel, RowsFarBelowAreParkedWhilePagesComeOneAfterAnother) {
    open(modelTurns(150));
    clock.advance(2s);
    ASSERT_EQ(model.rows().size(), 30u);
    measureRows(300, true);
    const std::string end = lastRow();
    double height = 9000;
    for (double y : {8400.0, 8090.0, 7780.0, 4000.0, 2000.0}) scrollTo(y, height);
    scrollTo(100, height);
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        ASSERT_EQ(model.rows().size(), 30u * std::size_t(page + 1));
        ASSERT_TRUE(model.scrollState().earlierAnchorId);
        // The view lays the page out, follows its rows and reads on up to the top.
        measureRows(300, true);
        height += 9000;
        for (double y : {9100.0, 9040.0, 6000.0, 3000.0, 100.0}) scrollTo(y, height);
        clock.advance(std::chrono::milliseconds(int(ChatTranscriptModel::anchorHold * 1000)));
    }
    EXPECT_TRUE(model.parking().parked().contains(end)) << "no row far below was parked: " << model.parking().parked().size();
    EXPECT_GT(model.parking().parked().size(), 60u);
}

// A resize while an earlier page comes in changes the content's height before the view has laid
// the page out: the rows the view shows, below the page in parking's places, are not parked
// as far below; once the view has placed the page, rows far below park again.
TEST_F(TranscriptModel, AResizeBeforeThePageIsLaidOutParksNoRowInView) {
    open(modelTurns(150));
    clock.advance(2s);
    model.setRowsLaidOut(30);
    measureRows(300);
    const std::string end = lastRow();
    for (double y : {8400.0, 8090.0, 7780.0, 4000.0, 2000.0}) scrollTo(y, 9000);
    const std::string shownFirst = model.rows().front().entry.rowId();
    scrollTo(100, 9000);
    ASSERT_EQ(model.rows().size(), 60u);
    ASSERT_TRUE(model.scrollState().earlierAnchorId);
    // Resized: the content takes other heights, the page's rows not placed yet.
    for (double height : {8700.0, 9400.0, 9100.0}) {
        scrollTo(100, height);
        clock.advance(100ms);
    }
    EXPECT_FALSE(model.parking().parked().contains(shownFirst)) << "a row in view was parked";
    // Placed: the view follows its rows and reads on; the rows far below park.
    model.setRowsLaidOut(60);
    measureRows(300, true);
    for (double y : {9100.0, 9040.0, 9000.0}) {
        scrollTo(y, 18100);
        clock.advance(100ms);
    }
    EXPECT_FALSE(model.parking().parked().contains(shownFirst));
    EXPECT_TRUE(model.parking().parked().contains(end)) << "no row far below was parked";
}

// A prompt sent while the view is up the chat takes it to the end and pins it there at once:
// the prompt's rows may grow the content before the view reports its scroll, and the view
// follows that growth only while pinned; an earlier page just come in above let go of its row.
TEST_F(TranscriptModel, ANewPromptPinsTheViewToTheEnd) {
    std::int64_t seq = 1000;
    for (const double top : {2000.0, 100.0}) {
        SCOPED_TRACE(top);
        model.setSessionId("");
        open(modelTurns(40));
        clock.advance(2s);
        scrollTo(18000 - 600, 18000);
        scrollTo(top, 18000);
        ASSERT_FALSE(model.isPinnedToBottom());
        EXPECT_EQ(model.scrollState().earlierAnchorId.has_value(), top < 600);
        QSignalSpy scrolls(&model, &ChatTranscriptModel::scrollRequested);
        host.apply(HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{ev::JournalAppended{prompt(seq++, "next")}})));
        clock.advance(200ms);
        ASSERT_FALSE(scrolls.isEmpty());
        EXPECT_EQ(scrolls.back().at(0).toString(), "transcript-bottom");
        EXPECT_TRUE(model.isPinnedToBottom());
        // The view follows the content the prompt's rows grew while it is pinned.
        scrollTo(18300 - 600, 18300);
        EXPECT_TRUE(model.isPinnedToBottom());
        EXPECT_FALSE(model.scrollState().earlierAnchorId);
    }
}

// The jump to the latest row just after an earlier page came in pins the view at once, as a
// prompt does, and the end growing after it (a turn streaming) keeps it pinned.
TEST_F(TranscriptModel, TheJumpToTheLatestRowPinsTheViewWhileAnEarlierPageIsHeld) {
    open(modelTurns(40));
    clock.advance(2s);
    scrollTo(18000 - 600, 18000);
    scrollTo(100, 18000);
    ASSERT_TRUE(model.scrollState().earlierAnchorId);
    QSignalSpy scrolls(&model, &ChatTranscriptModel::scrollRequested);
    model.jumpToLatest();
    ASSERT_FALSE(scrolls.isEmpty());
    EXPECT_EQ(scrolls.back().at(0).toString(), "transcript-bottom");
    EXPECT_TRUE(model.isPinnedToBottom());
    EXPECT_FALSE(model.scrollState().earlierAnchorId);
    for (double height : {27000.0, 27400.0, 28000.0}) {
        scrollTo(height - 600, height);
        EXPECT_TRUE(model.isPinnedToBottom()) << height;
    }
    clock.advance(std::chrono::milliseconds(int(ChatTranscriptModel::anchorHold * 1000) + 100));
    EXPECT_TRUE(model.isPinnedToBottom());
}

TEST_F(TranscriptModel, NewJournalItemsTouchOnlyTheRowsTheyChange) {
    open(modelTurns(5));
    clock.advance(2s);
    ASSERT_EQ(model.rows().size(), 10u);
    const auto firstText = model.rows().front().entry;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    auto append = [&](const JournalItem& i) {
        host.apply(HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{ev::JournalAppended{i}})));
        clock.advance(200ms);
    };
    auto changedRows = [&] {
        std::set<int> rows;
        for (const auto& c : changed)
            for (int r = c.at(0).value<QModelIndex>().row(); r <= c.at(1).value<QModelIndex>().row(); ++r) rows.insert(r);
        return rows;
    };

    // A streamed chunk grows the last reply and nothing else.
    append(chunk(11, " and more"));
    const auto* said = model.rows().back().entry.as<entry::Assistant>();
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->text.view().ends_with(" and more"));
    EXPECT_EQ(changedRows(), std::set<int>{9});
    EXPECT_EQ(inserted.size() + removed.size(), 0);

    // A new prompt is one row more; of the others only the reply that stopped being the latest.
    changed.clear();
    append(prompt(12, "next question"));
    ASSERT_EQ(model.rows().size(), 11u);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 10);
    EXPECT_EQ(removed.size(), 0);
    for (int r : changedRows()) EXPECT_EQ(r, 9);

    // A reply after it, then chunks into that reply: each time only the newest row moves.
    inserted.clear();
    append(chunk(13, "answer"));
    changed.clear();
    for (int i = 0; i < 5; ++i) append(chunk(14 + i, " word"));
    EXPECT_EQ(changedRows(), std::set<int>{11});
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(model.rows().front().entry, firstText);
    EXPECT_EQ(model.rows().back().entry.as<entry::Assistant>()->text, "answer word word word word word");

    // A journal the host replaced, its end no longer the one shown, is taken up whole.
    auto items = host.journals().at("c1");
    items.back() = chunk(items.back().seq, " said again");
    items.push_back(chunk(items.back().seq + 1, " twice"));
    host.setJournal(JournalPage{items, false, {}}, "c1");
    clock.advance(200ms);
    EXPECT_EQ(model.rows().back().entry.as<entry::Assistant>()->text, "answer word word word word said again twice");
}

} } // namespace
} // namespace mgkit
