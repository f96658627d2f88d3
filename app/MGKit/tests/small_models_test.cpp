// The small models of the chat and workspace screens: terminal texts, badge texts, typing
// activity on a hand-moved clock, Unity controls and terminal viewer identity.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "MGKit/Model/TypingActivity.hpp"
#include "MGKit/Model/UnityControlsModel.hpp"
#include "MGKit/Records/AgentTerminalText.hpp"
#include "MGKit/Records/StatusBadgeText.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

using namespace std::chrono_literals;
using mg_proto::domain::TerminalAskOutcome;
namespace answer = mg_proto::domain::answer;

// The activity is checked by setting several fields at once and clearing them one by one: an exit
// code wins over typing, typing over running, and with none of them left the terminal is at the
// prompt.
TEST(AgentTerminalText, ActivitiesLabelsAndOutcomes) {
    EXPECT_EQ(AgentTerminalText::exited(0), "Exited 0");
    EXPECT_EQ(AgentTerminalText::exited(-1), "Exited -1");
    EXPECT_EQ(AgentTerminalText::exited(130), "Exited 130");
    TerminalInfo t;
    // The exit code is set while running is still true, so the label shows which of the two takes
    // precedence.
    t.exitCode = 2;
    t.running = true;
    EXPECT_EQ(label(activity(t)), "Exited 2");
    t.exitCode.reset();
    t.agentTyping = true;
    EXPECT_EQ(label(activity(t)), "Agent typing");
    t.agentTyping = false;
    EXPECT_EQ(label(activity(t)), "Running");
    t.running = false;
    EXPECT_EQ(label(activity(t)), "At the prompt");
    struct Case {
        PromptAnswer answer;
        const char* text;
    };
    // Only the Entered outcome uses the shell's name. "Cancelled" is reached in two ways, as an
    // outcome of the terminal answer and as the general cancelled answer, and both must read the
    // same.
    for (const auto& c : {Case{answer::Terminal{TerminalAskOutcome::Entered}, "Ran in zsh"},
                          Case{answer::Terminal{TerminalAskOutcome::Done}, "Done"},
                          Case{answer::Terminal{TerminalAskOutcome::Closed}, "Terminal closed"},
                          Case{answer::Terminal{TerminalAskOutcome::Cancelled}, "Cancelled"},
                          Case{answer::Cancelled{}, "Cancelled"}})
        EXPECT_EQ(AgentTerminalText::outcome(c.answer, "zsh"), c.text);
    EXPECT_EQ(AgentTerminalText::askTitle("zsh"), "Run the prepared command in zsh");
    EXPECT_EQ(AgentTerminalText::openedBy("Claude"), "Opened by Claude");
}

TEST(StatusBadgeText, AgesAndRequests) {
    // Times are in milliseconds, and a fixed now keeps the ages independent of the real clock.
    const std::int64_t now = 1'700'000'000'000;
    struct Case {
        std::int64_t ago;
        const char* text;
    };
    // The values sit on both sides of each limit, and units are cut off, not rounded: 3,599,999 ms
    // is just short of 60 minutes and reads 59. A negative age is a time ahead of now, as when two
    // clocks differ, and counts as just now.
    for (auto c : {Case{59'999, "just now"}, Case{60'000, "1 min ago"}, Case{3'599'999, "59 min ago"},
                   Case{3'600'000, "1 h ago"}, Case{86'399'999, "23 h ago"}, Case{86'400'000, "1 d ago"},
                   Case{-5'000'000, "just now"}})
        EXPECT_EQ(StatusBadgeText::elapsed(now - c.ago, now), c.text) << c.ago;
    PullRequest open{12, "u", PullRequestState::Open, PullRequestProvider::Github, now - 300'000};
    EXPECT_EQ(StatusBadgeText::pullRequest(open, now), "PR #12 \u00b7 open \u00b7 updated 5 min ago");
    // A merged request gives the age right after its state, without "updated", and a GitLab number
    // takes "!" where GitHub has "#". Here 7,200,000 ms are 2 hours.
    PullRequest merged{7, "u", PullRequestState::Merged, PullRequestProvider::Gitlab, now - 7'200'000};
    EXPECT_EQ(StatusBadgeText::pullRequest(merged, now), "PR !7 \u00b7 merged 2 h ago");
    PullRequest draft{3, "u", PullRequestState::Draft, PullRequestProvider::Github, now};
    EXPECT_EQ(StatusBadgeText::pullRequest(draft, now), "PR #3 \u00b7 draft \u00b7 updated just now");
}

// Each note starts the three-second wait again. With notes at 0, 2 and 4 seconds, typing is still
// on at 6.999 and ends at 7.
TEST(TypingActivity, StaysOnWhileNotesComeAndGoesOnceAfterTheDelay) {
    ManualClock clock;
    TypingActivity typing(clock);
    QSignalSpy changed(&typing, &TypingActivity::isTypingChanged);
    typing.note();
    clock.advance(2s);
    typing.note(); // no second notice while typing
    EXPECT_EQ(changed.count(), 1);
    clock.advance(2s);
    typing.note();
    clock.advance(2999ms);
    EXPECT_TRUE(typing.isTyping());
    clock.advance(1ms);
    EXPECT_FALSE(typing.isTyping());
    // Two signals, one on and one off. Had the first note's wait not been restarted, it would have
    // run out at 3 seconds and the note at 4 would have added more.
    EXPECT_EQ(changed.count(), 2);

    typing.note();
    typing.end();
    EXPECT_FALSE(typing.isTyping());
    // Going well past the delay shows that end() also dropped the waiting timer: no late signal
    // follows the on and off just sent, and nothing is left pending on the clock.
    clock.advance(10s);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(clock.pending(), 0u);
}

TEST(UnityControlsModel, PhasesAndTexts) {
    using P = UnityControlsModel::Phase;
    // The second argument says whether the host has the unity CLI. Without it the button keeps its
    // title but has no action.
    auto none = UnityControlsModel::make(std::nullopt, false);
    EXPECT_EQ(none.phase, P::unavailable);
    EXPECT_EQ(none.editorTitle(), "Open in Unity");
    EXPECT_EQ(none.editorAction(), std::nullopt);
    EXPECT_EQ(UnityControlsModel::make(std::nullopt, true).editorAction(), UnityEditorAction::open);

    UnityState s;
    // Two flags at once test the precedence: copying the library wins over quitting.
    s.copyingLibrary = s.quitting = true;
    EXPECT_EQ(UnityControlsModel::make(s, true).phase, P::copyingLibrary);
    EXPECT_TRUE(UnityControlsModel::make(s, true).isBusy());
    s = UnityState{};
    // A present editor wins over the opening flag, so the phase is open. Without a play mode the
    // editor counts as busy, and neither play nor stop is offered.
    s.opening = true;
    s.editor = mg_proto::domain::UnityEditor{1, "2022.3", "ready", std::nullopt};
    auto open = UnityControlsModel::make(s, true);
    EXPECT_EQ(open.phase, P::open);
    EXPECT_EQ(open.status(), "Unity 2022.3 is busy");
    EXPECT_FALSE(open.canPlay());
    EXPECT_FALSE(open.canStop());
    EXPECT_EQ(open.editorTitle(), "Quit Unity");

    s.editor->playMode = UnityPlayMode::Playing;
    s.librarySkipped = true;
    auto playing = UnityControlsModel::make(s, true);
    EXPECT_EQ(playing.status(), "Unity 2022.3 is playing");
    // The play action names what a press would do next, so a playing editor offers Pause and
    // carries the Paused mode as its target.
    EXPECT_EQ(playing.playAction(), (UnityControlsModel::PlayAction{"Pause", "pause.fill", UnityPlayMode::Paused}));
    EXPECT_TRUE(playing.canStop());
    EXPECT_EQ(playing.notice(), "Library not cloned: the project was open in Unity");

    // Losing the CLI makes the phase unavailable even with an editor running, yet version and play
    // mode are still filled in from the state; only the status text turns into the install hint.
    auto noCli = UnityControlsModel::make(s, false);
    EXPECT_EQ(noCli.phase, P::unavailable);
    EXPECT_EQ(noCli.version, "2022.3");
    EXPECT_EQ(noCli.playMode, UnityPlayMode::Playing);
    EXPECT_EQ(noCli.status(), "Install the unity CLI on this host to open projects");
}

// Each default-made viewer gets an identity of its own, and a copy keeps it, so a viewer can be
// passed by value and still be recognised.
TEST(TerminalViewer, IdentityIsTheId) {
    TerminalViewer a, b;
    EXPECT_NE(a, b);
    auto copy = a;
    EXPECT_EQ(copy, a);
}

} } // namespace
} // namespace mgkit
