/*
 * Checks the pacing state directly, with entries and times passed in by hand, so no clock or timer
 * takes part. Most tests start from fresh(), which records an empty transcript under a key;
 * entries given later under that key become pending steps, advance() takes them, and shown() gives
 * the view reached so far. Entries recorded by showAll() count as seen, and so do entries that
 * later appear in front of them. Times must move forward between calls, because a step that has
 * waited a second is taken in a batch. The splitting of text into blocks and the catch-up rule for
 * connections are checked here too.
 */
#include <gtest/gtest.h>

#include "MGKit/Chat/TextBlocks.hpp"
#include "MGKit/Chat/TranscriptPacing.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using Entries = std::vector<ChatEntry>;
using S = TranscriptStep;

ChatEntry said(std::string id, std::string text) { return entry::Assistant{std::move(id), std::move(text), {1, 1}}; }
ChatEntry user(std::string id) { return entry::User{std::move(id), {}}; }
ChatEntry media(std::string id) { return MediaEntry{std::move(id), "a", "image/png", {}}; }
ToolCallEntry call(std::string id, std::string status) {
    auto c = ToolCallEntry::running(std::move(id), "Read", "read");
    c.status = std::move(status);
    // Tests compare this field to see that a completed call shown as running has lost its finish
    // time.
    if (c.status == "completed")
        c.finishedAt = 5;
    return c;
}
ChatEntry group(std::vector<ToolCallEntry> calls) {
    // Named before the calls are moved away. The list must hold at least one call, since front()
    // on an empty vector is undefined.
    std::string id = "group-" + calls.front().id;
    return entry::ToolGroup{std::move(id), std::move(calls)};
}
ChatEntry sub(std::string id, std::string state) {
    SubagentEntry s;
    s.id = std::move(id);
    s.state = std::move(state);
    // Every state but running gets a stop reason and a finish time, so a view that still shows the
    // item running has something to hide.
    if (s.state != "running") {
        s.stopReason = "end_turn";
        s.finishedAt = 9;
    }
    return s;
}

// A pacing that starts a transcript empty, so that everything after is paced.
TranscriptPacing fresh(const std::string& key = "chat") {
    TranscriptPacing p;
    // Recording no rows still sets the key. Without it shown() would treat the key as a different
    // one and return everything at once.
    p.showAll(Entries{}, key);
    return p;
}

// Takes steps until none is left and returns them grouped by advance() call. The time is a
// reference, so a later drain goes on from where this one ended. With 0.1 s between calls, steps
// pending from the start turn into a batch after about ten calls.
std::vector<std::vector<S>> drain(TranscriptPacing& p, const Entries& e, double& now, double step = 0.1) {
    std::vector<std::vector<S>> out;
    // The limit ends the loop if advance() keeps returning steps, so a failure shows as a wrong
    // result and not as a hang.
    for (int guard = 0; guard < 100; ++guard) {
        auto s = p.advance(e, now);
        if (!s)
            break;
        out.push_back(s->steps);
        now += step;
    }
    return out;
}

TEST(TextBlocksPacing, BlockStartsAndPrefixes) {
    EXPECT_EQ(TextBlocks::count(""), 0u);
    // Lines that are empty or hold just spaces do not make a block.
    EXPECT_EQ(TextBlocks::count("\n\n  \n"), 0u);
    EXPECT_EQ(TextBlocks::count("a\n\nb\n\n\nc"), 3u);
    // A fence is one block, blank lines inside it included; a paragraph right after it is another.
    EXPECT_EQ(TextBlocks::count("intro\n```\nx\n\ny\n```\nafter"), 3u);
    EXPECT_EQ(TextBlocks::count("  ```cpp\n\n```"), 1u);
    // A prefix runs up to the start of the next block, so zero blocks still include the blank
    // lines in front of the first, and two blocks keep the blank line after them.
    EXPECT_EQ(TextBlocks::prefix("\n\nx", 0), "\n\n");
    EXPECT_EQ(TextBlocks::prefix("a\n\nb\n\nc", 2), "a\n\nb\n\n");
    // Asking for more blocks than there are returns the whole text.
    EXPECT_EQ(TextBlocks::prefix("a\n\nb", 5), "a\n\nb");
    // CR LF ends a line like LF.
    EXPECT_EQ(TextBlocks::count("a\r\n\r\nb"), 2u);
}

TEST(TranscriptPacing, ShownWithAnotherKeyIsTheWholeView) {
    Entries e = {user("u"), group({call("a", "completed")})};
    // This pacing has no key yet, so chat does not match it; the whole view still takes over its
    // working flag.
    TranscriptPacing none;
    none.isWorking = true;
    EXPECT_EQ(none.shown(e, "chat"), TranscriptPacing::whole(e, true));
    auto p = fresh("other");
    EXPECT_EQ(p.shown(e, "chat"), TranscriptPacing::whole(e, false));
    auto w = TranscriptPacing::whole(e, false);
    // A group with no later entry but media is the latest one and is drawn open.
    EXPECT_EQ(w.openGroups, std::set<std::string>{"group-a"});
    // A media entry after the latest group leaves it the latest.
    e.push_back(media("m"));
    EXPECT_EQ(TranscriptPacing::whole(e, false).openGroups, std::set<std::string>{"group-a"});
}

TEST(TranscriptPacing, EmptyRowsDrawNothing) {
    auto p = fresh();
    // The entries are new and no step has been taken, so neither the rows nor the open and spaced
    // sets may mention them.
    auto v = p.shown(Entries{said("a", "x"), group({call("c", "completed")})}, "chat");
    EXPECT_TRUE(v.entries.empty());
    EXPECT_TRUE(v.openGroups.empty());
    EXPECT_TRUE(v.spacedGroups.empty());
}

TEST(TranscriptPacing, StopWorkingIsTheLastStep) {
    auto p = fresh();
    p.isWorking = true;
    // Starting to work is not a step: the indicator shows at once and there is nothing to animate.
    // Stopping is a step, and the indicator stays until it is taken.
    EXPECT_EQ(p.advance(Entries{}, 0), std::nullopt);
    EXPECT_TRUE(p.showsWorking());
    p.isWorking = false;
    auto s = p.advance(Entries{}, 1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->steps, std::vector<S>{S::stopWorking()});
    EXPECT_DOUBLE_EQ(s->duration, 0.22);
    EXPECT_FALSE(p.showsWorking());
}

TEST(TranscriptPacing, ObservingNothingPendingKeepsTheFirstStopWorkingTime) {
    auto p = fresh();
    p.isWorking = true;
    p.observe(Entries{}, 1);
    p.isWorking = false;
    p.observe(Entries{}, 2);
    p.observe(Entries{}, 3);
    // The stop became pending at 2. Observing again at 3 must keep that time, or repeated updates
    // would keep resetting the wait and the lag rule would not be reached.
    EXPECT_EQ(p.pendingSince(), (std::map<S, double>{{S::stopWorking(), 2.0}}));
}

TEST(TranscriptPacing, ParagraphsAppearOneByOne) {
    auto p = fresh();
    Entries e = {said("a", "one\n\ntwo\n\nthree")};
    // The first paragraph comes with the row itself, so block numbers count from zero: three
    // paragraphs give the reveal, then blocks 1 and 2.
    EXPECT_EQ(p.pendingSteps(e), (std::vector<S>{S::reveal("a"), S::block("a", 1), S::block("a", 2)}));
    std::vector<std::string> texts;
    double now = 0;
    while (auto s = p.advance(e, now)) {
        texts.push_back(p.shown(e, "chat").entries.at(0).as<entry::Assistant>()->text.str());
        now += 0.1;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"one\n\n", "one\n\ntwo\n\n", "one\n\ntwo\n\nthree"}));
}

TEST(TranscriptPacing, ALongRunOfWaitingParagraphsIsNamedByItsFirstStepsAndItsLast) {
    auto p = fresh();
    std::string text;
    // Every paragraph ends in a blank line, so there are exactly 1000 blocks, the last of them
    // numbered 999.
    for (int i = 0; i < 1000; ++i) text += "paragraph " + std::to_string(i) + "\n\n";
    Entries e = {said("a", text)};
    double now = 0;
    ASSERT_TRUE(p.advance(e, now)); // the row, with its first paragraph
    const auto steps = p.pendingSteps(e);
    std::vector<S> expected;
    for (int n = 1; n <= TranscriptPacing::maxBlockSteps; ++n) expected.push_back(S::block("a", n));
    // The list stays short however long the text is, yet ends on the real last block. A batch that
    // takes the whole list therefore reaches the end of the text.
    expected.push_back(S::block("a", 999));
    EXPECT_EQ(steps, expected);
    // On time, one paragraph at a time and at the shortest step.
    now = 0.3;
    auto s = p.advance(e, now);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->steps, std::vector<S>{S::block("a", 1)});
    EXPECT_DOUBLE_EQ(s->duration, TranscriptPacing::minStepDuration);
    // Block 1 is the second paragraph, so two are now shown; the numbers skipped in the list have
    // not been jumped over.
    EXPECT_EQ(p.rows().at("a").blocks, 2);
    // Lagging a second, the batch ends on the last paragraph: all of it shows.
    now = 1.5;
    // The waiting blocks have been pending for more than a second, so the list is taken as one
    // batch and the count goes from 2 to 1000.
    s = p.advance(e, now);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->steps.back(), S::block("a", 999));
    EXPECT_EQ(p.rows().at("a").blocks, 1000);
    EXPECT_EQ(p.shown(e, "chat").entries.at(0).as<entry::Assistant>()->text, text);
    EXPECT_TRUE(p.pendingSteps(e).empty());
}

TEST(TranscriptPacing, TheShownPrefixOfAReplySharesItsText) {
    auto p = fresh();
    Entries e = {said("a", "one\n\ntwo\n\nthree")};
    ASSERT_TRUE(p.advance(e, 0));
    const auto shown = p.shown(e, "chat").entries.at(0).as<entry::Assistant>()->text;
    EXPECT_EQ(shown, "one\n\n");
    // The same address means the prefix is a view into the entry's text and not a copy, so
    // stepping through a long reply does not copy it at each paragraph.
    EXPECT_EQ(shown.data(), e[0].as<entry::Assistant>()->text.data());
}

TEST(TranscriptPacing, ShowAllLeavesLaterBlocksOfTheLatestMessageToPacing) {
    TranscriptPacing p;
    p.showAll(Entries{said("old", "a\n\nb"), said("a", "1\n\n2\n\n3")}, "chat");
    // The latest message keeps a real count, here 3, while the older one is marked as all shown.
    // When a fourth paragraph arrives, block 3 is pending; a latest message marked as all would
    // show it without a step.
    EXPECT_EQ(p.rows().at("a").blocks, 3);
    EXPECT_EQ(p.rows().at("old").blocks, TranscriptPacing::all);
    EXPECT_EQ(p.pendingSteps(Entries{said("old", "a\n\nb"), said("a", "1\n\n2\n\n3\n\n4")}),
              std::vector<S>{S::block("a", 3)});
}

TEST(TranscriptPacing, ClipOfOneEntry) {
    TranscriptPacing p;
    using RP = TranscriptPacing::RowProgress;
    // The first number limits the paragraphs and the second the calls. The third flag keeps a
    // single call drawn as a group.
    auto text = said("a", "1\n\n2\n\n3\n\n4\n\n5");
    EXPECT_EQ(p.shown(text, RP{2, 1, false, true}).as<entry::Assistant>()->text, "1\n\n2\n\n");
    EXPECT_EQ(p.shown(text, RP{5, 1, false, true}), text);
    auto g = group({call("a", "completed"), call("b", "in_progress")});
    auto none = p.shown(g, RP{1, 0, false, true});
    ASSERT_TRUE(none.is<entry::ToolGroup>());
    EXPECT_TRUE(none.as<entry::ToolGroup>()->calls.empty());
    auto single = p.shown(g, RP{1, 1, false, true});
    ASSERT_TRUE(single.is<ToolCallEntry>());
    // The lone call keeps the row id of its group, so the row stays the same one when it grows
    // into a group later.
    EXPECT_EQ(single.rowId(), g.rowId());
    auto spaced = p.shown(g, RP{1, 1, true, true});
    ASSERT_TRUE(spaced.is<entry::ToolGroup>());
    EXPECT_EQ(spaced.as<entry::ToolGroup>()->calls.size(), 1u);
}

TEST(TranscriptPacing, FinishedItemsLookRunningUntilTheirFinishStep) {
    auto p = fresh();
    Entries running = {said("t", "x"), sub("s", "running"), ChatEntry(call("c", "in_progress"))};
    double now = 0;
    // Gets both items shown as running, which is what makes their finishes steps of their own
    // afterwards.
    drain(p, running, now);
    Entries done = {said("t", "x"), sub("s", "completed"), ChatEntry(call("c", "completed"))};
    auto v = p.shown(done, "chat");
    // The view gives back a running copy, with the stop reason and finish time cleared, although
    // the entries passed in are already finished.
    EXPECT_EQ(v.entries.at(1).as<SubagentEntry>()->state, "running");
    EXPECT_EQ(v.entries.at(1).as<SubagentEntry>()->stopReason, std::nullopt);
    EXPECT_EQ(v.entries.at(1).as<SubagentEntry>()->finishedAt, std::nullopt);
    EXPECT_EQ(v.entries.at(2).as<ToolCallEntry>()->status, "in_progress");
    EXPECT_EQ(v.entries.at(2).as<ToolCallEntry>()->finishedAt, std::nullopt);
    EXPECT_EQ(p.pendingSteps(done), (std::vector<S>{S::finish("s"), S::finish("c")}));
    drain(p, done, now);
    EXPECT_EQ(p.shown(done, "chat").entries, done);
}

// What the pacing says it shows unchanged is exactly what it shows unchanged: the transcript
// skips comparing those rows with their entries' numbers.
TEST(TranscriptPacing, AnEntryShownWholeIsTheGivenEntry) {
    auto p = fresh();
    double now = 0;
    Entries running = {sub("s", "running"), ChatEntry(call("c", "in_progress")),
                       group({call("g1", "in_progress"), call("g2", "in_progress")})};
    drain(p, running, now); // shown running: their finishes are steps still to come
    using RP = TranscriptPacing::RowProgress;
    const RP whole = RP::whole(), partial{2, 1, false, true}, oneCall{1, 1, false, true}, spaced{1, 1, true, true};
    const std::vector<std::pair<ChatEntry, RP>> cases = {
        {said("a", "1\n\n2\n\n3"), whole},
        {said("a", "1\n\n2\n\n3"), partial},
        {user("u"), partial},
        {media("m"), whole},
        {ChatEntry(call("c", "completed")), whole},     // finished, still shown running
        {ChatEntry(call("c", "in_progress")), whole},
        {ChatEntry(call("other", "completed")), whole}, // never shown running
        {group({call("x", "completed"), call("y", "completed")}), whole},
        {group({call("x", "completed"), call("y", "completed")}), oneCall},
        {group({call("x", "completed")}), oneCall},
        {group({call("x", "completed")}), spaced},
        {group({call("g1", "completed"), call("g2", "in_progress")}), whole},
        {sub("s", "completed"), whole},
        {sub("s", "running"), whole},
        {sub("t", "completed"), whole},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& [entry, progress] = cases[i];
        // The expected answer is worked out from shown() itself, so an error either way fails:
        // calling a changed entry whole would leave a stale row, and calling an unchanged one
        // changed would fail to match.
        EXPECT_EQ(p.showsWhole(entry, progress), p.shown(entry, progress) == entry) << "case " << i;
    }
    // In a paced transcript, each entry names the given one it is, or none for a paced copy.
    Entries done = {sub("s", "completed"), ChatEntry(call("c", "completed")), user("u")};
    drain(p, Entries{sub("s", "running"), ChatEntry(call("c", "in_progress")), user("u")}, now);
    const auto v = p.shown(done, "chat");
    ASSERT_EQ(v.sources.size(), v.entries.size());
    // The subagent and the call are still drawn as running copies and have no source, written as
    // -1; the user entry is the third one given, index 2.
    EXPECT_EQ(v.sources, (std::vector<std::ptrdiff_t>{-1, -1, 2}));
    for (std::size_t k = 0; k < v.entries.size(); ++k) {
        if (v.sources[k] >= 0) {
            EXPECT_EQ(v.entries[k], done[std::size_t(v.sources[k])]);
        }
    }
    drain(p, done, now);
    EXPECT_EQ(p.shown(done, "chat").sources, (std::vector<std::ptrdiff_t>{0, 1, 2}));
    EXPECT_EQ(TranscriptPacing::whole(done, false).sources, (std::vector<std::ptrdiff_t>{0, 1, 2}));
}

// A view taking over what an earlier view of the same entries (or of them less a page in front)
// showed whole is the view made afresh, as the pacer moves on and as the page comes.
TEST(TranscriptPacing, AViewTakingOverAnEarlierOneIsTheViewMadeAfresh) {
    auto p = fresh();
    double now = 0;
    Entries e = {user("u"), said("a", "1\n\n2\n\n3"), ChatEntry(call("c", "in_progress")), sub("s", "running"),
                 said("b", "4\n\n5")};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(p.advance(e, now));
        now += 0.1;
    }
    Entries done = e;
    // The two steps taken so far do not reach these rows, so they finish before they are revealed.
    done[2] = ChatEntry(call("c", "completed"));
    done[3] = sub("s", "completed");
    for (int round = 0; round < 6; ++round) {
        auto earlier = p.shown(done, "chat");
        if (!p.advance(done, now)) break;
        now += 0.1;
        const auto fresh = p.shown(done, "chat");
        // The earlier view was made before this round's step and is given up by the move, so each
        // round makes its own. The last argument is the number of entries added in front, here
        // none.
        EXPECT_EQ(p.shown(done, "chat", std::move(earlier), 0), fresh) << "round " << round;
    }
    drain(p, done, now);
    // A page of earlier entries in front, shown whole.
    auto earlier = p.shown(done, "chat");
    Entries paged = {user("u0"), said("a0", "x\n\ny"), group({call("old", "completed")})};
    paged.insert(paged.end(), done.begin(), done.end());
    // Makes the page's rows known to the pacing before both views are made.
    p.observe(paged, now);
    const auto fresh = p.shown(paged, "chat");
    EXPECT_EQ(p.shown(paged, "chat", std::move(earlier), 3), fresh);
}

// Entries put in front and taken alone leave the pacing that taking them all gives, and a view
// of them in front of the earlier one is the view made afresh.
TEST(TranscriptPacing, EarlierEntriesTakenAloneAreAsAllTakenAgain) {
    Entries e = {user("u"), said("a", "1\n\n2\n\n3"), ChatEntry(call("c", "in_progress")), sub("s", "running"),
                 group({call("g", "completed"), call("h", "completed")}), said("b", "4\n\n5")};
    // The page holds a running call and a running subagent, so the record of items shown running
    // has to take them in as well.
    const Entries front = {user("u0"), said("a0", "x\n\ny"), group({call("old", "completed")}),
                           ChatEntry(call("r0", "in_progress")), sub("s0", "running")};
    Entries all = front;
    all.insert(all.end(), e.begin(), e.end());
    for (const bool observed : {false, true}) {
        TranscriptPacing alone;
        alone.showAll(e, "chat");
        double now = 0;
        if (observed) {
            // The second round replaces the state with one that was stepped through from empty, so
            // both ways of reaching a full view are covered.
            alone = fresh();
            drain(alone, e, now);
        }
        // The copy and the earlier view must both be taken before the front entries go in; after
        // that the two pacings follow different paths.
        auto again = alone;
        auto earlier = alone.shown(e, "chat");
        if (observed) {
            alone.observeBefore(front);
            again.observe(all, now);
        } else {
            alone.showAllBefore(front);
            again.showAll(all, "chat");
        }
        EXPECT_EQ(alone.rows(), again.rows()) << observed;
        EXPECT_EQ(alone.runningShown(), again.runningShown()) << observed;
        EXPECT_EQ(alone.pendingSteps(all), again.pendingSteps(all)) << observed;
        const auto made = again.shown(all, "chat");
        EXPECT_EQ(alone.shownBefore(all, "chat", std::move(earlier), front.size()), made) << observed;
    }
    {
        // Taken over while the pacing does not know the entries in front, they show whole.
        TranscriptPacing before;
        before.showAll(e, "chat");
        auto unknown = before.shown(e, "chat");
        EXPECT_EQ(before.shownBefore(all, "chat", std::move(unknown), front.size()), before.shown(all, "chat"));
    }
}

TEST(TranscriptPacing, ACallFinishedWhenRevealedNeedsNoFinish) {
    auto p = fresh();
    Entries e = {ChatEntry(call("c", "completed"))};
    double now = 0;
    // The call was not shown running before, so the reveal shows it completed and no finish step
    // follows.
    EXPECT_EQ(drain(p, e, now), (std::vector<std::vector<S>>{{S::reveal("c")}}));
}

TEST(TranscriptPacing, UnseenFinishedGroupRevealsThenFoldsAlone) {
    Entries e = {group({call("a", "completed"), call("b", "completed"), call("c", "completed")}), said("z", "end")};
    auto p = fresh();
    const auto steps = p.pendingSteps(e);
    // The reveal brings the first call, the group step turns the row into a group, and calls 1 and
    // 2 add the others. The fold comes because z follows the group, and z waits until after it.
    EXPECT_EQ(steps, (std::vector<S>{S::reveal("a"), S::group("a"), S::call("a", 1), S::call("a", 2), S::fold("a"),
                                     S::reveal("z")}));
    // Lagging a second: the steps before the fold go together, then the fold alone.
    p.observe(e, 0);
    auto first = p.advance(e, 1.0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->steps, (std::vector<S>{S::reveal("a"), S::group("a"), S::call("a", 1), S::call("a", 2)}));
    EXPECT_DOUBLE_EQ(first->duration, 0.22);
    auto second = p.advance(e, 1.1);
    ASSERT_TRUE(second);
    // The fold is overdue as well, but it gets a step of its own and z is not added to it, so the
    // group is seen complete before it closes.
    EXPECT_EQ(second->steps, std::vector<S>{S::fold("a")});
    auto v = p.shown(e, "chat");
    EXPECT_TRUE(v.openGroups.empty());
}

TEST(TranscriptPacing, LatestOrUserExpandedGroupsNeverFold) {
    Entries latest = {group({call("a", "completed")}), media("m")};
    auto p = fresh();
    double now = 0;
    drain(p, latest, now);
    EXPECT_EQ(p.shown(latest, "chat").openGroups, std::set<std::string>{"group-a"});

    Entries expanded = {group({call("a", "completed")}), said("z", "x")};
    auto q = fresh();
    // Named by the row id, which is the first call's id, and not by group-a. Without it this group
    // would fold, because z comes after it.
    q.userExpanded = {"a"};
    for (const auto& s : q.pendingSteps(expanded))
        EXPECT_NE(s.kind, S::Kind::fold);
}

TEST(TranscriptPacing, OneCallGroupGrowsUnderTheSameRow) {
    auto p = fresh();
    double now = 0;
    Entries one = {ChatEntry(call("a", "in_progress"))};
    drain(p, one, now);
    Entries two = {group({call("a", "in_progress"), call("b", "in_progress")})};
    // The row is already shown for its first call, so there is no second reveal: it becomes a
    // group and then gains the other call.
    EXPECT_EQ(p.pendingSteps(two), (std::vector<S>{S::group("a"), S::call("a", 1)}));
    p.advance(two, now);
    auto v = p.shown(two, "chat");
    EXPECT_EQ(v.spacedGroups, std::set<std::string>{"group-a"});
    EXPECT_EQ(v.openGroups, std::set<std::string>{"group-a"});
    ASSERT_TRUE(v.entries.at(0).is<entry::ToolGroup>());
    // One step was taken, so the group is open and spaced but holds just its first call.
    EXPECT_EQ(v.entries.at(0).as<entry::ToolGroup>()->calls.size(), 1u);
}

TEST(TranscriptPacing, DurationsFollowThePendingCount) {
    struct Case {
        int paragraphs;
        double duration;
    };
    // The duration is 0.44 s over the pending steps, kept within 0.08 and 0.22 s. One paragraph
    // would give 0.44 and is cut to 0.22; ten would give 0.044 and are raised to 0.08.
    for (auto c : {Case{1, 0.22}, Case{2, 0.22}, Case{3, 0.44 / 3}, Case{4, 0.11}, Case{5, 0.088}, Case{10, 0.08}}) {
        std::string text;
        for (int i = 0; i < c.paragraphs; ++i)
            text += "p\n\n";
        auto p = fresh();
        auto s = p.advance(Entries{said("a", text)}, 0);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->steps.size(), 1u);
        EXPECT_NEAR(s->duration, c.duration, 1e-9) << c.paragraphs;
    }
}

TEST(TranscriptPacing, EarlierPagesShowWholeAndProduceNoSteps) {
    TranscriptPacing p;
    p.showAll(Entries{said("b", "x")}, "chat");
    // The group stands before b, which is already known, so it counts as an earlier page and not
    // as something new.
    Entries e = {group({call("old", "completed")}), said("b", "x")};
    EXPECT_TRUE(p.pendingSteps(e).empty());
    auto v = p.shown(e, "chat");
    ASSERT_EQ(v.entries.size(), 2u);
    // A one-call earlier group is still drawn as a group, closed.
    EXPECT_TRUE(v.entries[0].is<entry::ToolGroup>());
    EXPECT_TRUE(v.openGroups.empty());
    p.observe(e, 0);
    // Observing records the group's row as fully shown, under its first call's id, so it has
    // nothing left to step through.
    EXPECT_EQ(p.rows().at("old"), TranscriptPacing::RowProgress::whole());
}

TEST(TranscriptPacing, ShowAllWithANewKeyForgetsRows) {
    TranscriptPacing p;
    p.showAll(Entries{said("a", "x")}, "one");
    p.userExpanded = {"c"};
    p.showAll(Entries{}, "two");
    EXPECT_TRUE(p.rows().empty());
    EXPECT_EQ(p.key(), "two");
    // A new key drops the row progress, but the calls the user expanded are kept.
    EXPECT_EQ(p.userExpanded, std::set<std::string>{"c"});
}

TEST(TranscriptCatchUp, PacesOnlyOnTheSameConnection) {
    TranscriptCatchUp c;
    // The first call with a new number answers no and remembers it, so the next call with the same
    // number answers yes.
    EXPECT_FALSE(c.paces(3));
    EXPECT_TRUE(c.paces(3));
    EXPECT_FALSE(c.paces(4));
    EXPECT_TRUE(c.paces(4));
    // start() records the number beforehand, so even the first question about 5 is answered yes.
    c.start(5);
    EXPECT_TRUE(c.paces(5));
}

} } // namespace
} // namespace mgkit
