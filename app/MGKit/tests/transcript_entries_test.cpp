// The entry views' rules: which view an entry gets, and the texts, symbols and states of tool
// calls and runs, thoughts, plans and notices.
#include <gtest/gtest.h>

#include "MGKit/Transcript/DurationText.hpp"
#include "MGKit/Transcript/EntryRoute.hpp"
#include "MGKit/Transcript/EntryTexts.hpp"
#include "MGKit/Transcript/ToolRowWarmUp.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

// Starts from a running call and overwrites its status and times, so the title "Read a.txt" and
// the kind "read" hold for each call unless a test changes them. Times are in milliseconds, and an
// empty finish means the call has not ended.
ToolCallEntry textsCall(std::string id, std::string status, std::int64_t started = 0, std::optional<std::int64_t> finished = {}) {
    auto c = ToolCallEntry::running(std::move(id), "Read a.txt", "read");
    c.status = std::move(status);
    c.startedAt = started;
    c.finishedAt = finished;
    return c;
}

TEST(DurationText, Table) {
    // The value before rounding picks the form: 9.96 is below 10, keeps one decimal and reads
    // "10.0s", while 59.99 is below 60 and reads "60s" rather than a minute. From a minute on the
    // rest is cut off, not rounded: 125.9 gives 2m 05s, and 3725 gives 1h 02m without its 5
    // seconds. Hours do not turn into days. NaN and huge values fall back to "0.0s", but a small
    // negative keeps its sign.
    const std::pair<double, const char*> cases[] = {
        {0, "0.0s"},       {3.14, "3.1s"},     {9.96, "10.0s"},   {-2, "-2.0s"},      {10, "10s"},
        {42.5, "43s"},     {59.6, "60s"},      {59.99, "60s"},    {60, "1m 00s"},     {125.9, "2m 05s"},
        {3599.9, "59m 59s"}, {3600, "1h 00m"}, {3725, "1h 02m"},  {90000, "25h 00m"}, {std::nan(""), "0.0s"},
        {1e300, "0.0s"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationText::format(seconds), text) << seconds;
}

// Each label picks its pattern from its own value: a long video's duration has hours while the
// current time may not.
TEST(DurationText, VideoClockTable) {
    // Fractions are cut off, so 3599.99 stays at 59:59 and the hour appears only at 3600. Minutes
    // are padded to two digits only behind an hour: 62 gives 1:02, but 3723 gives 1:02:03. Unlike
    // the duration format, negative values read as zero.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},          {4.9, "0:04"},        {62, "1:02"},       {247, "4:07"},     {754.2, "12:34"},
        {3599.99, "59:59"},   {3600, "1:00:00"},    {3723, "1:02:03"},  {3720, "1:02:00"}, {360000, "100:00:00"},
        {-1, "0:00"},         {std::nan(""), "0:00"}, {1e300, "0:00"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(DurationText::clock(seconds), text) << seconds;
}

TEST(ToolTexts, ACallsSymbolTitleIdentifierDurationAndState) {
    auto c = textsCall("t1", "completed", 1000, 4500);
    EXPECT_EQ(ToolCallText::symbol(c), "doc.text");
    EXPECT_EQ(ToolCallText::identifier(c, std::nullopt), "tool-call-Read a.txt");
    EXPECT_EQ(ToolCallText::duration(c), "3.5s");
    c.kind = "Read"; // case matters
    EXPECT_EQ(ToolCallText::symbol(c), "wrench.and.screwdriver");
    // The tool's name decides before the kind does: with the same unknown kind the symbol changes
    // from the wrench to the extension.
    c.toolName = "mcp__github__search";
    EXPECT_EQ(ToolCallText::symbol(c), "puzzlepiece.extension");
    // A summary replaces the call's own title, and its text also goes into the identifiers, under
    // the prefix mg-tool- instead of tool-call-.
    const MGCallSummary summary{"Sent to chat Fix", MGTarget::chat("c2")};
    EXPECT_EQ(ToolCallText::title(c, summary), "Sent to chat Fix");
    EXPECT_EQ(ToolCallText::identifier(c, summary), "mg-tool-Sent to chat Fix");
    EXPECT_EQ(ToolCallText::openIdentifier(summary), "mg-tool-open-Sent to chat Fix");
    // A call that ended in the millisecond it started has no duration text at all, rather than
    // "0.0s".
    EXPECT_EQ(ToolCallText::duration(textsCall("t", "completed", 5, 5)), std::nullopt);
    EXPECT_EQ(ToolCallText::duration(textsCall("t", "in_progress", 5)), std::nullopt);

    const std::set<std::string> background{"t1"};
    struct Case {
        const char* status;
        bool inBackground;
        ToolState state;
        ToolCallText::Status shown;
    };
    // The order of the checks matters. An in_progress or pending status shows the spinner even for
    // a call in the background set. After that, membership in the set keeps a call running
    // whatever its status says, so a failed call there is not shown as failed. Outside the set
    // only "failed" counts as a failure; "cancelled" and the empty status count as completed.
    for (const Case k : {Case{"in_progress", false, ToolState::running, ToolCallText::Status::spinner},
                         Case{"pending", true, ToolState::running, ToolCallText::Status::spinner},
                         Case{"failed", true, ToolState::running, ToolCallText::Status::background},
                         Case{"failed", false, ToolState::failed, ToolCallText::Status::none},
                         Case{"cancelled", false, ToolState::completed, ToolCallText::Status::none},
                         Case{"", false, ToolState::completed, ToolCallText::Status::none}}) {
        // The id alone decides membership: t1 is in the set and t2 is not.
        auto call = textsCall(k.inBackground ? "t1" : "t2", k.status);
        EXPECT_EQ(ToolCallText::state(call, background), k.state) << k.status;
        EXPECT_EQ(ToolCallText::status(call, background), k.shown) << k.status;
    }
}

TEST(ToolTexts, TheCommandLineAndTheRawInput) {
    auto c = textsCall("t1", "completed");
    c.toolName = "Bash";
    c.rawInput = JSONValue::parse(R"({"command":"ls -la","url":"a/b"})");
    EXPECT_EQ(ToolCallText::commandLine(c), "$ ls -la");
    ASSERT_TRUE(ToolCallText::rawInput(c));
    // The input is printed with four spaces of indent, and the slash in a/b is not escaped.
    EXPECT_EQ(*ToolCallText::rawInput(c), "{\n    \"command\": \"ls -la\",\n    \"url\": \"a/b\"\n}");
    c.contents.push_back(toolcontent::Media{"a", "image/png"});
    EXPECT_EQ(ToolCallText::rawInput(c), std::nullopt); // any content hides it
    // The command must be a string; a number gives no command line even for Bash.
    c.rawInput = JSONValue::parse(R"({"command":3})");
    EXPECT_EQ(ToolCallText::commandLine(c), std::nullopt);
    // Here the command is a valid string, so the missing command line is due to the tool's name.
    c.toolName = "Shell";
    c.rawInput = JSONValue::parse(R"({"command":"ls"})");
    EXPECT_EQ(ToolCallText::commandLine(c), std::nullopt);
    // With the contents gone, the empty result below can come only from the input being an array
    // instead of an object.
    c.contents.clear();
    c.rawInput = JSONValue::parse(R"([1,2])");
    EXPECT_EQ(ToolCallText::rawInput(c), std::nullopt);
}

TEST(ToolTexts, ARunsHeadlineSummedDurationAndState) {
    // The calls last 1.5 and 2 seconds. The half second between them is not counted, so the sum is
    // 3.5 and not the 4 seconds from first start to last finish.
    const std::vector<ToolCallEntry> done{textsCall("a", "completed", 0, 1500), textsCall("b", "completed", 2000, 4000)};
    EXPECT_EQ(ToolRunText::headline(done), "Used 2 tools");
    EXPECT_DOUBLE_EQ(ToolRunText::totalSeconds(done), 3.5);
    EXPECT_EQ(ToolRunText::duration(done), "3.5s");
    EXPECT_EQ(ToolRunText::state(done, {}), ToolState::completed);
    EXPECT_EQ(ToolRunText::state(done, {"b"}), ToolState::running);
    // The unfinished call adds nothing to the sum, yet the headline counts it and switches from
    // "Used" to "Running".
    const std::vector<ToolCallEntry> mixed{textsCall("a", "failed", 0, 1000), textsCall("b", "pending", 0)};
    EXPECT_EQ(ToolRunText::headline(mixed), "Running 2 tools");
    EXPECT_DOUBLE_EQ(ToolRunText::totalSeconds(mixed), 1.0);
    // Running outranks failed, so a run shows its failure only once no call is running, as the
    // first call alone does in the next check. An empty run is completed.
    EXPECT_EQ(ToolStates::of(std::span<const ToolCallEntry>(mixed)), ToolState::running);
    EXPECT_EQ(ToolStates::of(std::span<const ToolCallEntry>(mixed).first(1)), ToolState::failed);
    EXPECT_EQ(ToolStates::of(std::span<const ToolCallEntry>{}), ToolState::completed);
    EXPECT_EQ(ToolRunText::duration(std::vector<ToolCallEntry>{textsCall("c", "pending")}), std::nullopt);
}

TEST(ToolTexts, WarmUpCallsRunOneOfEachKind) {
    const auto calls = ToolStates::warmUpCalls();
    ASSERT_EQ(calls.size(), 9u);
    EXPECT_EQ(calls[0].id, "warm-up-0");
    EXPECT_EQ(calls[5].kind, "execute");
    EXPECT_EQ(calls[8].title, "other");
    // The state of the whole set is running, so the group made from these calls is displayed as a
    // run in progress.
    EXPECT_EQ(ToolStates::of(std::span<const ToolCallEntry>(calls)), ToolState::running);
    EXPECT_EQ(ToolCallText::symbol(calls[8]), "wrench.and.screwdriver");
}

TEST(ToolRowWarmUp, TheFirstShowsItsGroupForAMomentAndEveryLaterOneStartsHidden) {
    ManualClock clock;
    // The flag lives outside the states and is shared by them: the first state finds it false and
    // sets it, and that is how later ones know to start hidden.
    bool warm = false;
    ToolRowWarmUpState first(clock, warm);
    EXPECT_TRUE(first.isShown());
    EXPECT_TRUE(warm); // at once, not when the moment is over
    ToolRowWarmUpState second(clock, warm);
    EXPECT_FALSE(second.isShown());
    // The group stays for 300 ms: at 299 it is still shown, and one more millisecond hides it.
    clock.advance(std::chrono::milliseconds(299));
    EXPECT_TRUE(first.isShown());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(first.isShown());
    // Nothing is left scheduled, so the second state, hidden from the start, did not leave a timer
    // behind either.
    EXPECT_EQ(clock.pending(), 0u);
    ToolRowWarmUpState third(clock, warm);
    EXPECT_FALSE(third.isShown());

    // The group: open, its header shown, nine running calls of every kind.
    const auto d = ToolRowWarmUpState::details();
    EXPECT_EQ(d["runId"].toString(), "warm-up");
    EXPECT_EQ(d["header"].toString(), "shown");
    EXPECT_TRUE(d["isOpen"].toBool());
    EXPECT_EQ(d["state"].toString(), "running");
    const auto calls = d["calls"].toList();
    ASSERT_EQ(calls.size(), 9);
    EXPECT_EQ(calls[4].toMap()["id"].toString(), "warm-up-4");
    EXPECT_EQ(calls[4].toMap()["symbol"].toString(), "magnifyingglass");
    EXPECT_EQ(calls[4].toMap()["state"].toString(), "running");
}

TEST(ToolTexts, Expansion) {
    // A run without a header to click is open even though the user's choice passed here is false.
    EXPECT_TRUE(Expansion::toolRun(ToolRunHeader::alone, false, false, false));
    EXPECT_FALSE(Expansion::toolRun(ToolRunHeader::shown, std::nullopt, false, false));
    // With no choice by the user, the third argument opens the run; in the check above both
    // defaults are off and it stays closed.
    EXPECT_TRUE(Expansion::toolRun(ToolRunHeader::space, std::nullopt, true, false));
    EXPECT_FALSE(Expansion::toolRun(ToolRunHeader::shown, false, true, true)); // the user's choice wins
    EXPECT_TRUE(Expansion::toolCall(std::nullopt, true));
    EXPECT_FALSE(Expansion::thought(false, true));
}

TEST(EntryTexts, ThoughtPlanAndNotice) {
    const ThoughtEntry t{"th", "hmm", 10'000, 14'000};
    // For a finished thought the current time is not used, so 0 does no harm: 14,000 - 10,000 ms
    // gives 4.0s. With equal start and finish the label has no time.
    EXPECT_EQ(ThoughtText::label(t, false, 0), "Thought for 4.0s");
    EXPECT_EQ(ThoughtText::label({"th", "", 10'000, 10'000}, false, 0), "Thought");
    // While thinking, the current time replaces the recorded finish: 13,100 - 10,000 ms gives
    // 3.1s.
    EXPECT_EQ(ThoughtText::label(t, true, 13'100), "Thinking 3.1s");
    EXPECT_EQ(ThoughtText::label(t, true, 5'000), "Thinking 0.0s"); // started later than now
    EXPECT_EQ(PlanText::symbol("completed"), "checkmark.circle.fill");
    EXPECT_EQ(PlanText::symbol("in_progress"), "circle.dotted.circle");
    // Statuses are matched exactly, and one that is not recognised gets the plain circle of a step
    // not yet begun.
    EXPECT_EQ(PlanText::symbol("Completed"), "circle");
    EXPECT_EQ(PlanText::symbol(""), "circle");
    EXPECT_EQ(NoticeText::symbol(NoticeKind::error), "exclamationmark.triangle.fill");
    EXPECT_EQ(NoticeText::symbol(NoticeKind::stopped), "stop.circle");
}

TEST(EntryRoute, EachKindGetsItsView) {
    // The flags are given by position here and below, so reordering the fields of EntryFlags would
    // silently change what these cases test.
    const EntryFlags latestWorking{true, true, true, std::nullopt, false, true};
    auto said = ChatEntry(entry::Assistant{"a1", "text", {3, 7}});
    auto r = route(said, latestWorking);
    EXPECT_EQ(r.view, EntryView::assistantMessage);
    EXPECT_TRUE(r.isStreaming);
    // The fork point is the end of the message's range {3, 7}, not its start. It is left out when
    // the third flag is off, as checked below.
    EXPECT_EQ(r.forkSeq, 7);
    auto noFade = latestWorking;
    noFade.fadesStreamedText = false;
    EXPECT_FALSE(route(said, noFade).isStreaming);
    EXPECT_FALSE(route(said, EntryFlags{false, false, true, std::nullopt, false, true}).isStreaming);
    EXPECT_EQ(route(said, EntryFlags{true, true, false, std::nullopt, false, true}).forkSeq, std::nullopt);

    // A thought of nothing but white space gets no view, except while it is still being thought,
    // when the row has to show that work is going on.
    auto blank = ChatEntry(ThoughtEntry{"t", " \n\t", 0, 0});
    EXPECT_EQ(route(blank, EntryFlags{}).view, EntryView::nothing);
    auto thinking = route(blank, latestWorking);
    EXPECT_EQ(thinking.view, EntryView::thought);
    EXPECT_TRUE(thinking.isThinking);

    // A single call takes the same path as a group: it becomes a run of one with the header
    // "alone".
    auto single = route(ChatEntry(textsCall("c1", "completed")), EntryFlags{true, false, false, std::nullopt, false, false});
    ASSERT_TRUE(single.run);
    EXPECT_EQ(single.run->header, ToolRunHeader::alone);
    EXPECT_TRUE(single.run->isOpen); // latest
    EXPECT_FALSE(route(ChatEntry(textsCall("c1", "completed")), EntryFlags{}).run->isOpen);
    auto group = ChatEntry(entry::ToolGroup{"g", {textsCall("a", "completed"), textsCall("b", "completed")}});
    EXPECT_EQ(route(group, EntryFlags{false, false, false, true, false, false}).run->header, ToolRunHeader::shown);
    // The fourth flag is an explicit false here, not an absent value; the run then keeps only the
    // header's space and stays closed.
    auto spaced = route(group, EntryFlags{false, false, false, false, true, false});
    EXPECT_EQ(spaced.run->header, ToolRunHeader::space);
    EXPECT_FALSE(spaced.run->isOpen);
    EXPECT_EQ(viewName(route(ChatEntry(entry::Notice{"n", "x", NoticeKind::info}), {}).view), "notice");
    EXPECT_EQ(viewName(route(ChatEntry(entry::DeclinedPrompt{"d", {}}), {}).view), "declinedMessage");
    EXPECT_EQ(viewName(route(ChatEntry(MediaEntry{"m", "a", "video/mp4", {}}), {}).view), "media");

    AgentSession s;
    EXPECT_TRUE(backgroundToolCalls(s).empty());
    s.backgroundTasks.push_back({"b1", "n", "t", "d", std::string("t9"), {}, 0, {}});
    // A task without a tool call id is skipped, and the set holds the call's id t9, not the task's
    // own id b1.
    s.backgroundTasks.push_back({"b2", "n", "t", "d", std::nullopt, {}, 0, {}});
    EXPECT_EQ(backgroundToolCalls(s), std::set<std::string>{"t9"});
}

} } // namespace
} // namespace mgkit
