// The schedules section: its cards, folds, menus, confirmations and alerts over a host held as a
// snapshot (zone and time pinned), and its requests against the real daemon.
#include <cmath>
#include <filesystem>
#include <limits>
#include <fstream>
#include <functional>

#include <QFont>
#include <QFontMetricsF>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "MGDesktop/Navigation/ChatRoutes.hpp"
#include "MGDesktop/Schedules/ScheduleFolds.hpp"
#include "MGDesktop/Schedules/SchedulesController.hpp"
#include "MGDesktop/Schedules/SchedulesSectionModel.hpp"
#include "MGKit/Client/Clock.hpp"
#include "MGKit/Layout/WorkspaceLayout.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Schedules/ScheduleTexts.hpp"
#include "MGUI/Symbols/SymbolMap.hpp"
#include "MGKit/Search/SearchModel.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Transcript/TranscriptReveal.hpp"
#include "MGDesktop/Sidebar/DesktopSidebarModel.hpp"
#include "agent_support.hpp"
#include "app_fixture.hpp"
#include "git_support.hpp"
#include "menu_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

namespace sch = mg_proto::schedule;

// The zone is pinned so that the day words and clock times the cards show do not depend on the
// machine that runs the tests.
const QTimeZone zone("America/New_York");
// A Wednesday, half a minute past noon. The 30 seconds matter: the next full minute is exactly 30
// s away, which the redraw test counts out on its manual clock.
const QDateTime now(QDate(2026, 3, 11), QTime(12, 0, 30), zone);
// Milliseconds since the epoch for a wall time in March 2026 in the pinned zone; `day` is the day
// of the month, so 11 is "today", 10 "yesterday" and 12 "tomorrow".
std::int64_t at(int day, int h, int m) { return QDateTime(QDate(2026, 3, day), QTime(h, m), zone).toMSecsSinceEpoch(); }

// Builds an enabled schedule in project "p" aimed at workspace "A". It has no next run, check,
// error or archive time; tests set those on the result.
mgkit::Schedule schedule(const char* id, const char* name, sch::ScheduleFrequency f) {
    mgkit::Schedule s;
    s.id = id;
    s.settings.name = name;
    s.settings.projectId = "p";
    s.settings.agentId = "agent";
    s.settings.target = sch::WorkspaceTarget{"A"};
    s.settings.frequency = std::move(f);
    s.settings.keepRuns = mgkit::defaultKeepRuns;
    s.settings.enabled = true;
    return s;
}

// Runs the section model over a host whose state is the struct `snapshot_`. A test changes the
// snapshot and calls apply() to hand the new state to the host, and it moves time through `now_`
// and `clock_`. No daemon answers, so requests fail while everything read from the snapshot works.
class Section : public AppFixture {
protected:
    void SetUp() override {
        // The name and the order are chosen for the sorting test: "Digest 10" comes before "Digest
        // 2" both in the snapshot and in a plain string comparison, so a card order of 2 then 10
        // has to come from a numeric sort.
        auto ten = schedule("s10", "Digest 10", sch::DailyFrequency{"09:00", {}});
        ten.nextRunAt = at(12, 9, 0);
        auto two = schedule("s2", "Digest 2", sch::EveryFrequency{45, std::nullopt});
        // This schedule carries everything the other one lacks: a check, a failed result nobody
        // has seen yet, and an error from its last start. It has no runs, so it also covers the
        // empty cases.
        two.settings.check = sch::ScheduleCheck{"./check", mgkit::defaultCheckTimeoutSecs};
        two.lastCheck = sch::ScheduleCheckResult{at(11, 8, 55), sch::CheckFailed{1, false, "no network"}};
        two.checkFailureUnseen = true;
        two.lastError = "The agent failed to start.";
        auto old = schedule("s0", "Old", sch::DailyFrequency{"07:00", {}});
        old.archivedAt = at(10, 18, 0);
        snapshot_.schedules = {ten, two, old};
        // Three runs of "s10", one per day at 09:00, with r1 the newest. r1 and r2 are unread and
        // r3 is read: 2 unread in total, 2 earlier runs, and 1 unread among the earlier ones.
        for (auto [id, day, unread] : {std::tuple{"r1", 11, true}, {"r2", 10, true}, {"r3", 9, false}}) {
            mgkit::AgentSession run;
            run.id = id;
            run.title = std::string("Run ") + id;
            run.workspaceId = "A";
            run.scheduleId = "s10";
            run.createdAt = at(day, 9, 0);
            run.unread = unread;
            snapshot_.sessions.push_back(run);
        }
        apply();
        section_.setAppModel(app_.get());
        // The time is read through a lambda, so assigning `now_` changes what the section sees at
        // its next reading. The clock drives the timer separately: moving one does not move the
        // other.
        section_.setTimeSource([this] { return now_; }, zone, clock_);
    }
    // Reads one role of the card with this key. Keys are "host/schedule", such as "h/s10", and the
    // archived group's row has the plain key "archived".
    QVariant value(const QString& key, const QString& role) const {
        auto* cards = section_.cards();
        return cards->value(cards->indexOf(key), role);
    }
    QStringList keys() const {
        QStringList out;
        for (int i = 0; i < section_.cards()->count(); ++i) out << section_.cards()->value(i, "key").toString();
        return out;
    }
    // The runs the card currently shows, in their order. Runs behind the fold are not in the role,
    // so the length of this list tells folded from unfolded.
    QStringList runIds(const QString& key) const {
        QStringList out;
        for (const auto& r : value(key, "runs").toList()) out << r.toMap().value("sessionId").toString();
        return out;
    }
    // Titles of a card's menu. With `header` true it is the short menu without running or editing,
    // with false the full one that also has dividers.
    QStringList menu(const QString& key, bool header) const {
        QStringList out;
        // A divider reads "-".
        for (const auto& e : section_.cardMenu(key, header))
            out << (e.toMap().value("separator").toBool() ? QStringLiteral("-") : e.toMap().value("title").toString());
        return out;
    }

    QDateTime now_ = now;
    mgkit::ManualClock clock_;
    // Declared after the clock, so it is destroyed before the clock and the `now_` its time source
    // reads.
    SchedulesSectionModel section_;
};

TEST_F(Section, CardsByNameInNumericOrderThenTheFoldedArchivedGroup) {
    // The archived schedule has no card of its own while its group is folded; the group's row
    // stands last and carries the count.
    EXPECT_EQ(keys(), (QStringList{"h/s2", "h/s10", "archived"}));
    EXPECT_EQ(value("archived", "count").toInt(), 1);
    // "Tomorrow" comes from nextRunAt, 12 March at 09:00, held against the pinned 11 March; the
    // part before the dot comes from the frequency alone.
    EXPECT_EQ(value("h/s10", "timing").toString(), "Daily at 09:00 \u00B7 Next run tomorrow at 09:00");
    EXPECT_EQ(value("h/s10", "location").toString(), "proj \u00B7 main");
    // The exit code is the 1 given to CheckFailed in the set-up, and the output goes to a role of
    // its own instead of into this line.
    EXPECT_EQ(value("h/s2", "lastCheck").toString(), "Last check today at 08:55: failed (exit 1)");
    EXPECT_EQ(value("h/s2", "failureOutput").toString(), "no network");
    EXPECT_TRUE(value("h/s2", "checkUnseen").toBool());
    EXPECT_EQ(value("h/s2", "lastError").toString(), "The agent failed to start.");
    EXPECT_TRUE(value("h/s2", "runs").toList().isEmpty());

    section_.toggleArchived();
    // Unfolding adds the archived cards below the group's row, which stays where it was; the live
    // cards above do not move.
    EXPECT_EQ(keys(), (QStringList{"h/s2", "h/s10", "archived", "h/s0"}));
    EXPECT_EQ(value("h/s0", "timing").toString(), "Daily at 07:00 \u00B7 Archived yesterday at 18:00");
    section_.toggleArchived();
    EXPECT_EQ(keys(), (QStringList{"h/s2", "h/s10", "archived"}));
}

TEST_F(Section, TheNewestRunShowsAndTheEarlierOnesUnfold) {
    EXPECT_EQ(runIds("h/s10"), (QStringList{"r1"}));
    EXPECT_EQ(value("h/s10", "earlierText").toString(), "2 earlier runs");
    // Of the earlier runs r2 is unread and r3 is not, so this is 1, while the count for the whole
    // schedule below also includes r1 and is 2.
    EXPECT_EQ(value("h/s10", "unreadEarlier").toInt(), 1);
    EXPECT_EQ(value("h/s10", "unreadCount").toInt(), 2);
    section_.toggleEarlierRuns("h/s10");
    EXPECT_EQ(runIds("h/s10"), (QStringList{"r1", "r2", "r3"}));
    // Folds the runs again, so that the unfolding checked next can come from nothing but
    // showRun().
    section_.toggleEarlierRuns("h/s10");

    // Selecting an earlier run from elsewhere unfolds its schedule.
    SchedulesController(*app_).showRun(RunSelection{"h", "r3"});
    EXPECT_TRUE(app_->showsSchedules());
    EXPECT_EQ(runIds("h/s10"), (QStringList{"r1", "r2", "r3"}));
    // Index 2 is r3: the runs go from newest to oldest, and the oldest stands last.
    EXPECT_TRUE(value("h/s10", "runs").toList().at(2).toMap().value("selected").toBool());
    EXPECT_TRUE(section_.hasRun());
    EXPECT_EQ(section_.runTitle(), "Run r3");
    // Two days back is past "yesterday", so the start is written with weekday and date, followed
    // by the workspace's name.
    EXPECT_EQ(section_.runSubtitle(), "Mon 9 Mar at 09:00 \u00B7 main");
}

TEST_F(Section, TimesAreRedrawnAtTheMinute) {
    EXPECT_EQ(runIds("h/s10"), (QStringList{"r1"}));
    EXPECT_EQ(value("h/s10", "runs").toList().at(0).toMap().value("start").toString(), "Today at 09:00");
    // Moves the date over midnight without touching the timer's clock. The texts must stay as they
    // are until the timer fires, since nothing else asks the section to look at the time again.
    now_ = QDateTime(QDate(2026, 3, 12), QTime(0, 0, 5), zone);
    // The timer was set at 12:00:30 for the next minute, 30,000 ms away. After 29,000 ms it has
    // not fired and the old text still stands; the further 1,000 ms below bring it due.
    clock_.advance(std::chrono::milliseconds(29000));
    EXPECT_EQ(value("h/s10", "runs").toList().at(0).toMap().value("start").toString(), "Today at 09:00");
    clock_.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(value("h/s10", "runs").toList().at(0).toMap().value("start").toString(), "Yesterday at 09:00");
    // The same tick renews the card's own line: the run of 12 March has turned from "tomorrow"
    // into "today".
    EXPECT_EQ(value("h/s10", "timing").toString(), "Daily at 09:00 \u00B7 Next run today at 09:00");
}

TEST_F(Section, MenusFollowUnreadRunsChecksAndArchiving) {
    // The header's menu leaves out running and editing and has no dividers, so its two entries
    // follow each other directly.
    EXPECT_EQ(menu("h/s10", true), (QStringList{"Mark All Runs Read", "Archive Schedule\u2026"}));
    EXPECT_EQ(menu("h/s10", false),
              (QStringList{"Mark All Runs Read", "-", "Run Now", "Edit\u2026", "-", "Archive Schedule\u2026"}));
    // Without unread runs both the marking entry and the divider after it are gone, so the menu
    // does not open with a divider. The check is what adds "Run Without Check".
    EXPECT_EQ(menu("h/s2", false), (QStringList{"Run Now", "Run Without Check", "Edit\u2026", "-", "Archive Schedule\u2026"}));
    EXPECT_TRUE(value("h/s2", "hasCheck").toBool());
    section_.toggleArchived();
    // An archived schedule can no longer be run, edited or archived again, so deleting is what
    // remains in both menus.
    EXPECT_EQ(menu("h/s0", true), (QStringList{"Delete Permanently\u2026"}));
    EXPECT_EQ(menu("h/s0", false), (QStringList{"Delete Permanently\u2026"}));
    // The object name ends in the schedule's name, not its id; tests that look an entry up in the
    // window depend on this form.
    EXPECT_EQ(section_.cardMenu("h/s0", true).at(0).toMap().value("objectName").toString(), "schedule-delete-Old");
    EXPECT_TRUE(section_.cardMenu("h/s0", false).at(0).toMap().value("destructive").toBool());

    // An archived card with an unread run: marking read, a divider, then deleting.
    mgkit::AgentSession run;
    run.id = "r0";
    run.workspaceId = "A";
    run.scheduleId = "s0";
    run.createdAt = at(10, 9, 0);
    run.unread = true;
    snapshot_.sessions.push_back(run);
    apply();
    EXPECT_EQ(menu("h/s0", false), (QStringList{"Mark All Runs Read", "-", "Delete Permanently\u2026"}));
    EXPECT_EQ(menu("h/s0", true), (QStringList{"Mark All Runs Read", "Delete Permanently\u2026"}));
}

// What a run's chat and panel name lead into the run's workspace ("A"), also a chat the host
// does not hold yet; a free chat does not follow such a chat.
TEST_F(Section, ARunsTargetsAndPanelLinksOpenThroughTheRunsWorkspace) {
    // Copies the current history entry out, or gives an empty optional when there is none, so that
    // it can be compared with the expected entry in one step.
    const auto shown = [&]() -> std::optional<NavigationEntry> {
        if (const auto* e = app_->history().current()) return *e;
        return std::nullopt;
    };
    // The expected place: workspace "A" with a tab for the chat "later". No session of that id is
    // in the snapshot, so the entry has to be built from the id and the workspace of the run
    // alone.
    const NavigationEntry inA{sel("A"), NavigationItem{WorkspaceTab::session("later")}};
    ChatRoutes routes;
    routes.setAppModel(app_.get());
    routes.setHost(host_);
    routes.setSessionId("r1");
    routes.openTarget("chat", "later");
    EXPECT_EQ(app_->selection(), sel("A"));
    EXPECT_EQ(shown(), inA);

    // Without this the selection would still be "A" from the step before, and the free chat's case
    // below could not show that it selects nothing.
    app_->clearSelection();
    routes.setSessionId("F");
    routes.openTarget("chat", "later");
    EXPECT_FALSE(app_->selection().has_value());

    app_->setSelectedRun(RunSelection{"h", "r1"});
    // The path lies in the tree of workspace "A", and the link is followed from run r1, whose
    // workspace is "A" too.
    section_.openPanelLink({{"kind", "file"}, {"path", "/work/trees/A-tree/x.txt"}, {"line", 3}});
    EXPECT_EQ(app_->selection(), sel("A"));
    // Selects the run and shows the section again, because following the file link has led into
    // the workspace and the chat link has to start from a run as well.
    app_->setSelectedRun(RunSelection{"h", "r1"});
    app_->showSchedules();
    section_.openPanelLink({{"kind", "chat"}, {"sessionId", "later"}, {"seq", 4}});
    EXPECT_EQ(app_->selection(), sel("A"));
    EXPECT_EQ(shown(), inA);
    // Having the right entry in the history is not enough: the detail must also have left the
    // schedules for the workspace.
    EXPECT_EQ(app_->detailRoute(), "workspace");
}

TEST_F(Section, ConfirmationsSayWhatTheyDoAndCancellingSendsNothing) {
    section_.askArchive("h/s10");
    // The confirmation is a word naming the question that is open, and empty when none is. Title,
    // message and action follow from it.
    EXPECT_EQ(section_.confirmation(), "archive");
    EXPECT_EQ(section_.confirmationTitle(), "Archive Digest 10?");
    EXPECT_EQ(section_.confirmationAction(), "Archive Schedule");
    section_.cancelConfirmation();
    // Cancelling closes the question before any request is made. A request would fail on this host
    // without a connection, which is why the empty error below counts as evidence.
    EXPECT_EQ(section_.confirmation(), "");
    EXPECT_EQ(section_.actionError(), "");

    app_->setSelectedRun(RunSelection{"h", "r1"});
    // This question concerns the selected run, not a schedule, so a run has to be selected before
    // it is asked.
    section_.askOpenInWorkspace();
    EXPECT_EQ(section_.confirmationTitle(), "Move this run into its workspace?");
    EXPECT_EQ(section_.confirmationMessage(),
              "The chat moves into the tabs of main and leaves the Schedules section.");
    section_.cancelConfirmation();

    section_.askDelete("h/s10");
    EXPECT_EQ(section_.confirmationTitle(), "Delete Digest 10?");
}

// A question stays open while its host is removed in Settings: the dialog keeps the schedule's
// name, and confirming then changes nothing and says why instead of reaching the removed host.
TEST_F(Section, AConfirmationOutlivesTheRemovalOfItsHost) {
    section_.askDelete("h/s10");
    ASSERT_EQ(section_.confirmation(), "delete");
    app_->hosts()->removeHost("h");
    // Removing the host takes effect with a delay, so the test waits until the list no longer
    // gives it out.
    ASSERT_TRUE(spinUntil([&] { return app_->hosts()->host("h") == nullptr; }, 5s));
    // Qt holds objects given to deleteLater() until the event loop gets to them. Delivering those
    // events here destroys the host's object for certain, so the confirmation below meets the
    // state in which a kept pointer would dangle.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(section_.confirmationTitle(), "Delete Digest 10?");
    section_.confirm();
    EXPECT_EQ(section_.confirmation(), "");
    // confirm() closes the question first and then reports that the schedule cannot be found; the
    // answer is there at once, without waiting for a request.
    EXPECT_EQ(section_.actionError(), "This schedule is no longer on its host.");
}

TEST_F(Section, FailedRequestsLandInTheAlertAndChangeNothing) {
    // The host holds a snapshot and has no connection: each request fails as a closed one.
    section_.setEnabled("h/s10", false);
    // The request fails asynchronously, so the error appears only after the event loop has run.
    ASSERT_TRUE(spinUntil([&] { return !section_.actionError().isEmpty(); }, 5s));
    EXPECT_EQ(section_.actionError(), "The connection closed.");
    // The card shows what the host holds, not what was asked for. Since the host never accepted
    // the change, the switch still reads on.
    EXPECT_TRUE(value("h/s10", "enabled").toBool());
    // Each error is cleared before the next request. A leftover text would end the next wait at
    // once, before the new failure had arrived.
    section_.clearActionError();

    // Deleting the schedule of the open run clears the run even though the delete fails.
    app_->setSelectedRun(RunSelection{"h", "r2"});
    section_.askDelete("h/s10");
    section_.confirm();
    EXPECT_EQ(section_.confirmation(), "");
    // Checked straight after confirm(), before any wait: the run is cleared when the request is
    // sent, not when its answer comes.
    EXPECT_FALSE(app_->selectedRun());
    ASSERT_TRUE(spinUntil([&] { return !section_.actionError().isEmpty(); }, 5s));
    section_.clearActionError();

    // Marking the open run unread clears it; a failed "Run Now" leaves the selection alone.
    app_->setSelectedRun(RunSelection{"h", "r1"});
    // Asks to mark r1 unread while it is the run on show. Left open, it would be a shown run, and
    // showing a run marks it read.
    section_.setRunUnread("h/s10", "r1", true);
    EXPECT_FALSE(app_->selectedRun());
    ASSERT_TRUE(spinUntil([&] { return !section_.actionError().isEmpty(); }, 5s));
    section_.clearActionError();
    app_->setSelectedRun(RunSelection{"h", "r1"});
    section_.runNow("h/s2");
    ASSERT_TRUE(spinUntil([&] { return !section_.actionError().isEmpty(); }, 5s));
    // The selection moves to a new run only when a run has started, so a failed start must not
    // take the reader away from r1.
    EXPECT_EQ(app_->selectedRun(), (RunSelection{"h", "r1"}));
    EXPECT_EQ(section_.notice(), "");
}

TEST_F(Section, EditAndNewScheduleOpenTheEditorSheet) {
    EXPECT_EQ(section_.editor(), nullptr);
    // "edit" is the id of a menu entry: choose() is the way from a card's menu to its action, and
    // here it has to end in the same sheet as a direct edit.
    section_.choose("h/s2", "edit");
    auto* editor = section_.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->isNew());
    EXPECT_EQ(editor->title(), "Edit Schedule");
    EXPECT_EQ(editor->saveTitle(), "Save");
    EXPECT_EQ(editor->nameText(), "Digest 2");
    // "Digest 2" is the schedule with a check and a 45 minute interval, so both of these values
    // show that the editor was filled from it.
    EXPECT_TRUE(editor->checkEnabled);
    EXPECT_EQ(editor->intervalLabel(), "Every 45 minutes");
    // Marking the unseen check failure seen fails here without a connection: the editor opens
    // all the same, and no alert shows.
    EXPECT_EQ(section_.actionError(), "");
    section_.closeEditor();
    EXPECT_EQ(section_.editor(), nullptr);

    section_.newSchedule();
    // The editor of the earlier edit has been closed, so this is a new one, and isNew() decides on
    // the titles "New Schedule" and "Create" in place of "Edit Schedule" and "Save".
    ASSERT_NE(section_.editor(), nullptr);
    EXPECT_TRUE(section_.editor()->isNew());
    EXPECT_EQ(section_.editor()->title(), "New Schedule");
    EXPECT_EQ(section_.editor()->saveTitle(), "Create");
    EXPECT_EQ(section_.editor()->hostId, "h");
    EXPECT_EQ(section_.editor()->projectId, "p");
    // The name is still empty, and the sheet says so from the start instead of waiting for an
    // attempt to save.
    EXPECT_EQ(section_.editor()->problemText(), "Name the schedule.");
}

TEST_F(Section, ARunWithATerminalShowsTabsAndEachRunStartsOnItsChat) {
    app_->setSelectedRun(RunSelection{"h", "r1"});
    // A run that has nothing but its chat gets no tab bar.
    EXPECT_FALSE(section_.runShowsTabs());
    mgkit::TerminalInfo t;
    t.id = 7;
    t.title = "tests";
    // This ties the terminal to the run: tabs appear for r1 and not for r2, although both belong
    // to the same workspace.
    t.drivenBy = "r1";
    snapshot_.terminals.push_back(t);
    apply();
    EXPECT_TRUE(section_.runShowsTabs());
    EXPECT_EQ(section_.runTab(), QString::fromStdString(mgkit::WorkspaceTab::session("r1").id()));
    // -1 stands for "no terminal shown", which also means that the chat is on show.
    EXPECT_EQ(section_.runTerminalId(), -1);
    section_.setRunTab(QString::fromStdString(mgkit::WorkspaceTab::terminal(7).id()));
    EXPECT_EQ(section_.runTerminalId(), 7);

    // Another run starts on its chat; coming back too.
    app_->setSelectedRun(RunSelection{"h", "r2"});
    EXPECT_FALSE(section_.runShowsTabs());
    EXPECT_EQ(section_.runTerminalId(), -1);
    // The choice of terminal 7 was dropped when r2 was selected, so coming back does not restore
    // it even though the terminal still exists.
    app_->setSelectedRun(RunSelection{"h", "r1"});
    EXPECT_EQ(section_.runTerminalId(), -1);

    // A chosen terminal that is gone falls back to the chat.
    section_.setRunTab(QString::fromStdString(mgkit::WorkspaceTab::terminal(7).id()));
    // The chosen tab now names a terminal the host no longer has. The id must be checked against
    // the host's terminals, or the detail would go on asking for number 7.
    snapshot_.terminals.clear();
    apply();
    EXPECT_EQ(section_.runTerminalId(), -1);
}

// A run's own agent panel is a tab of its detail: choosing it shows the panel instead of the chat.
TEST_F(Section, ARunsPanelTabShowsThePanel) {
    mgkit::AgentPanel report;
    report.id = "dep";
    // The scope binds the panel to the chat of r1, which makes it a tab of that run and not of r2.
    report.scope = mg_proto::panel::ChatScope{"r1"};
    report.title = "Dependency report";
    report.purpose = "p";
    // The smallest body that decodes: a column without children. The test is about the tab and
    // does not look at what the panel draws.
    report.body = mgkit::decodeRecordText<mg_proto::panel::PanelNode>(R"({"type":"column","children":[]})");
    snapshot_.panels.push_back(report);
    apply();
    app_->setSelectedRun(RunSelection{"h", "r1"});
    EXPECT_TRUE(section_.runShowsTabs());
    // The panel's existence adds the tabs but does not open it; an empty id means that no panel is
    // on show.
    EXPECT_EQ(section_.runPanelId(), "");
    section_.setRunTab(QString::fromStdString(mgkit::WorkspaceTab::agentPanel("dep").id()));
    EXPECT_EQ(section_.runPanelId(), "dep");
    // One tab is shown at a time, so with the panel chosen the terminal's id stays at -1.
    EXPECT_EQ(section_.runTerminalId(), -1);
    // Another run starts on its chat.
    app_->setSelectedRun(RunSelection{"h", "r2"});
    EXPECT_EQ(section_.runPanelId(), "");
}

// The fold row tells how many earlier runs are unread; a failure of the run's tab bar lands in
// the section's alert, not the window's.
TEST_F(Section, TheFoldRowCountsUnreadEarlierRunsAndTabFailuresReachTheAlert) {
    EXPECT_EQ(value("h/s10", "earlierValue").toString(), "1 unread");
    // A schedule without earlier unread runs gives an empty text and not "0 unread".
    EXPECT_EQ(value("h/s2", "earlierValue").toString(), "");
    section_.reportError("The terminal is gone.");
    EXPECT_EQ(section_.actionError(), "The terminal is gone.");
    EXPECT_EQ(app_->commandError(), "");
}

// A shown run is marked read once, not again while it stays shown; shown again, it is.
TEST_F(Section, ShowingARunMarksItReadOncePerShowing) {
    app_->showSchedules();
    app_->setSelectedRun(RunSelection{"h", "r1"});
    // The counter tells how often the section asked to mark a run read. It counts attempts, so it
    // also moves on a host where those requests fail.
    EXPECT_EQ(section_.runsMarkedRead(), 1);
    // Applying the same snapshot again delivers an update in which r1 is still unread. Marking on
    // each update instead of each showing would send the request over and over while the host
    // refuses it.
    apply(); // the host still says unread: its request failed
    EXPECT_EQ(section_.runsMarkedRead(), 1);
    app_->setSelectedRun(RunSelection{"h", "r3"}); // read already
    EXPECT_EQ(section_.runsMarkedRead(), 1);
    app_->setSelectedRun(RunSelection{"h", "r1"});
    // r1 is unread on the host as before, and it has been left and shown again, so it counts as a
    // second showing.
    EXPECT_EQ(section_.runsMarkedRead(), 2);
}

TEST_F(Section, TheSheetFitsTheWindow) {
    // An unbounded height must still give a finite sheet, so the upper limit of 760 applies.
    EXPECT_EQ(SchedulesSectionModel::editorHeight(std::numeric_limits<qreal>::infinity()), 760);
    // A window of 600 gives 504, which is 96 less than its height; a window of 1000 would have
    // room for more than 760 and is held to that limit.
    EXPECT_EQ(SchedulesSectionModel::editorHeight(600), 504);
    EXPECT_EQ(SchedulesSectionModel::editorHeight(1000), 760);
}

TEST_F(Section, TheRunDetailShowsTheSelectedRunsChat) {
    EXPECT_EQ(section_.runHost(), nullptr);
    app_->setSelectedRun(RunSelection{"h", "r2"});
    EXPECT_EQ(section_.runHost(), host_);
    EXPECT_EQ(section_.runSessionId(), "r2");
    // The selection can name a run the host does not have. Host and chat id then both come out
    // empty, so the detail has nothing to show instead of a half-filled view.
    app_->setSelectedRun(RunSelection{"h", "gone"});
    EXPECT_EQ(section_.runHost(), nullptr);
    EXPECT_EQ(section_.runSessionId(), "");
}

// ---- against the real daemon ----

class LiveSchedules : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        host_ = localHost();
        ASSERT_NE(host_, nullptr);
        const auto script = std::filesystem::path(box_.path().toStdString()) / "agent.json";
        // The script of the agent, here without any turns. It lies in the test's own directory,
        // where a test can replace it before it starts a chat.
        std::ofstream(script) << R"({"turns": []})";
        // The provider runs node on the agent's program with the script file as its argument. The
        // id "scripted" is the name under which chats ask for it.
        mgkit::ProviderConfig config{"scripted", "Scripted", true, mgkit::testing::node(),
                                     std::vector<std::string>{mgkit::testing::agentScript().string(), script.string()},
                                     {}};
        await(host_->saveProvider(config));
        // The project is a real git repository, which the schedules that make a new worktree for
        // each run rely on.
        project_ = await(host_->addProject(gitRepository(box_.path() + "/repo").toStdString()));
        section_.setAppModel(app_.get());
    }
    // Settings for the scripted agent in this project; frequency and target are moved in, so a
    // caller passes temporaries.
    mgkit::ScheduleSettings settings(const char* name, sch::ScheduleFrequency f, sch::ScheduleTarget t) const {
        return scriptedSchedule(name, project_.id, std::move(t), std::move(f));
    }
    // The card's key for a schedule on this host, whose id is "local".
    QString key(const mgkit::Schedule& s) const { return QString::fromStdString("local/" + s.id); }

    // Not owned here; set once in SetUp() from the environment's local host.
    mgkit::HostModel* host_ = nullptr;
    mgkit::Project project_;
    SchedulesSectionModel section_;
};

TEST_F(LiveSchedules, CreatedSchedulesReadBackPauseRunNowAndGo) {
    using W = mgkit::Weekday;
    const auto every = await(host_->createSchedule(settings(
        "Every 45", sch::EveryFrequency{45, sch::ScheduleWindow{"09:00", "17:00", mgkit::workdays()}},
        sch::NewWorktreeTarget{"main"})));
    const auto daily = await(host_->createSchedule(
        settings("Twice daily", sch::DailyFrequency{"08:30", {W::Monday, W::Thursday}}, sch::NewWorktreeTarget{})));
    // The answer to createSchedule() does not mean that the card is there yet: the cards follow
    // the host's own updates, so the test waits for the later of the two.
    ASSERT_TRUE(spinUntil([&] { return section_.cards()->indexOf(key(daily)) >= 0; }, 10s));
    EXPECT_EQ(host_->schedules().at(every.id).settings, every.settings);
    // The text is cut at the dot and the first part compared. The second part names the next run
    // and depends on the real time, which this fixture does not pin.
    EXPECT_EQ(section_.cards()->value(section_.cards()->indexOf(key(every)), "timing").toString().section(" \u00B7 ", 0, 0),
              "Every 45 min, 09:00\u201317:00 weekdays");
    // The target has no workspace of its own to name, so the location says what will happen at
    // each run.
    EXPECT_EQ(section_.cards()->value(section_.cards()->indexOf(key(daily)), "location").toString(),
              "repo \u00B7 New worktree per run");

    // Showing an unread run marks it read.
    auto unread = host_->createSession(std::nullopt, "scripted", std::nullopt);
    const auto chat = await(std::move(unread));
    await(host_->markSessionUnread(chat.id));
    // Waits until the model has seen the chat as unread. Without this the wait for "read" further
    // down could pass on the old state, before anything had been marked.
    ASSERT_TRUE(spinUntil([&] { return host_->sessions().at(chat.id).unread; }, 10s));
    app_->showSchedules();
    app_->setSelectedRun(RunSelection{"local", chat.id});
    EXPECT_TRUE(spinUntil([&] { return !host_->sessions().at(chat.id).unread; }, 10s));
    // Clears the selection, because the wait after "Run Now" ends as soon as some run is selected
    // and would otherwise end on this chat.
    app_->setSelectedRun(std::nullopt);

    // Pausing shows once the host answers.
    section_.setEnabled(key(every), false);
    ASSERT_TRUE(spinUntil([&] { return !host_->schedules().at(every.id).settings.enabled; }, 10s));
    EXPECT_FALSE(section_.cards()->value(section_.cards()->indexOf(key(every)), "enabled").toBool());
    // This time the second part is taken: a paused schedule says "Off" where the next run would
    // stand, so the text no longer depends on the time.
    EXPECT_EQ(section_.cards()->value(section_.cards()->indexOf(key(every)), "timing").toString().section(" \u00B7 ", 1),
              "Off");

    // Run Now starts a run that becomes the selected run, shown in the detail.
    section_.runNow(key(daily));
    // Ends on success or on an error, whichever comes first, so that a refused start is reported
    // with its text at once instead of after 30 seconds.
    ASSERT_TRUE(spinUntil([&] { return app_->selectedRun().has_value() || !section_.actionError().isEmpty(); }, 30s));
    ASSERT_EQ(section_.actionError(), "");
    EXPECT_TRUE(app_->showsSchedules());
    EXPECT_TRUE(spinUntil([&] { return section_.hasRun(); }, 10s));
    // The selected run must be the one that was started: its session names the schedule it came
    // from.
    EXPECT_EQ(host_->sessions().at(app_->selectedRun()->sessionId).scheduleId, daily.id);

    // Archive, then delete for good: the open run goes with it.
    section_.askArchive(key(daily));
    section_.confirm();
    // Archiving keeps the schedule on the host and gives it a time. That state has to arrive
    // before the archived group can hold its card.
    ASSERT_TRUE(spinUntil([&] { return host_->schedules().at(daily.id).archivedAt.has_value(); }, 10s));
    section_.toggleArchived();
    section_.askDelete(key(daily));
    section_.confirm();
    // The selection is dropped in confirm() itself; the schedule's disappearance from the host is
    // waited for separately below.
    EXPECT_FALSE(app_->selectedRun());
    ASSERT_TRUE(spinUntil([&] { return !host_->schedules().contains(daily.id); }, 10s));
    EXPECT_EQ(section_.actionError(), "");
}


TEST_F(LiveSchedules, TheEditorCreatesAndEditsThroughTheSection) {
    using W = mgkit::Weekday;
    section_.newSchedule();
    auto* editor = section_.editor();
    ASSERT_NE(editor, nullptr);
    editor->setName("Every 45");
    editor->composer()->setText("Say hello");
    editor->setFrequencyKind("every");
    editor->setInterval(45);
    // Turns on the time window; the two times and the days chosen below become part of the
    // frequency through it.
    editor->setLimitsToWindow(true);
    editor->setTime("windowStart", 9, 0);
    editor->setTime("windowEnd", 17, 0);
    // toggle() flips a day. The days start out as all seven, so flipping Saturday and Sunday
    // leaves Monday to Friday, which is the set of workdays expected below.
    for (const auto* day : {"saturday", "sunday"}) editor->toggle(QString(day));
    ASSERT_TRUE(editor->canSave());
    editor->submit();
    // A successful save closes the sheet, and the editor is gone with it. The text after the
    // assertion reads the editor only when the wait failed, which is when the sheet is still open.
    ASSERT_TRUE(spinUntil([&] { return section_.editor() == nullptr; }, 10s)) << editor->errorText().toStdString();
    ASSERT_EQ(host_->schedules().size(), 1u);
    // A copy, taken before the edit, so its id and key stay usable when the host replaces the
    // entry.
    const auto stored = host_->schedules().begin()->second;
    EXPECT_EQ(stored.settings.frequency, (sch::ScheduleFrequency{sch::EveryFrequency{
                                            45, sch::ScheduleWindow{"09:00", "17:00", mgkit::workdays()}}}));
    ASSERT_TRUE(spinUntil([&] { return section_.cards()->indexOf(key(stored)) >= 0; }, 10s));

    section_.edit(key(stored));
    ASSERT_NE(section_.editor(), nullptr);
    section_.editor()->setFrequencyKind("daily");
    section_.editor()->setTime("daily", 7, 5);
    // The days stored with the interval carry over to the daily kind: Monday to Friday less Friday
    // gives the four days expected below. Hour 7 and minute 5 are stored as "07:05", with leading
    // zeros.
    section_.editor()->toggle(QString("friday"));
    section_.editor()->submit();
    ASSERT_TRUE(spinUntil([&] { return section_.editor() == nullptr; }, 10s));
    // Still one schedule: saving an edit changes the existing one under its id and does not create
    // another.
    EXPECT_EQ(host_->schedules().size(), 1u);
    EXPECT_EQ(host_->schedules().at(stored.id).settings.frequency,
              (sch::ScheduleFrequency{sch::DailyFrequency{"07:05", {W::Monday, W::Tuesday, W::Wednesday, W::Thursday}}}));
}

TEST_F(LiveSchedules, InTheWindowAScheduleIsCreatedItsCheckTestedAndItsRunOpened) {
    ASSERT_NE(load(mainWindowUrl()), nullptr);
    app_->showSchedules();
    auto* button = awaitItem("new-schedule-button");
    ASSERT_NE(button, nullptr);
    // The button can be on screen before it can be used, so a click is held back until it is
    // enabled.
    ASSERT_TRUE(spinUntil([&] { return button->property("enabled").toBool(); }, 10s));
    click(button);
    auto* sheet = awaitItem("schedule-editor-sheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->property("visible").toBool());
    auto* view = find("schedules-view");
    // The window makes a section model of its own, and the sheet belongs to that one. The
    // fixture's `section_` would not know about this editor.
    auto* section = view->findChild<SchedulesSectionModel*>();
    ASSERT_NE(section, nullptr);
    auto* editor = section->editor();
    ASSERT_NE(editor, nullptr);

    EXPECT_EQ(awaitItem("schedule-editor-title")->property("text").toString(), "New Schedule");
    auto* save = awaitItem("schedule-save");
    EXPECT_EQ(save->property("text").toString(), "Create");
    EXPECT_FALSE(save->property("enabled").toBool());
    EXPECT_EQ(awaitItem("schedule-problem")->property("text").toString(), "Name the schedule.");
    // Looks the controls up by object name, so a renamed or dropped control is reported by its id.
    for (const auto* id : {"schedule-name-field", "schedule-enabled-toggle", "schedule-project-picker",
                           "schedule-target-picker", "schedule-agent-picker", "schedule-frequency-picker",
                           "schedule-time-picker", "schedule-check-toggle", "schedule-new-runs-picker",
                           "schedule-keep-runs-stepper", "schedule-prompt-field", "schedule-attach-button"})
        EXPECT_NE(find(id), nullptr) << id;
    EXPECT_NE(fileChooserOf(find("schedule-attach-button")), nullptr);

    // The days: Monday off and on again by its button.
    auto* monday = find("schedule-weekday-monday");
    ASSERT_NE(monday, nullptr);
    // Goes through the drawn button and not through toggle(), to show that the click reaches the
    // editor's set of days.
    click(monday);
    EXPECT_FALSE(editor->weekdays.contains(mgkit::Weekday::Monday));
    click(monday);
    EXPECT_TRUE(editor->weekdays.contains(mgkit::Weekday::Monday));

    editor->setName("Watch");
    editor->composer()->setText("Summarise what is new");
    ASSERT_TRUE(spinUntil([&] { return save->property("enabled").toBool(); }, 5s));
    EXPECT_FALSE(find("schedule-problem")->property("visible").toBool());

    // The check: its rows show once it is on, and its test runs on the host.
    EXPECT_FALSE(find("schedule-check-command")->property("visible").toBool());
    editor->setCheckEnabled(true);
    // A long command grows the field to 8 lines; beyond them it scrolls.
    QStringList lines;
    for (int i = 0; i < 20; ++i) lines << QString("echo line %1").arg(i);
    editor->setCheckCommand(lines.join('\n'));
    auto* command = qobject_cast<QQuickItem*>(find("schedule-check-command"));
    auto* scroll = qobject_cast<QQuickItem*>(find("schedule-check-command-scroll"));
    ASSERT_TRUE(command && scroll);
    // The text travels from the editor into the field by a binding; the measurements below make
    // sense only once all 20 lines have arrived.
    ASSERT_TRUE(spinUntil([&] { return command->property("text").toString() == lines.join('\n'); }, 5s));
    // The expected height comes from the field's own font and padding, so it holds on any machine.
    // With a line of 17 px and 12 px of padding in total, for example, it would be 8 × 17 + 12 =
    // 148 px.
    const double line = QFontMetricsF(command->property("font").value<QFont>()).lineSpacing();
    const double padding = command->property("topPadding").toDouble() + command->property("bottomPadding").toDouble();
    EXPECT_TRUE(spinUntil([&] { return std::abs(scroll->height() - (8 * line + padding)) < 2; }, 5s))
        << scroll->height() << " for 8 lines of " << line;
    // The content is taller than the visible part, so the remaining lines are there to be scrolled
    // to and have not been cut off.
    EXPECT_GT(command->property("contentHeight").toDouble(), 8 * line + 1);
    // Replaces the long command by a short one with known output before the test button runs it.
    editor->setCheckCommand("echo two new items");
    auto* test = find("schedule-check-test");
    ASSERT_TRUE(spinUntil([&] { return test->property("visible").toBool() && test->property("enabled").toBool(); }, 5s));
    click(test);
    auto* summary = awaitItem("schedule-check-report-summary");
    ASSERT_TRUE(spinUntil([&] { return summary->property("text").toString() == "Exit code 0"; }, 20s))
        << editor->errorText().toStdString();
    // The output is shown as it came, with the line end that echo adds.
    EXPECT_EQ(find("schedule-check-report-stdout")->property("text").toString(), "two new items\n");

    click(save);
    ASSERT_TRUE(spinUntil([&] { return !sheet->property("visible").toBool(); }, 10s));
    ASSERT_EQ(host_->schedules().size(), 1u);
    const auto stored = host_->schedules().begin()->second;
    // The test never sets a time limit, so the 120 is the one the editor supplied by itself.
    EXPECT_EQ(stored.settings.check, (sch::ScheduleCheck{"echo two new items", 120}));

    // Run Now (without the check): the run's chat opens in the detail.
    auto* runNow = awaitItem("schedule-run-without-check-Watch");
    // The button's object name ends in the schedule's name, which is why "Watch" appears in it.
    ASSERT_NE(runNow, nullptr);
    click(runNow);
    ASSERT_TRUE(spinUntil([&] { return section->hasRun(); }, 30s)) << section->actionError().toStdString();
    auto* transcript = awaitItem("run-transcript");
    ASSERT_NE(transcript, nullptr);
    // The chat that is drawn must be the one the section has selected, not merely some transcript.
    EXPECT_EQ(transcript->property("sessionId").toString(), section->runSessionId());
    EXPECT_EQ(host_->sessions().at(section->runSessionId().toStdString()).scheduleId, stored.id);
    EXPECT_NE(awaitItem("run-composer"), nullptr);
}

// A search hit in a run's chat, clicked in the sidebar's results: the run opens in Schedules,
// selected, and its transcript marks the matched entry.
TEST_F(LiveSchedules, ARunsSearchHitOpensTheRunInSchedulesAtTheEntry) {
    // Replaces the empty script, before the chat below is started, by one whose first turn answers
    // with a rare word. The prompt is "Say hello", so "okapi" can be found in the answer alone.
    std::ofstream(box_.path().toStdString() + "/agent.json")
        << R"({"turns": [[{"text": "The okapi hides in the forest."}]]})";
    // Adding the project does not mean that its workspaces have arrived, and front() below needs
    // at least one.
    ASSERT_TRUE(spinUntil([&] { return !host_->workspacesIn(project_.id).empty(); }, 10s));
    const auto workspace = host_->workspacesIn(project_.id).front();
    const auto made = await(host_->createSchedule(settings("Nightly", sch::DailyFrequency{"03:00", mgkit::workdays()},
                                                           sch::WorkspaceTarget{workspace.id})));
    // The chat starts as an ordinary one in the workspace. It becomes a run of the schedule later,
    // so that its content does not depend on when the schedule would fire.
    const auto run = await(host_->createSession(workspace.id, "scripted", std::nullopt)).id;
    await(host_->prompt(run, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"Say hello"}}}));
    // The answer is in the host's journal before the search starts.
    for (int i = 0; i < 100 && await(host_->searchChats("okapi", 0, 20)).hits.empty(); ++i) QTest::qWait(200);

    auto* root = load(mainWindowUrl());
    ASSERT_NE(root, nullptr);
    auto* window = qobject_cast<QQuickWindow*>(root);
    // Synthetic mouse clicks need a window that is really shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    app_->showChats(); // somewhere else first
    auto* sidebar = sidebarOf(root);
    ASSERT_NE(sidebar, nullptr);
    sidebar->search()->setQuery("okapi");
    std::string hit;
    ASSERT_TRUE(spinUntil([&] {
        // The ids of chat hits read "chat:local/", the chat, then the place of the match. One
        // ending in "/title" matched the chat's name and has no entry to mark, so it is passed
        // over.
        for (const auto& r : sidebar->search()->visibleResults())
            if (r.id.starts_with("chat:local/" + run + "/") && !r.id.ends_with("/title")) hit = r.id;
        return !hit.empty();
    }, 20s));
    // The hit's chat is one of the schedule's runs by the time it is clicked.
    ASSERT_NO_FATAL_FAILURE(holdAsRun(box_.data(), run, made.id));
    await(host_->markSessionUnread(run));
    // The click has to meet a model that already knows the chat as a run; before that, the hit
    // would belong to an ordinary chat of the workspace.
    ASSERT_TRUE(spinUntil([&] { return host_->sessions().at(run).scheduleId == made.id; }, 10s));
    QQuickItem* row = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        row = qobject_cast<QQuickItem*>(find(QString::fromStdString("search-result-" + hit)));
        // A row can exist before it has been laid out. With a width of 0 its centre would not be a
        // usable point to click.
        return row && row->isVisible() && row->width() > 0;
    }, 10s));
    QTest::mouseClick(window, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());

    EXPECT_TRUE(app_->showsSchedules());
    ASSERT_TRUE(app_->selectedRun());
    EXPECT_EQ(app_->selectedRun()->sessionId, run);
    // A workspace may stay selected in the background; what must not happen is that the detail
    // shows it in place of the run.
    EXPECT_FALSE(app_->selection().has_value() && app_->detailRoute() == "workspace");
    EXPECT_FALSE(sidebar->search()->isActive());
    // The run's transcript takes the request and marks the answer, not the prompt.
    auto* transcript = awaitItem("run-transcript");
    ASSERT_NE(transcript, nullptr);
    mgkit::ChatTranscriptModel* model = nullptr;
    EXPECT_TRUE(spinUntil([&] {
        // Looked up again in each round, because the transcript's model may be made or replaced
        // while the view is loading.
        model = transcript->findChild<mgkit::ChatTranscriptModel*>();
        return model && model->sessionId() == run && !model->revealedRowIdText().isEmpty();
    }, 20s));
    ASSERT_NE(model, nullptr);
    // Rows of the user's own messages have ids that begin with "user-", so another id means that
    // the mark is on the answer.
    EXPECT_FALSE(model->revealedRowIdText().startsWith("user-")) << model->revealedRowIdText().toStdString();
    // The request to reveal the entry is used up once the transcript has taken it; left pending,
    // it would pull the reader back there when the chat is opened again.
    EXPECT_EQ(app_->reveal()->pending().count(run), 0u);
}

// ---- the cards in the window, over the built-in sample ----

struct ScheduleCardViews : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<AppModel> app = std::make_unique<AppModel>(unstartedEnvironment(dir));
    std::unique_ptr<QQmlApplicationEngine> engine = std::make_unique<QQmlApplicationEngine>();
    QQuickWindow* window = nullptr;
    QObject* find(const QString& name) const { return findIn(*engine, name); }
    void SetUp() override {
        app->startWithSamples();
        prepareEngine(*engine);
        // The app model is handed over before load(), since the window's bindings read it as soon
        // as they are created.
        engine->setInitialProperties({{"appModel", QVariant::fromValue(app.get())}});
        engine->load(mainWindowUrl());
        ASSERT_FALSE(engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().constFirst());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        app->showSchedules();
    }
    void TearDown() override {
        // The engine goes first: its items still hold bindings to the app model, which must not
        // disappear under them.
        engine.reset();
        app.reset();
    }
    // Waits up to 10 seconds for the item to exist, be visible and have a width, because the tests
    // go on to click on it or measure it.
    QQuickItem* shown(const QString& name) {
        QQuickItem* found = nullptr;
        spinUntil([&] { return (found = qobject_cast<QQuickItem*>(find(name))) && found->isVisible() && found->width() > 0; }, 10s);
        return found;
    }
    // The middle of the item in the window's coordinates, the form in which QTest takes the point
    // of a click.
    static QPoint centre(QQuickItem* i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }
    QStringList menuOf(QQuickItem* on, const std::function<void()>& open, const QString& shot = {}) { return drawnMenu(on, open, shot); }
};

// A card's "…" menu draws the images its entries have, its context menu none beside the titles;
// a run row's menu draws the envelope of what it does; the runs' states stand after the name;
// the earlier runs unfold smoothly.
TEST_F(ScheduleCardViews, TheCardsMenusDrawTheirSymbolsAndTheEarlierRunsUnfoldSmoothly) {
    // A schedule of the sample with unread runs and earlier ones.
    const auto items = app->hosts()->directory().scheduleItems();
    // The schedule is picked by what the test needs, an unread run and at least two runs, so the
    // test is not tied to a name in the sample.
    const auto it = std::find_if(items.begin(), items.end(), [](const mgkit::ScheduleItem& i) {
        return i.unreadRunCount() > 0 && i.runs().size() >= 2;
    });
    ASSERT_NE(it, items.end());
    const auto name = QString::fromStdString(it->schedule.settings.name);
    auto* actions = shown("schedule-actions-" + name);
    ASSERT_NE(actions, nullptr);
    // Each entry is read as its title followed by the name of its symbol, with "none" where no
    // image is drawn.
    EXPECT_EQ(menuOf(actions, [&] { QTest::mouseClick(window, Qt::LeftButton, {}, centre(actions)); }, "schedule-card-actions-menu.png"),
              (QStringList{"Mark All Runs Read envelope.open", "Archive Schedule\u2026 archivebox"}));

    auto* summary = shown("schedule-" + name);
    ASSERT_NE(summary, nullptr);
    // Climbs from the summary to the nearest rectangle around it, which is the card. The card's
    // menu and its height belong to that item, not to the text.
    auto* card = summary->parentItem();
    while (card && !card->inherits("QQuickRectangle")) card = card->parentItem();
    ASSERT_NE(card, nullptr);
    const QStringList context{"Mark All Runs Read none", "-", "Run Now none"};
    // Clicks near the summary's corner and compares the first three entries; those below them vary
    // with the schedule, for example with whether it has a check.
    EXPECT_EQ(menuOf(card, [&] { QTest::mouseClick(window, Qt::RightButton, {}, summary->mapToScene(QPointF(4, 4)).toPoint()); }, "schedule-card-context-menu.png").mid(0, 3),
              context);

    // The states after the name, at 16.
    auto* states = shown("schedule-states-" + name);
    ASSERT_NE(states, nullptr);
    EXPECT_EQ(states->property("glyphSize").toReal(), 16);
    // The name is the first child of the row that also holds the states. The comparison below is
    // made in scene coordinates: the states may not begin left of where the name ends.
    auto* title = states->parentItem()->childItems().front();
    ASSERT_NE(title, states);
    EXPECT_GE(states->mapToScene(QPointF(0, 0)).x(), title->mapToScene(QPointF(title->width(), 0)).x());

    // The newest run's menu: it is unread or read, and says what it will do with its envelope.
    auto* run = shown("schedule-run-" + name);
    ASSERT_NE(run, nullptr);
    const auto runMenu = menuOf(run, [&] { QTest::mouseClick(window, Qt::RightButton, {}, centre(run)); }, "schedule-run-menu.png");
    ASSERT_EQ(runMenu.size(), 1);
    // Depending on the sample the newest run is read or unread. Title and envelope must agree, so
    // two pairs are allowed and a mixture of them is not.
    EXPECT_TRUE(runMenu[0] == "Mark as Read envelope.open" || runMenu[0] == "Mark as Unread envelope.badge") << runMenu[0].toStdString();
    auto* runStates = qobject_cast<QQuickItem*>(findItemNamed(run, "schedule-run-states"));
    ASSERT_NE(runStates, nullptr);
    EXPECT_EQ(runStates->property("glyphSize").toReal(), 16);

    // Unfolding: the first frames show the runs' box between its folded and its unfolded height.
    auto* box = shown("schedule-runs-" + name);
    auto* fold = shown("schedule-earlier-runs-" + name);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(fold, nullptr);
    // Folded or unfolded, the card ends its 12 px padding below its last row.
    const std::function<qreal(QQuickItem*)> lowestRow = [&](QQuickItem* under) {
        qreal lowest = 0;
        for (auto* child : under->childItems()) {
            if (!child->isVisible()) continue;
            if (child->objectName() == "schedule-run-" + name || child->objectName() == "schedule-earlier-runs-" + name)
                lowest = std::max(lowest, child->mapToItem(card, QPointF(0, child->height())).y());
            lowest = std::max(lowest, lowestRow(child));
        }
        return lowest;
    };
    EXPECT_NEAR(card->height() - lowestRow(card), 12, 0.5) << "folded";
    ASSERT_FALSE(box->childItems().isEmpty());
    // The content takes its full height as soon as the rows are there, while the box around it
    // grows towards that height. The difference between the two is what makes the animation
    // measurable.
    const auto runs = [&] { return box->childItems().front()->implicitHeight(); }; // the rows' own height
    const auto folded = box->height();
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(fold));
    // The target height must have grown before the box is sampled, or the comparison below would
    // be made against the folded height.
    ASSERT_TRUE(spinUntil([&] { return runs() > folded + 1; }, 5s));
    QTest::qWait(80);
    // A sample about 80 ms into the movement: a box that jumped would already have the full height
    // and fail the upper bound. With 60 px folded and 120 px of rows, anything from just under 60
    // to below 119 would pass.
    const auto during = box->height();
    EXPECT_GT(during, folded - 0.5);
    EXPECT_LT(during, runs() - 1);
    ASSERT_TRUE(spinUntil([&] { return std::abs(box->height() - runs()) < 0.5; }, 5s));
    EXPECT_GT(box->height(), folded);
    // The card follows its box, so its padding is waited for as well and not measured at the
    // moment the box arrives.
    ASSERT_TRUE(spinUntil([&] { return std::abs(card->height() - lowestRow(card) - 12) < 0.5; }, 5s))
        << "unfolded: " << card->height() - lowestRow(card);
    saveShot(window, "schedule-card-unfolded.png");
    // Folded again, the fold row is the last row again.
    QTest::mouseClick(window, Qt::LeftButton, {}, centre(shown("schedule-earlier-runs-" + name)));
    ASSERT_TRUE(spinUntil([&] { return std::abs(box->height() - folded) < 0.5; }, 5s));
    EXPECT_NEAR(card->height() - lowestRow(card), 12, 0.5) << "folded again";
}

} // namespace
} // namespace mgdesktop::testing
