// The app's computed members and texts of the records, as tables.
#include <gtest/gtest.h>

#include <QLocale>

#include "MGKit/Records/ChatParts.hpp"
#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/Host.hpp"
#include "MGKit/Records/Interface.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/Providers.hpp"
#include "MGKit/Records/RateLimitSources.hpp"
#include "MGKit/Records/RateLimits.hpp"
#include "MGKit/Records/Reports.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Records/Terminals.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

namespace dom = mg_proto::domain;
using A = AgentActivity;
using WS = WorkspaceStatus;

// Fixture for texts with formatted numbers. The decimal point in "1.2 MB" and the comma in "1,234"
// depend on Qt's default locale, which is shared by the whole process, so it is set before the
// test and replaced by the system's locale afterwards.
class EnglishLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST(RecordMembers, HostKindsAndUpdates) {
    EXPECT_EQ(symbol(HostKind::Mac), "laptopcomputer");
    EXPECT_EQ(symbol(HostKind::Container), "server.rack");
    EXPECT_EQ(symbol(HostKind::Server), "server.rack");
    // Being busy and having a progress text are separate answers: Checking is busy but has no
    // text, and a failed update is neither busy nor in progress.
    const struct {
        HostUpdatePhase phase;
        bool busy;
        std::optional<QString> progress;
    } phases[] = {
        {HostUpdatePhase::Idle, false, std::nullopt},
        {HostUpdatePhase::Checking, true, std::nullopt},
        {HostUpdatePhase::Downloading, true, QStringLiteral("Downloading\u2026")},
        {HostUpdatePhase::Installing, true, QStringLiteral("Installing\u2026")},
        {HostUpdatePhase::WaitingForAgents, true, QStringLiteral("Restarts when no agent is busy")},
        {HostUpdatePhase::Restarting, true, QStringLiteral("Restarting\u2026")},
        {HostUpdatePhase::Failed, false, std::nullopt},
    };
    for (const auto& p : phases) {
        // The same error text is set in each phase, so the result has to follow from the phase and
        // not from whether an error is present.
        HostUpdate u{InstallKind::Tarball, p.phase, std::nullopt, 0, 0, std::string("boom"), std::nullopt};
        EXPECT_EQ(isBusy(u), p.busy) << int(p.phase);
        EXPECT_EQ(HostUpdateText::progress(p.phase), p.progress) << int(p.phase);
    }
    EXPECT_EQ(HostUpdateText::install(InstallKind::MacApp), "Updated with the Mac app");
    EXPECT_EQ(HostUpdateText::install(InstallKind::Tarball), "Updates itself");
    EXPECT_EQ(HostUpdateText::install(InstallKind::External), "Updated by whoever installed it");
    EXPECT_EQ(HostUpdateText::version("1.2"), "Version 1.2");
    EXPECT_EQ(HostUpdateText::available({"2.0", "2026-01-01"}), "Update available: 2.0");
    // The three progress words end in the one ellipsis character.
    EXPECT_TRUE(HostUpdateText::downloading.endsWith(QChar(0x2026)));
    EXPECT_FALSE(HostUpdateText::downloading.endsWith(QStringLiteral("...")));
}

TEST_F(EnglishLocale, ByteCountsAndReportSummaries) {
    HostUpdate u{InstallKind::Tarball, HostUpdatePhase::Downloading, std::nullopt, 1200000, 3400000, {}, {}};
    // Sizes count in powers of 1000: 1200000 bytes are 1.2 MB. Counting in powers of 1024 would
    // give 1.1 for the same number.
    EXPECT_EQ(HostUpdateText::downloaded(u), "1.2 MB of 3.4 MB");
    // The imported count is shown even at zero, while the other two parts appear only when they
    // are above zero. One workspace takes the singular and zero takes the plural.
    const struct {
        std::size_t imported, existing, failed;
        const char* text;
    } imports[] = {
        {0, 0, 0, "Imported 0 workspaces"},
        {1, 0, 0, "Imported 1 workspace"},
        {2, 1, 3, "Imported 2 workspaces, 1 already in mossy.gecko, 3 failed"},
        {0, 0, 1, "Imported 0 workspaces, 1 failed"},
    };
    for (const auto& c : imports) {
        ImportReport r{std::vector<std::string>(c.imported, "w"), std::vector<std::string>(c.existing, "e"),
                       std::vector<ImportFailure>(c.failed, ImportFailure{"p", "e"})};
        EXPECT_EQ(summary(r), c.text);
    }
    // The skipped entry leaves no trace in the summary. Both counts are 1, so both nouns are
    // singular.
    EXPECT_EQ(summary(ReclaimReport{1, 1, 1200000, {"skipped"}}), "Reclaimed 1.2 MB in 1 file across 1 workspace");
    // The two counts are written differently: the number of files gets the locale's thousands
    // separator, the number of workspaces does not.
    EXPECT_EQ(summary(ReclaimReport{1234, 1234, 1200000, {}}), "Reclaimed 1.2 MB in 1,234 files across 1234 workspaces");
    EXPECT_EQ(title(ImportSource::Orca), "Orca");
    EXPECT_EQ(title(ImportSource::Paseo), "Paseo");
}

TEST(RecordMembers, PreferencesLanes) {
    const UserPreferences def{{}, defaultArchiveAfterSecs, 0};
    // The stored lane order is empty here, and lanes() fills in the missing statuses in their
    // standard order, so a caller gets all three lanes.
    EXPECT_EQ(lanes(def), (std::vector{WS::Doing, WS::Review, WS::Done}));
    // Stored lanes come first and the missing ones follow in standard order: with only Review
    // stored, Doing and Done are added after it.
    EXPECT_EQ(lanes(UserPreferences{{WS::Review}, std::nullopt, 0}), (std::vector{WS::Review, WS::Doing, WS::Done}));
    // The moved lane takes the place of its target. Going left it lands before the target, so Done
    // onto Doing gives Done, Doing, Review. Going right it lands after it, so Doing onto Done
    // gives Review, Done, Doing. A lane dropped on itself leaves the order as it was.
    const struct {
        WS moving, target;
        std::vector<WS> order;
    } moves[] = {
        {WS::Done, WS::Doing, {WS::Done, WS::Doing, WS::Review}},
        {WS::Doing, WS::Done, {WS::Review, WS::Done, WS::Doing}},
        {WS::Review, WS::Review, {WS::Doing, WS::Review, WS::Done}},
        {WS::Doing, WS::Review, {WS::Review, WS::Doing, WS::Done}},
    };
    for (const auto& m : moves) {
        auto moved = moving(def, m.moving, m.target, 42);
        EXPECT_EQ(moved.laneOrder, m.order);
        // The new time is stored even in the row where a lane is moved onto itself, and a
        // preference that has nothing to do with lanes is carried over unchanged.
        EXPECT_EQ(moved.updatedAt, 42);
        EXPECT_EQ(moved.archiveAfterSecs, def.archiveAfterSecs);
    }
    // A lane order that names a status twice never grows a third copy.
    auto twice = moving(UserPreferences{{WS::Done, WS::Done}, std::nullopt, 0}, WS::Done, WS::Review, 1);
    EXPECT_EQ(std::count(twice.laneOrder.begin(), twice.laneOrder.end(), WS::Done), 1);
    // The number is a step from the given lane, and there is no wrapping. Doing is at index 0, so
    // -1 falls off the front, 2 reaches Done, and one step past Done is nothing.
    EXPECT_EQ(lane(def, -1, WS::Doing), std::nullopt);
    EXPECT_EQ(lane(def, 1, WS::Doing), WS::Review);
    EXPECT_EQ(lane(def, 2, WS::Doing), WS::Done);
    EXPECT_EQ(lane(def, 1, WS::Done), std::nullopt);
    // `a` and `b` share the time 7 and `c` is older with 5. On a tie the one that comes first in
    // the list wins, which is `a`.
    const UserPreferences a{{WS::Done}, 1, 7}, b{{WS::Review}, 2, 7}, c{{}, 3, 5};
    EXPECT_EQ(newest({c, a, b}), a);
    // With nothing to choose from the answer is the default preferences, including the default
    // archive time, and not an empty value.
    EXPECT_EQ(newest({}), def);
}

TEST(RecordMembers, ProjectsFoldersAndWorkspaces) {
    Project p;
    p.name = "app";
    EXPECT_EQ(title(p), "app");
    EXPECT_EQ(label(p), "app");
    p.emoji = "";
    // An emoji that is set but empty still counts as set, so the separating space stays. Without
    // an emoji, as checked above, the label is the bare title.
    EXPECT_EQ(label(p), " app");
    p.emoji = "\U0001F98E";
    p.displayName = "";
    // An empty display name also counts as set: the title is empty and does not fall back to the
    // name "app".
    EXPECT_EQ(title(p), "");
    EXPECT_EQ(label(p), QString::fromUtf8("\U0001F98E "));

    Folder f{"f", "F", std::string("parent"), std::string("p"), 1};
    // The kind follows from the project id alone: with one the folder holds workspaces, without
    // one it holds projects. The parent stays set through both checks and has no effect.
    EXPECT_EQ(kind(f), FolderKind::workspace);
    f.projectId.reset();
    EXPECT_EQ(kind(f), FolderKind::project);
    EXPECT_EQ(title(FolderKind::project), "Project folders");
    EXPECT_EQ(title(FolderKind::workspace), "Workspace folders");
    EXPECT_EQ(folderKindFrom("workspace"), FolderKind::workspace);
    EXPECT_EQ(folderKindFrom("other"), std::nullopt);

    // A branch that is set wins over the path, even when it is empty. Only without a branch is the
    // title the last part of the path, and a slash at the end does not make that part empty.
    const struct {
        std::optional<std::string> branch;
        const char* path;
        const char* title;
    } workspaces[] = {
        {std::string(""), "/r/x", ""},
        {std::nullopt, "/work/fix-login", "fix-login"},
        {std::nullopt, "/work/fix-login/", "fix-login"},
        {std::string("feature"), "/work/other", "feature"},
    };
    for (const auto& c : workspaces) {
        Workspace w;
        w.branch = c.branch;
        w.worktreePath = c.path;
        EXPECT_EQ(title(w), c.title) << c.path;
    }
    Workspace w;
    EXPECT_TRUE(showsInSidebar(w));
    w.scheduleId = "s";
    // A workspace that belongs to a schedule is kept out of the sidebar. The id being set is what
    // counts.
    EXPECT_FALSE(showsInSidebar(w));

    const struct {
        WS status;
        const char* title;
        StateIcon icon;
        PaletteColor color, strong;
    } lanesTable[] = {
        {WS::Doing, "Doing", StateIcon::doing, PaletteColor::yellow, PaletteColor::yellowStrong},
        {WS::Review, "Review", StateIcon::review, PaletteColor::blue, PaletteColor::blueStrong},
        {WS::Done, "Done", StateIcon::done, PaletteColor::green, PaletteColor::greenStrong},
    };
    for (const auto& l : lanesTable) {
        EXPECT_EQ(title(l.status), l.title);
        EXPECT_EQ(stateIcon(l.status), l.icon);
        EXPECT_EQ(color(l.status), l.color);
        EXPECT_EQ(strongColor(l.status), l.strong);
    }

    OrchestratorRole role{std::nullopt, std::nullopt, dom::InboxIntake{}, {150000, dom::RolloverMode::Fresh, false}};
    EXPECT_EQ(summary(role), "Orchestrator");
    role.responsibility = "";
    // A responsibility that is set but empty keeps the colon and the space, while an unset one
    // gives the bare word.
    EXPECT_EQ(summary(role), "Orchestrator: ");
    role.responsibility = "releases";
    EXPECT_EQ(summary(role), "Orchestrator: releases");
    // The provider picks the sign before the number: "#" for a GitHub pull request and "!" for a
    // GitLab merge request.
    EXPECT_EQ(reference(PullRequest{42, "u", PullRequestState::Open, PullRequestProvider::Github, 1}), "#42");
    EXPECT_EQ(reference(PullRequest{42, "u", PullRequestState::Merged, PullRequestProvider::Gitlab, 1}), "!42");
    EXPECT_EQ(label(PullRequestState::Draft), "draft");
}

// A chat with only its id and activity given, all else at its default: no workspace, nothing
// queued, no tasks. Each check then adds the one thing it is about.
AgentSession chat(A activity) {
    AgentSession s;
    s.id = "s";
    s.activity = activity;
    return s;
}

TEST(RecordMembers, ChatPlacesMovesAndMarks) {
    auto s = chat(A::Idle);
    EXPECT_TRUE(isFree(s));
    // A tab needs two things, a workspace and no schedule. This chat has no workspace yet, and
    // further down the schedule id hides it again although the workspace is still set.
    EXPECT_FALSE(showsInWorkspaceTabs(s));
    s.workspaceId = "w";
    EXPECT_TRUE(showsInWorkspaceTabs(s));
    s.scheduleId = "run";
    EXPECT_FALSE(showsInWorkspaceTabs(s));

    // A chat can be moved only at rest, which means Idle or Error. A queued prompt blocks the move
    // even when the activity is Idle, because work is still waiting for the chat.
    const struct {
        A activity;
        bool queued, movable;
    } moves[] = {{A::Idle, false, true}, {A::Error, false, true}, {A::Idle, true, false},
                 {A::Working, false, false}, {A::Monitoring, false, false}, {A::NeedsInput, false, false}};
    for (const auto& m : moves) {
        auto c = chat(m.activity);
        if (m.queued) c.queuedPrompts.push_back({"q", {}});
        EXPECT_EQ(isMovable(c), m.movable) << int(m.activity);
    }
    auto tasks = chat(A::Idle);
    tasks.backgroundTasks.push_back({"t", "n", "monitor", "d", {}, {}, 1, {}});
    // A running background task blocks the move as well, although the chat itself is idle.
    EXPECT_FALSE(isMovable(tasks));

    // For an idle chat the unread mark outranks sleep in the icon: unread and sleeping shows
    // review. isAsleep() still answers from the sleeping flag, so the icon can't be used to tell
    // whether a chat sleeps.
    const struct {
        bool unread, sleeping;
        StateIcon icon;
    } marks[] = {{true, true, StateIcon::review}, {false, true, StateIcon::sleeping}, {true, false, StateIcon::review},
                 {false, false, StateIcon::idle}};
    for (const auto& m : marks) {
        auto c = chat(A::Idle);
        c.unread = m.unread;
        c.sleeping = m.sleeping;
        EXPECT_EQ(stateIcon(c), m.icon);
        EXPECT_EQ(isAsleep(c), m.sleeping);
    }
    auto busy = chat(A::Working);
    busy.sleeping = true;
    // The sleeping flag alone is not enough, as a chat that is working does not count as asleep.
    EXPECT_FALSE(isAsleep(busy));
    busy.runningSubagents.push_back({"a", "t"});
    busy.backgroundTasks = tasks.backgroundTasks;
    // The chat's own state comes first and the background task adds the monitoring icon behind it.
    // The running subagent adds no icon of its own.
    EXPECT_EQ(stateStack(busy).icons(), (std::vector{StateIcon::doing, StateIcon::monitoring}));
    auto failed = chat(A::Error);
    failed.backgroundTasks = tasks.backgroundTasks;
    EXPECT_EQ(stateStack(failed).icons(), (std::vector{StateIcon::failed, StateIcon::monitoring}));

    // Unread changes the icon only for an idle chat. A monitoring chat with unread text keeps its
    // monitoring icon.
    const struct {
        A activity;
        bool unread;
        StateIcon icon;
    } icons[] = {{A::Idle, true, StateIcon::review},      {A::Idle, false, StateIcon::idle},
                 {A::Working, false, StateIcon::doing},   {A::NeedsInput, false, StateIcon::needsInput},
                 {A::Monitoring, true, StateIcon::monitoring}, {A::Error, false, StateIcon::failed}};
    for (const auto& i : icons) EXPECT_EQ(stateIcon(i.activity, i.unread), i.icon);

    auto self = chat(A::Idle);
    self.pendingFork = ForkContext{"s", "Self", {}};
    // A fork whose source is the chat itself is not shown. The next check makes sure that it is
    // only hidden: the field on the record stays set.
    EXPECT_EQ(shownPendingFork(self), std::nullopt);
    EXPECT_TRUE(self.pendingFork);
    self.pendingFork->sourceSessionId = "other";
    EXPECT_EQ(shownPendingFork(self), self.pendingFork);

    auto friendChat = chat(A::Idle);
    EXPECT_FALSE(isFriendChatBusy(friendChat));
    friendChat.friend_ = mg_proto::friends::FriendOrigin{"ann", {}, {{"q1", {}}, {"q2", {}}}};
    // The activity is still Idle. What makes the chat busy is the two entries waiting in its
    // friend origin.
    EXPECT_TRUE(isFriendChatBusy(friendChat));
    EXPECT_TRUE(isFriendChatBusy(chat(A::Monitoring)));
    EXPECT_FALSE(isFriendChatBusy(chat(A::Error)));
}

TEST(RecordMembers, UrgencyAndAlerts) {
    // From most to least urgent: NeedsInput, Error, Working, Monitoring, Idle. An empty list has
    // nothing that calls for attention and counts as Idle.
    EXPECT_EQ(mostUrgent(std::vector<AgentSession>{}), A::Idle);
    EXPECT_EQ(mostUrgent({chat(A::Working), chat(A::Error)}), A::Error);
    EXPECT_EQ(mostUrgent({chat(A::Monitoring), chat(A::Working)}), A::Working);
    EXPECT_EQ(mostUrgent({chat(A::Error), chat(A::NeedsInput)}), A::NeedsInput);
    EXPECT_EQ(mostUrgent({chat(A::Idle), chat(A::Monitoring)}), A::Monitoring);
    const A all[] = {A::Idle, A::Working, A::NeedsInput, A::Monitoring, A::Error};
    // All 25 pairs of activities are tried, including those where nothing changes, which must give
    // no alert.
    for (auto from : all) {
        for (auto to : all) {
            // The three rules look at different values of `to`, so no more than one can apply to a
            // pair. Finished needs a turn that was under way: Working to Idle alerts, Error to
            // Idle does not.
            std::optional<SessionAlert> expected;
            if (to == A::NeedsInput && from != A::NeedsInput) expected = SessionAlert::needsInput;
            if (to == A::Error && from != A::Error) expected = SessionAlert::failed;
            if ((to == A::Idle || to == A::Monitoring) && (from == A::Working || from == A::NeedsInput))
                expected = SessionAlert::finished;
            EXPECT_EQ(sessionAlert(from, to), expected) << int(from) << " -> " << int(to);
        }
    }
    // These two answers are written out by hand, so they hold even if the rules in the loop above
    // are edited. A chat that was only monitoring has already finished its turn.
    EXPECT_EQ(sessionAlert(A::Monitoring, A::Idle), std::nullopt);
    EXPECT_EQ(sessionAlert(A::NeedsInput, A::Monitoring), SessionAlert::finished);
}

std::int64_t ms(const QDateTime& d) { return d.toMSecsSinceEpoch(); }

TEST(RecordMembers, RunStartsAndAlarmTitles) {
    const QTimeZone zone("Europe/Berlin");
    ASSERT_TRUE(zone.isValid());
    // Noon in Berlin, which is one hour ahead of UTC on this day. The run at 00:10 on the 12th is
    // 23:10 UTC on the 11th, so "Tomorrow" comes out only if the day is taken in the given zone.
    const QDateTime now(QDate(2026, 3, 11), QTime(12, 0), zone);
    auto run = chat(A::Idle);
    // The days next to today get a word. A run nine days back gets the weekday and the date
    // instead.
    const struct {
        QDateTime created;
        const char* text;
    } runs[] = {
        {QDateTime(QDate(2026, 3, 11), QTime(9, 5), zone), "Today at 09:05"},
        {QDateTime(QDate(2026, 3, 10), QTime(23, 50), zone), "Yesterday at 23:50"},
        {QDateTime(QDate(2026, 3, 12), QTime(0, 10), zone), "Tomorrow at 00:10"},
        {QDateTime(QDate(2026, 3, 2), QTime(10, 0), zone), "Mon 2 Mar at 10:00"},
    };
    for (const auto& r : runs) {
        run.createdAt = ms(r.created);
        EXPECT_EQ(runStartText(run, now, zone), r.text);
    }

    AgentAlarm alarm{"a", AlarmKind::Cron, "go", std::string("0 9 * * 1-5"), std::string("every weekday"), true, true, 0, {}, true, false};
    // The title prefers the schedule in words, then falls back to the cron expression once that is
    // gone. With neither left, only a title that is not empty is asked for.
    EXPECT_EQ(title(alarm, now, zone), QString::fromUtf8("every weekday \u00b7 cron"));
    alarm.schedule.reset();
    EXPECT_EQ(title(alarm, now, zone), QString::fromUtf8("0 9 * * 1-5 \u00b7 cron"));
    alarm.cron.reset();
    EXPECT_FALSE(title(alarm, now, zone).isEmpty());
    AgentAlarm wake{"wakeup", AlarmKind::Wakeup, "go", {}, {}, false, false, ms(QDateTime(QDate(2026, 3, 11), QTime(14, 30), zone)), {}, true, false};
    // A wakeup is named by its next time. On the same day the day is left out, and for the next
    // day the word stands in lower case in the middle of the sentence.
    EXPECT_EQ(title(wake, now, zone), "Wakes at 14:30");
    wake.nextFireAt = ms(QDateTime(QDate(2026, 3, 12), QTime(9, 0), zone));
    EXPECT_EQ(title(wake, now, zone), "Wakes tomorrow at 09:00");

    EXPECT_EQ(resetDate(LimitRetry{1500, true}), QDateTime::fromMSecsSinceEpoch(1500, QTimeZone::utc()));
    // The reset time of a limit retry is in milliseconds: 1500 is one and a half seconds after the
    // epoch, so 500 milliseconds remain after the full second.
    EXPECT_EQ(resetDate(LimitRetry{1500, true}).time().msec(), 500);
}

TEST(RecordMembers, OptionsUsageTasksForksAndDrafts) {
    ConfigOption option{"m", "Model", std::nullopt, "b", {{"a", "A", std::nullopt}, {"b", "B", std::string("big")}}};
    EXPECT_EQ(currentName(option), "B");
    EXPECT_EQ(choices(option), option.options);
    option.currentValue = "c";
    // A current value that is not among the options is shown as it is. choices() then puts an
    // entry made from it in front, so the selected value can always be found in the list.
    EXPECT_EQ(currentName(option), "c");
    EXPECT_EQ(choices(option), (std::vector<ConfigOptionValue>{{"c", "c", std::nullopt}, option.options[0], option.options[1]}));
    ConfigOption empty{"m", "Model", std::nullopt, "x", {}};
    EXPECT_EQ(currentName(empty), "x");
    // Even with no options at all there is one choice, made from the current value "x".
    EXPECT_EQ(choices(empty).size(), 1u);
    ConfigOption twice{"m", "Model", std::nullopt, "a", {{"a", "First", {}}, {"a", "Second", {}}}};
    // When two options share a value, the first one gives the name.
    EXPECT_EQ(currentName(twice), "First");

    // A size of zero gives 0 and avoids dividing by it. The result is not capped at the top: 150
    // of 100 is 1.5, so a caller that draws a bar has to expect values above 1.
    EXPECT_EQ(fraction(SessionUsage{10, 0, {}, {}}), 0.0);
    EXPECT_EQ(fraction(SessionUsage{150, 100, {}, {}}), 1.5);

    AgentBackgroundTask task{"t", "tests", "monitor", "d", {}, {}, 1, {}};
    EXPECT_TRUE(isMonitor(task));
    EXPECT_EQ(title(task), "Monitor: tests");
    task.taskType = "Monitor";
    // The task type is compared exactly, so a capital M is a different type and the title loses
    // its prefix.
    EXPECT_FALSE(isMonitor(task));
    EXPECT_EQ(title(task), "tests");

    ForkContext fork{"s", "Setup", {}};
    EXPECT_EQ(summary(fork), QString::fromUtf8("Forked from Setup \u00b7 0 messages"));
    fork.messages.push_back({ForkRole::User, "x", {}});
    EXPECT_EQ(summary(fork), QString::fromUtf8("Forked from Setup \u00b7 1 message"));
    fork.messages.resize(3, fork.messages[0]);
    EXPECT_EQ(summary(fork), QString::fromUtf8("Forked from Setup \u00b7 3 messages"));

    // The author id stays the same from call to call. It has the 36 characters of a UUID with
    // hyphens and no lower case letters.
    EXPECT_EQ(localAuthor(), localAuthor());
    EXPECT_EQ(localAuthor().size(), 36u);
    EXPECT_EQ(QString::fromStdString(localAuthor()), QString::fromStdString(localAuthor()).toUpper());
    ChatDraft mine{"t", {}, {}, localAuthor()}, theirs{"t", {}, {}, "other"};
    // The author is part of a draft's equality, so equal texts by two authors differ. message()
    // empties the author, which leaves only the content to compare.
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(message(mine), message(theirs));
    EXPECT_EQ(message(mine).author, "");
}

TEST(RecordMembers, TerminalsAndInbox) {
    TerminalInfo t;
    t.id = 12;
    t.title = "Shell";
    // An exit code wins over both flags, even when it is 0 or negative. After that, an agent
    // typing wins over plain running, and with neither the terminal is idle.
    const struct {
        std::optional<std::int32_t> exit;
        bool running, typing;
        TerminalActivity activity;
    } activities[] = {
        {0, true, true, {TerminalActivity::exited, 0}},
        {std::nullopt, false, false, {TerminalActivity::idle}},
        {std::nullopt, true, true, {TerminalActivity::agentTyping}},
        {std::nullopt, true, false, {TerminalActivity::running}},
        {-1, false, false, {TerminalActivity::exited, -1}},
    };
    for (const auto& a : activities) {
        // One terminal is used for all rows, so each row has to set all three fields or it would
        // see what the row before left behind.
        t.exitCode = a.exit;
        t.running = a.running;
        t.agentTyping = a.typing;
        EXPECT_EQ(activity(t), a.activity);
    }
    // The id is added to tell terminals with the same title apart. A terminal driven by a chat
    // shows its title alone.
    EXPECT_EQ(tabTitle(t), "Shell 12");
    t.drivenBy = "chat";
    EXPECT_EQ(tabTitle(t), "Shell");

    // A title that is set wins, even when empty. Otherwise the headline is the first line of the
    // body that is not blank, trimmed at both ends. A body of nothing but white space gives an
    // empty headline, and the Unicode line and paragraph separators do not show up in it.
    const struct {
        std::optional<std::string> title;
        const char* body;
        const char* headline;
    } messages[] = {
        {std::string(""), "text", ""},
        {std::string("T"), "text", "T"},
        {std::nullopt, "\n   \n  first line \t\nsecond", "first line"},
        {std::nullopt, " \n\t \r\n ", ""},
        {std::nullopt, "one\r\ntwo", "one"},
        {std::nullopt, "\u2028 \u2029 next", "next"},
    };
    for (const auto& m : messages) {
        InboxMessage msg{"i", {}, "s", 1, m.title, m.body, false};
        EXPECT_EQ(headline(msg), QString::fromUtf8(m.headline)) << m.body;
    }
}

ProviderInfo providerWith(bool available, bool enabled, bool overridden) {
    ProviderInfo p;
    p.config.enabled = enabled;
    p.available = available;
    p.overridden = overridden;
    p.source = "Built-in";
    return p;
}

TEST(RecordMembers, Providers) {
    const auto dot = QString::fromUtf8(" \u00b7 ");
    // A missing command outranks the enabled flag, so a disabled provider without its command
    // reads as unavailable. The second half is the source, unless the user's settings override the
    // provider.
    const struct {
        bool available, enabled, overridden;
        QString status;
    } statuses[] = {
        {false, true, false, "Command unavailable" + dot + "Built-in"},
        {false, false, false, "Command unavailable" + dot + "Built-in"},
        {false, true, true, "Command unavailable" + dot + "Customized"},
        {true, false, false, "Disabled" + dot + "Built-in"},
        {true, true, false, "Enabled" + dot + "Built-in"},
    };
    for (const auto& s : statuses) EXPECT_EQ(status(providerWith(s.available, s.enabled, s.overridden)), s.status);
    ProviderInfo p;
    p.args = {"--acp", "a b"};
    // Arguments without a command give no line at all. Once there is a command they are joined by
    // single spaces without quotes, so the text is for display and can't be split back into
    // arguments.
    EXPECT_EQ(commandLine(p), std::nullopt);
    p.command = "claude";
    EXPECT_EQ(commandLine(p), "claude --acp a b");
    p.args.clear();
    EXPECT_EQ(commandLine(p), "claude");
}

// Leaving out the email leaves the login unset, which is how the tests get an account that is "Not
// logged in".
ClaudeAccount account(const std::string& id, const std::string& name, std::optional<std::string> email = {},
                      std::optional<RateLimits> limits = {}) {
    ClaudeAccount a{id, name, {}, std::move(limits), 1};
    if (email) a.login = ClaudeLogin{*email, std::nullopt};
    return a;
}

TEST(RecordMembers, ClaudeLogins) {
    const ClaudeAccounts none;
    // The main login is an entry even when no accounts are stored, so the list is not empty. Its
    // account id is unset, and its id as text is the empty string.
    ASSERT_EQ(entries(none).size(), 1u);
    EXPECT_EQ(entries(none)[0].label(), (ClaudeAccountLabel{"Main login", "Not logged in"}));
    EXPECT_EQ(entries(none)[0].id(), "");
    EXPECT_EQ(choices(none), (std::vector<ClaudeAccountChoice>{{std::nullopt, "Main login"}}));
    EXPECT_EQ(defaultAccountId(none), std::nullopt);

    // The position of the main login is an index into the joined list: 1 puts it between the two
    // accounts, giving A, main, B.
    ClaudeAccounts two{ClaudeLogin{"me@x", {}}, {account("A", "Work", "w@x"), account("B", "Home")}, 1};
    auto e = entries(two);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].accountId(), "A");
    EXPECT_EQ(e[1].accountId(), std::nullopt);
    EXPECT_EQ(e[2].accountId(), "B");
    // The default is whichever login comes first. An unset result does not mean that there is
    // none: it stands for the main login, as the next check shows.
    EXPECT_EQ(defaultAccountId(two), "A");
    two.mainPosition = 0;
    EXPECT_EQ(defaultAccountId(two), std::nullopt);
    two.mainPosition = 2;
    EXPECT_EQ(entries(two)[2].accountId(), std::nullopt);
    two.mainPosition = 9; // out of range: last, never a failure
    EXPECT_EQ(entries(two).back().accountId(), std::nullopt);
    // Back to the order A, main, B, which the indexes in the checks below rely on.
    two.mainPosition = 1;

    const auto c = choices(two);
    EXPECT_EQ(c[1].title, "Main login (me@x)");
    EXPECT_EQ(c[2].title, "Home (Not logged in)");
    EXPECT_EQ(c[0].id(), "A");
    EXPECT_EQ(c[1].id(), "");
    // Given the selected login, choices() moves it to the front. An unset id selects the main
    // login, and an id that no longer exists leaves the order alone.
    EXPECT_EQ(choices(two, std::nullopt)[0].accountId, std::nullopt);
    EXPECT_EQ(choices(two, std::string("B"))[0].accountId, "B");
    EXPECT_EQ(choices(two, std::string("gone")), c);

    EXPECT_EQ(label(two, std::string("A")), (ClaudeAccountLabel{"Work", "w@x"}));
    // The id of an account that is gone gets the label of the main login, the same as an unset id.
    EXPECT_EQ(label(two, std::string("gone")), (ClaudeAccountLabel{"Main login", "me@x"}));
    EXPECT_EQ(label(two, std::nullopt), (ClaudeAccountLabel{"Main login", "me@x"}));

    // `to` is the gap in the list before the login is taken out, `position` its index afterwards.
    // Moving down therefore loses one: from 0 to gap 3 ends at 2. Moving up does not: from 2 to
    // gap 0 ends at 0.
    const struct {
        int from, to, position;
        std::optional<std::string> accountId;
    } moves[] = {{0, 3, 2, "A"}, {0, 2, 1, "A"}, {2, 0, 0, "B"}, {1, 0, 0, std::nullopt}, {1, 3, 2, std::nullopt}};
    for (const auto& m : moves) EXPECT_EQ(moveLogin(two, m.from, m.to), (ClaudeLoginMove{m.accountId, m.position}));

    // tag() and accountId() have to undo each other, also for the main login, whose id is unset.
    for (const std::optional<std::string>& id : {std::optional<std::string>(), std::optional<std::string>("A")})
        EXPECT_EQ(ClaudeAccountText::accountId(ClaudeAccountText::tag(id)), id);
    EXPECT_EQ(ClaudeAccountText::main(std::nullopt), "Main login");
    EXPECT_EQ(ClaudeAccountText::add, QString::fromUtf8("Add Account\u2026"));
}

TEST(RecordMembers, RateLimitsAndRollover) {
    RateLimits limits{"allowed", {{"seven_day", 0.1, 5}, {"five_hour", 0.4, 10}, {"five_hour", 0.9, 20}}};
    ASSERT_TRUE(session(limits));
    // There are two windows of this kind, and the first one is taken, not the fuller one at 0.9.
    EXPECT_EQ(session(limits)->utilization, 0.4);
    EXPECT_EQ(session(RateLimits{"allowed", {{"seven_day", 0.1, 5}}}), std::nullopt);
    const RateLimitWindow w{"five_hour", 0.4, 10000};
    // From the very moment of the reset the window counts as empty. One millisecond earlier the
    // stored 0.4 still holds.
    EXPECT_EQ(utilization(w, resetDate(w)), 0.0);
    EXPECT_EQ(utilization(w, resetDate(w).addMSecs(-1)), 0.4);
    EXPECT_EQ(utilization(w, resetDate(w).addSecs(60)), 0.0);
    EXPECT_EQ(tokensLabel(150000), "150k tokens");
    // Thousands are cut off and not rounded: 155500 gives 155k, and 999 gives 0k.
    EXPECT_EQ(tokensLabel(155500), "155k tokens");
    EXPECT_EQ(tokensLabel(20000), "20k tokens");
    EXPECT_EQ(tokensLabel(999), "0k tokens");
    EXPECT_EQ(title(RolloverMode::Fresh), "Start a fresh chat");
    EXPECT_EQ(title(RolloverMode::Fork), "Continue in a new chat");
    EXPECT_EQ(title(RolloverMode::Compact), "Compact the chat");
    EXPECT_EQ(allRolloverModes[0], RolloverMode::Fresh);
}

TEST(RecordMembers, LoginChoiceAndRateLimitSources) {
    const RateLimits limits{"allowed", {{"five_hour", 0.5, 9}}};
    ClaudeAccounts accounts{ClaudeLogin{"me@x", {}}, {account("A", "Work", "w@x", limits), account("B", "Home")}, 1};
    Project withMain, withA, without;
    withMain.id = "pm";
    // An account without an id is a choice too: the last chat used the main login. That differs
    // from `without`, whose last account is not set at all.
    withMain.lastAccount = ChatAccount{};
    withA.id = "pa";
    withA.lastAccount = ChatAccount{std::string("removed")};
    without.id = "p0";
    auto find = [&](const std::string& id) -> const Project* {
        for (const Project* p : {&withMain, &withA, &without})
            if (p->id == id) return p;
        return nullptr;
    };
    EXPECT_EQ(newChatAccountId(find, accounts, std::string("pm")), std::nullopt);
    // The project's last choice is handed back without checking it against the stored accounts, so
    // the id of a removed one can come out here.
    EXPECT_EQ(newChatAccountId(find, accounts, std::string("pa")), "removed");
    // With no remembered choice, an unknown project or no project, the default login is used. That
    // is A, as the main login is at position 1.
    EXPECT_EQ(newChatAccountId(find, accounts, std::string("p0")), "A");
    EXPECT_EQ(newChatAccountId(find, accounts, std::string("unknown")), "A");
    EXPECT_EQ(newChatAccountId(find, accounts, std::nullopt), "A");

    AgentSession s;
    s.accountId = "A";
    EXPECT_EQ(login("h", s), (ClaudeLoginRef{"h", std::string("A")}));

    HostInfo info;
    info.rateLimits = limits;
    // A login without limits gives no source, so a host that has reported nothing gives an empty
    // list.
    EXPECT_TRUE(rateLimitSources("h", "Studio", HostInfo{}, ClaudeAccounts{}, std::nullopt).empty());
    auto offline = rateLimitSources("h", "Studio", std::nullopt, accounts, std::nullopt);
    // The limits of the main login come from the host info, which is unset here. A keeps its
    // limits in its own record and is still listed.
    ASSERT_EQ(offline.size(), 1u);
    EXPECT_EQ(offline[0].login, (ClaudeLoginRef{"h", std::string("A")}));

    // A source is current only if both the host and the account match. B is a valid login but has
    // no source, so choosing it marks neither, and the main login of another host marks neither as
    // well.
    const struct {
        std::optional<ClaudeLoginRef> current;
        bool mainCurrent, accountCurrent;
    } currents[] = {
        {ClaudeLoginRef{"h", std::nullopt}, true, false},
        {ClaudeLoginRef{"h", std::string("A")}, false, true},
        {ClaudeLoginRef{"h", std::string("B")}, false, false},
        {ClaudeLoginRef{"other", std::nullopt}, false, false},
        {std::nullopt, false, false},
    };
    for (const auto& c : currents) {
        auto sources = rateLimitSources("h", "Studio", info, accounts, c.current);
        ASSERT_EQ(sources.size(), 2u); // B has no limits
        EXPECT_EQ(sources[0].isCurrent, c.mainCurrent);
        EXPECT_EQ(sources[1].isCurrent, c.accountCurrent);
    }
    // Even with the main login moved to the last place, its source still comes first: the order of
    // the sources does not follow the order of the logins.
    accounts.mainPosition = 2;
    auto sources = rateLimitSources("h", "Studio", info, accounts, std::nullopt);
    EXPECT_EQ(sources[0].login.accountId, std::nullopt);
    EXPECT_EQ(sources[0].title(), QString::fromUtf8("Studio \u00b7 Main login (me@x)"));
    EXPECT_EQ(sources[1].title(), QString::fromUtf8("Studio \u00b7 Work (w@x)"));
}

} } // namespace
} // namespace mgkit
