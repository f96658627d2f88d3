// The schedule draft: its problems in order, the settings it becomes, reading a stored schedule,
// and saving to a host that is gone and to the real daemon.
#include <gtest/gtest.h>

#include <functional>

#include <QFile>

#include "MGKit/Records/Projects.hpp"
#include "MGKit/Schedules/ScheduleEditorModel.hpp"
#include "agent_support.hpp"
#include "directory_support.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace sch = mg_proto::schedule;
using E = ScheduleEditorModel;
using W = Weekday;

// A directory with one host that has data but no connection, so drafts can be filled and judged
// while saving fails. Project p has git and a workspace; q has no workspace, which the cases below
// use to leave a draft without one.
struct Editor : FixtureDirectory {
    HostModel* host = nullptr;
    Editor() {
        HostSnapshot s;
        s.projects = {project("p", "app"), project("q", "empty")};
        s.projects[0].isGit = true;
        s.workspaces = {workspace("w1", "p", "main")};
        s.info.agents = {{"claude", "Claude"}};
        host = add("local", s);
    }
    // A draft without a problem: a daily schedule in the workspace.
    std::unique_ptr<E> draft() {
        // No host is named, so the draft takes the local one. Only the name and the prompt have to
        // be filled in, as the rest comes from the defaults.
        auto m = std::make_unique<E>(*d, std::nullopt, std::string("p"));
        m->name = "Digest";
        m->composer()->setText("Summarise");
        return m;
    }
};

TEST_F(Editor, ANewDraftStartsFromItsDefaults) {
    // With neither host nor project given, the draft settles on the local host, its first project
    // by name, that project's workspace and the host's agent. The name is then the first thing
    // missing.
    E m(*d, std::nullopt, std::nullopt);
    EXPECT_TRUE(m.isNew());
    EXPECT_EQ(m.hostId, "local");
    EXPECT_EQ(m.agentId, "claude");
    EXPECT_EQ(m.workspaceId, std::optional<std::string>("w1"));
    EXPECT_EQ(m.weekdays.size(), 7u);
    EXPECT_EQ(m.keepRuns, 5u);
    EXPECT_EQ(m.problem(), "Name the schedule.");
}

// problem() returns one message at a time, the first in a fixed order, so a blank name hides a
// blank prompt and a missing agent. Settings that are not in use are not judged: an interval of 0
// does not matter to a daily schedule, nor does an equal start and end when the window is off.
TEST_F(Editor, TheFirstProblemInOrder) {
    const struct {
        const char* name;
        std::function<void(E&)> change;
        std::optional<QString> problem;
    } cases[] = {
        {"fine", [](E&) {}, std::nullopt},
        {"blank name", [](E& m) { m.name = "  \n"; }, "Name the schedule."},
        {"blank name hides the rest", [](E& m) { m.name = " "; m.composer()->setText(""); m.agentId = ""; }, "Name the schedule."},
        {"blank prompt", [](E& m) { m.composer()->setText(" \t"); }, "Write the prompt each run starts with."},
        {"no agent", [](E& m) { m.agentId = ""; }, "The host has no agent."},
        {"no workspace", [](E& m) { m.setProjectId("q"); }, "Pick the workspace the runs start in."},
        {"new worktree needs none", [](E& m) { m.setProjectId("q"); m.targetKind = E::TargetKind::newWorktree; }, std::nullopt},
        {"interval 0", [](E& m) { m.frequencyKind = E::FrequencyKind::every; m.interval = 0; },
         "Runs need an interval of 1 to 999 minutes."},
        {"interval 1000 hours",
         [](E& m) { m.frequencyKind = E::FrequencyKind::every; m.interval = 1000; m.intervalUnit = E::IntervalUnit::hours; },
         "Runs need an interval of 1 to 999 hours."},
        {"daily ignores the interval", [](E& m) { m.interval = 0; }, std::nullopt},
        {"equal window",
         [](E& m) { m.frequencyKind = E::FrequencyKind::every; m.limitsToWindow = true; m.windowStart = m.windowEnd = {9, 0}; },
         "Pick a window that ends at another time than it starts."},
        {"equal window off", [](E& m) { m.frequencyKind = E::FrequencyKind::every; m.windowStart = m.windowEnd = {9, 0}; },
         std::nullopt},
        {"overnight window",
         [](E& m) { m.frequencyKind = E::FrequencyKind::every; m.limitsToWindow = true; m.windowStart = {22, 0}; m.windowEnd = {6, 0}; },
         std::nullopt},
        {"no days, daily", [](E& m) { m.weekdays.clear(); }, "Pick at least one day."},
        {"no days, windowed", [](E& m) { m.frequencyKind = E::FrequencyKind::every; m.limitsToWindow = true; m.weekdays.clear(); },
         "Pick at least one day."},
        {"no days, interval", [](E& m) { m.frequencyKind = E::FrequencyKind::every; m.weekdays.clear(); }, std::nullopt},
        {"blank check", [](E& m) { m.checkEnabled = true; m.checkCommand = "  "; },
         "Write the check's command, or turn the check off."},
        {"check timeout 0", [](E& m) { m.checkEnabled = true; m.checkCommand = "true"; m.checkTimeoutSecs = 0; },
         "Give the check a timeout of at least a second."},
        {"check off is not judged", [](E& m) { m.checkCommand = ""; m.checkTimeoutSecs = 0; }, std::nullopt},
    };
    // Each case starts from a fresh draft that has no problem, so the message can come only from
    // its own change. Most changes write the fields directly, because setters such as setInterval
    // would pull a bad value back into range.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = draft();
        c.change(*m);
        EXPECT_EQ(m->problem(), c.problem);
        // Saving is allowed exactly when there is no problem, so the two must agree in each case.
        EXPECT_EQ(m->canSave(), !c.problem);
    }
}

TEST_F(Editor, TheDraftBecomesTheSettingsTheHostStores) {
    auto m = draft();
    m->name = "  Digest  ";
    m->frequencyKind = E::FrequencyKind::every;
    // 999 is the highest interval allowed, and it is counted in the chosen unit. The host stores
    // minutes, so 999 hours become 999 * 60 = 59940.
    m->interval = 999;
    m->intervalUnit = E::IntervalUnit::hours;
    m->limitsToWindow = true;
    m->windowStart = {7, 5};
    m->weekdays = {W::Friday, W::Monday};
    m->checkEnabled = true;
    m->checkCommand = " ./check ";
    m->configValues = {{"b", "2"}, {"a", "1"}};
    m->targetKind = E::TargetKind::newWorktree;
    m->baseRef = "develop";
    const auto s = m->settings();
    EXPECT_EQ(s.name, "Digest");
    // The window end was never set, so its default of 20:00 appears. Hours and minutes are padded
    // to two digits, and the days come out in week order although Friday was given first.
    EXPECT_EQ(s.frequency, (sch::ScheduleFrequency{sch::EveryFrequency{
                               59940, sch::ScheduleWindow{"07:05", "20:00", {W::Monday, W::Friday}}}}));
    // The name is trimmed but the check's command keeps its spaces. The 120 is the default timeout
    // in seconds.
    EXPECT_EQ(s.check, (sch::ScheduleCheck{" ./check ", 120}));
    ASSERT_EQ(s.config.size(), 2u);
    // The config values come out sorted by id, so the order in which they were chosen does not
    // affect the stored settings.
    EXPECT_EQ(s.config[0].configId, "a");
    EXPECT_EQ(s.target, (sch::ScheduleTarget{sch::NewWorktreeTarget{"develop"}}));
    EXPECT_FALSE(s.accountId);

    m->frequencyKind = E::FrequencyKind::daily;
    // A daily schedule on all seven days is stored with an empty list of days. An empty list
    // therefore means every day, while an empty set in the draft is a problem.
    m->weekdays = {allWeekdays().begin(), allWeekdays().end()};
    m->dailyAt = {7, 5};
    m->checkEnabled = false;
    m->accountId = "work";
    const auto daily = m->settings();
    EXPECT_EQ(daily.frequency, (sch::ScheduleFrequency{sch::DailyFrequency{"07:05", {}}}));
    // Switching the check off leaves it out of the settings, although the draft still holds the
    // command.
    EXPECT_FALSE(daily.check);
    EXPECT_EQ(daily.accountId, "work");
}

TEST_F(Editor, AStoredScheduleIsReadBackAndReSavesTheSame) {
    Schedule s;
    s.id = "s1";
    s.settings.name = "Watch";
    s.settings.projectId = "p";
    s.settings.agentId = "claude";
    s.settings.prompt = {mg_proto::domain::prompt::Text{"Look"}};
    s.settings.target = sch::WorkspaceTarget{"w1"};
    // The stored times are loosely written on purpose. 120 minutes divide evenly by 60 and are
    // read as 2 hours, "7:5" as 07:05 and "+18:00" as 18:00.
    s.settings.frequency = sch::EveryFrequency{120, sch::ScheduleWindow{"7:5", "+18:00", workdays()}};
    s.settings.keepRuns = 3;
    s.settings.enabled = true;
    E m(*d, ScheduleItem{host, s});
    EXPECT_FALSE(m.isNew());
    EXPECT_EQ(m.interval, 2);
    EXPECT_EQ(m.intervalUnit, E::IntervalUnit::hours);
    EXPECT_EQ(m.problem(), std::nullopt);
    auto expected = s.settings;
    // Only the spelling of the times may differ after reading and writing back. Comparing the
    // whole settings also catches a field that the draft forgets to carry over.
    expected.frequency = sch::EveryFrequency{120, sch::ScheduleWindow{"07:05", "18:00", workdays()}};
    EXPECT_EQ(m.settings(), expected);
}

TEST_F(Editor, AFailedSaveKeepsTheDraftAndTellsWhy) {
    auto m = draft();
    // A failed save resolves to false and does not throw. The saving flag is cleared and the draft
    // still counts as new, so the user can try again.
    EXPECT_FALSE(await(m->save()));
    EXPECT_EQ(m->error(), "The connection closed.");
    EXPECT_FALSE(m->isSaving());
    EXPECT_TRUE(m->canSave());
    EXPECT_TRUE(m->isNew());
}

TEST_F(Editor, ChoicesFollowTheHostInDisplayOrder) {
    HostSnapshot s;
    s.projects = {project("a", "project 2"), project("b", "Project 10"), project("c", "alpha")};
    s.workspaces = {workspace("x", "b", "feature"), workspace("y", "b", "main")};
    s.workspaces[1].isMain = true;
    s.info.agents = {{"codex", "Codex"}, {"claude", "Claude"}};
    add("remote", s);
    E m(*d, std::string("remote"), std::string("b"));
    QStringList titles;
    for (const auto& p : m.projects()) titles << title(p);
    // Names are sorted without regard to case and with numbers compared by value, so "project 2"
    // comes before "Project 10".
    EXPECT_EQ(titles, (QStringList{"alpha", "project 2", "Project 10"}));
    EXPECT_EQ(m.workspaceId, std::optional<std::string>("y")); // the main one, though listed last
    // Agents keep the order of the host, and the first one is the default: codex is chosen
    // although Claude would sort before it.
    EXPECT_EQ(m.agentId, "codex");
    EXPECT_TRUE(m.showsHostPicker());
    EXPECT_FALSE(m.canTargetNewWorktree());
    EXPECT_EQ(m.branchChoices().at(0).toMap().value("title").toString(), "Default branch");

    // A project id the host lacks starts on its first project by name.
    E other(*d, std::string("remote"), std::string("zzz"));
    // Project c is listed last by the host but is named "alpha", so it comes first by name.
    EXPECT_EQ(other.projectId, "c");
}

TEST_F(Editor, AnotherHostProjectOrAgentResetsWhatDependsOnIt) {
    HostSnapshot s;
    s.projects = {project("r", "remote app")};
    s.workspaces = {workspace("rw", "r", "main")};
    s.info.agents = {{"codex", "Codex"}};
    add("remote", s);
    auto m = draft();
    m->targetKind = E::TargetKind::newWorktree;
    m->baseRef = "develop";
    m->configValues = {{"model", "big"}};
    Attachment a;
    a.id = "att";
    a.name = "notes.txt";
    a.mimeType = "text/plain";
    m->composer()->setAttachments({AttachmentUpload::uploaded(a)});
    // The old pointer is kept only to compare addresses. It must not be dereferenced after the
    // host changes, because the draft then has another composer.
    auto* before = m->composer();
    int notices = 0;
    QObject::connect(m.get(), &E::composerChanged, [&] { ++notices; });

    // The same project again changes nothing.
    m->setProjectId("p");
    EXPECT_EQ(m->baseRef, std::optional<std::string>("develop"));

    // Changing the host replaces the project, and with it the workspace, target and base branch,
    // then the agent and its config values. The composer is replaced too: the text moves over, the
    // attachments do not.
    m->setHostId("remote");
    EXPECT_EQ(m->projectId, "r");
    EXPECT_EQ(m->workspaceId, std::optional<std::string>("rw"));
    EXPECT_EQ(m->targetKind, E::TargetKind::workspace); // not a git repository
    EXPECT_FALSE(m->baseRef);
    EXPECT_EQ(m->agentId, "codex");
    EXPECT_TRUE(m->configValues.empty());
    EXPECT_NE(m->composer(), before);
    // Although project and agent change along with the host, the composer is announced just once.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(m->composer()->text(), "Summarise");
    EXPECT_TRUE(m->composer()->attachments().empty());
    EXPECT_EQ(m->composer()->host(), m->host());

    m->setHostId("local");
    m->configValues = {{"model", "big"}};
    // Config values belong to one agent, so choosing another agent clears them even when the host
    // stays the same.
    m->setAgentId("other");
    EXPECT_TRUE(m->configValues.empty());
}

TEST_F(Editor, AStoredPromptWithAttachmentsReadsBackAndWaitsForUploads) {
    Attachment a;
    a.id = "att";
    a.name = "logo.png";
    a.mimeType = "image/png";
    Schedule s;
    s.id = "s1";
    s.settings.name = "Look";
    s.settings.projectId = "p";
    s.settings.agentId = "claude";
    s.settings.prompt = {mg_proto::domain::prompt::Text{"First"}, mg_proto::domain::prompt::Text{"Second"}};
    s.settings.target = sch::WorkspaceTarget{"w1"};
    s.settings.frequency = sch::EveryFrequency{0, std::nullopt};
    s.attachments = {a};
    E m(*d, ScheduleItem{host, s});
    // Several text parts are joined with a blank line into one text. Saving writes that back as a
    // single part, so a prompt with two texts does not return in its first form.
    EXPECT_EQ(m.composer()->text(), "First\n\nSecond");
    EXPECT_EQ(m.interval, 0);
    // 0 divides evenly by 60, so it is read as 0 hours, and the message speaks of hours as well.
    EXPECT_EQ(m.intervalUnit, E::IntervalUnit::hours);
    EXPECT_EQ(m.problem(), "Runs need an interval of 1 to 999 hours.");
    // Setting the number leaves the unit alone, so this means 90 hours and not 90 minutes.
    m.setInterval(90);
    EXPECT_EQ(m.problem(), std::nullopt);
    const auto prompt = m.settings().prompt;
    ASSERT_EQ(prompt.size(), 2u);
    // Attachments come before the text in the prompt, and a PNG becomes an image part.
    EXPECT_TRUE(std::holds_alternative<mg_proto::domain::prompt::Image>(prompt[0]));
    EXPECT_EQ(std::get<mg_proto::domain::prompt::Text>(prompt[1]).text, "First\n\nSecond");

    // An upload still on its way holds the save back until it is removed.
    auto pending = std::make_shared<AttachmentUpload>("/tmp/x.txt", "x.txt", "text/plain", 10);
    // setAttachments replaces the whole list, so the pending upload is added to a copy of the
    // current one.
    auto uploads = m.composer()->attachments();
    uploads.push_back(pending);
    m.composer()->setAttachments(uploads);
    EXPECT_EQ(m.problem(), "Wait for the attachments to upload, or remove those that failed.");
    m.composer()->setText("");
    m.composer()->setAttachments({});
    EXPECT_EQ(m.problem(), "Write the prompt each run starts with.");
}

// A test needs the check switched on and the draft free of problems. The last case shows that a
// missing name blocks the test as well, although it has nothing to do with the command.
TEST_F(Editor, TheCheckCanBeTestedOnlyOnAWholeDraft) {
    const struct {
        const char* name;
        std::function<void(E&)> change;
        bool can;
    } cases[] = {
        {"check off", [](E&) {}, false},
        {"check on", [](E& m) { m.setCheckEnabled(true); m.setCheckCommand("./new-items"); }, true},
        {"blank command", [](E& m) { m.setCheckEnabled(true); m.setCheckCommand("  "); }, false},
        {"unrelated problem", [](E& m) { m.setCheckEnabled(true); m.setCheckCommand("./x"); m.setName(""); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = draft();
        c.change(*m);
        EXPECT_EQ(m->canTestCheck(), c.can);
    }
    // A host that is not connected: no report, and the reason in the error row.
    auto m = draft();
    m->setCheckEnabled(true);
    m->setCheckCommand("./x");
    // The failure ends up in the error text and not in an exception, and the testing flag is
    // cleared on this path too.
    await(m->testCheck());
    EXPECT_FALSE(m->checkReport());
    EXPECT_FALSE(m->isTestingCheck());
    EXPECT_EQ(m->errorText(), "The connection closed.");
}

TEST_F(Editor, SteppersStayInTheirRanges) {
    auto m = draft();
    m->checkTimeoutSecs = 1;
    // A step is 10 seconds, held between 1 and 3600: 1 goes to 11, back to 1, then stays there.
    // The field is unsigned, so a plain subtraction below zero would wrap to a huge number.
    m->stepCheckTimeout(1);
    EXPECT_EQ(m->checkTimeoutSecs, 11u);
    m->stepCheckTimeout(-1);
    m->stepCheckTimeout(-1);
    EXPECT_EQ(m->checkTimeoutSecs, 1u);
    m->checkTimeoutSecs = 3595;
    m->stepCheckTimeout(1);
    EXPECT_EQ(m->checkTimeoutText(), "3600 s");
    m->keepRuns = 1;
    m->stepKeepRuns(-1);
    EXPECT_EQ(m->keepRuns, 1u);
    // At the largest value one more would wrap to 0, so the step has to stop before adding.
    m->keepRuns = UINT32_MAX;
    m->stepKeepRuns(1);
    EXPECT_EQ(m->keepRunsText(), "4294967295");
    m->setInterval(1);
    m->stepInterval(-1);
    m->setIntervalUnit("hours");
    EXPECT_EQ(m->intervalLabel(), "Every 1 hours");
    // The setter limits the value to 1 to 999, unlike a direct write to the field. setTime limits
    // hour and minute separately, so 27 and -3 become 23 and 0.
    m->setInterval(5000);
    EXPECT_EQ(m->interval, 999);
    m->setTime("windowEnd", 27, -3);
    EXPECT_EQ(m->windowEnd.text(), "23:00");
}

TEST_F(Editor, TheCheckReportReadsAsItsOutcome) {
    const struct {
        ScheduleCheckReport report;
        QString summary;
        bool failure;
    } cases[] = {
        {{0, false, "", ""}, "Exit code 0", false},
        {{2, false, "out", "err"}, "Exit code 2", true},
        {{std::nullopt, false, "", ""}, "Killed by a signal", true},
        {{std::nullopt, true, "", ""}, "Timed out", true},
        {{0, true, "", ""}, "Timed out", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reportSummary(c.report), c.summary);
        // Failure is worked out here from the exit code alone, which is why the last case reads
        // "Timed out" and is still no failure.
        EXPECT_EQ(!(c.report.exitCode && *c.report.exitCode == 0), c.failure) << c.summary.toStdString();
    }
    QStringList lines;
    for (int i = 1; i <= 25; ++i) lines << QString::number(i);
    // The result has 20 lines for 25 put in, and it still starts with the first, so the cut falls
    // at the end. Short output comes back unchanged.
    const auto cut = E::cutOutput(lines.join('\n'));
    EXPECT_EQ(cut.split('\n').size(), 20);
    EXPECT_TRUE(cut.startsWith("1\n2\n"));
    EXPECT_EQ(E::cutOutput("a\nb"), "a\nb");
}

// Members are destroyed in reverse order and before the base, so the temporary folder goes first,
// then the daemon, then the directory fixture.
struct LiveEditor : FixtureDirectory {
    Daemon daemon;
    QTemporaryDir repos;
};

TEST_F(LiveEditor, SavingANewScheduleTwiceUpdatesTheOneItMade) {
    auto* h = d->add(daemon.localRecord(), true);
    // Being connected is not enough, since the host's info can arrive later. Both are awaited
    // before the host is used.
    ASSERT_TRUE(spinUntil([&] { return h->isConnected() && h->info().has_value(); }, 60s));
    const auto project = await(h->addProject(gitProject(std::filesystem::path(repos.path().toStdString()) / "r").string()));
    await(h->saveProvider(ProviderConfig{"scripted", "Scripted", true, node(),
                                         std::vector<std::string>{agentScript().string()}, {}}));
    // The saved provider shows up as an agent with some delay. The draft picks its agent when it
    // is built, so building it before this wait could leave it without one.
    ASSERT_TRUE(spinUntil([&] { return !h->agents().empty(); }, 10s));
    E m(*d, h->id(), project.id);
    m.name = "Every 45";
    m.composer()->setText("Report");
    m.frequencyKind = E::FrequencyKind::every;
    m.interval = 45;
    m.limitsToWindow = true;
    m.windowStart = {9, 0};
    m.windowEnd = {17, 0};
    m.targetKind = E::TargetKind::newWorktree;
    m.baseRef = "main";
    ASSERT_EQ(m.problem(), std::nullopt);
    ASSERT_TRUE(await(m.save()));
    ASSERT_FALSE(m.isNew());
    // The first successful save gives the draft the id of the new schedule. The next save uses it
    // to update, so the host still has one schedule after the rename.
    const auto id = *m.scheduleId();
    EXPECT_EQ(h->schedules().at(id).settings, m.settings());

    m.name = "Every 45, renamed";
    ASSERT_TRUE(await(m.save()));
    EXPECT_EQ(h->schedules().size(), 1u);
    EXPECT_EQ(h->schedules().at(id).settings.name, "Every 45, renamed");
}


struct LiveScheduleHost : LiveEditor {
    HostModel* h = nullptr;
    Project project;
    // Runs before each test of this fixture. A failed ASSERT here makes GoogleTest skip the test
    // body, so the tests can rely on a connected host, a project and an agent.
    void SetUp() override {
        h = d->add(daemon.localRecord(), true);
        ASSERT_TRUE(spinUntil([&] { return h->isConnected() && h->info().has_value(); }, 60s));
        project = await(h->addProject(gitProject(std::filesystem::path(repos.path().toStdString()) / "r").string()));
        await(h->saveProvider(ProviderConfig{"scripted", "Scripted", true, node(),
                                             std::vector<std::string>{agentScript().string()}, {}}));
        ASSERT_TRUE(spinUntil([&] { return !h->agents().empty(); }, 10s));
    }
    std::unique_ptr<E> draft(const char* name) {
        auto m = std::make_unique<E>(*d, h->id(), project.id);
        m->setName(name);
        m->composer()->setText("Report");
        return m;
    }
};

TEST_F(LiveScheduleHost, ANewWorktreeOnABaseBranchLoadsTheBranchesAndSaves) {
    auto m = draft("Nightly");
    m->activate();
    m->setTargetKind("newWorktree");
    // The first choice is the default branch and is there from the start, so more than one means
    // the branches have loaded. Watching the error text too ends the wait early on a failure and
    // lets the next line show the reason.
    ASSERT_TRUE(spinUntil([&] { return m->branchChoices().size() > 1 || !m->errorText().isEmpty(); }, 10s));
    ASSERT_EQ(m->errorText(), "");
    EXPECT_EQ(m->branchChoices().at(1).toMap().value("value").toString(), "main");
    m->setBaseRef("main");
    ASSERT_TRUE(await(m->save()));
    const auto& stored = h->schedules().at(*m->scheduleId());
    EXPECT_EQ(stored.settings.target, (sch::ScheduleTarget{sch::NewWorktreeTarget{"main"}}));

    // A reply for a project the draft has left is dropped.
    const auto other = await(h->addProject(gitProject(std::filesystem::path(repos.path().toStdString()) / "s").string()));
    auto fresh = draft("Other");
    fresh->setTargetKind("newWorktree");
    // The load is held and awaited only after the project has changed, so its reply belongs to the
    // former project and must not fill the list.
    auto load = fresh->loadBranches();
    fresh->setProjectId(QString::fromStdString(other.id));
    await(std::move(load));
    EXPECT_TRUE(fresh->branches().empty());
}

TEST_F(LiveScheduleHost, ADailyScheduleOnChosenDaysIsEditedInPlace) {
    auto m = draft("Twice a week");
    m->setTime("daily", 8, 30);
    // A new draft has all seven days, so toggling these five switches them off and leaves Monday
    // and Thursday.
    for (const auto* day : {"tuesday", "wednesday", "friday", "saturday", "sunday"}) m->toggle(QString(day));
    ASSERT_EQ(m->problem(), std::nullopt);
    ASSERT_TRUE(await(m->save()));
    const auto id = *m->scheduleId();
    EXPECT_EQ(h->schedules().at(id).settings.frequency,
              (sch::ScheduleFrequency{sch::DailyFrequency{"08:30", {W::Monday, W::Thursday}}}));

    // The editor opened on the stored schedule knows its id, so saving changes the time in place:
    // the count stays at 1 and the two days are kept.
    E edit(*d, ScheduleItem{h, h->schedules().at(id)});
    EXPECT_EQ(edit.weekdays, (std::set<W>{W::Monday, W::Thursday}));
    EXPECT_EQ(edit.saveTitle(), "Save");
    edit.setTime("daily", 18, 15);
    ASSERT_TRUE(await(edit.save()));
    EXPECT_EQ(h->schedules().size(), 1u);
    EXPECT_EQ(h->schedules().at(id).settings.frequency,
              (sch::ScheduleFrequency{sch::DailyFrequency{"18:15", {W::Monday, W::Thursday}}}));
}

TEST_F(LiveScheduleHost, PromptAttachmentsUploadToTheHostAndTravelWithTheSchedule) {
    auto m = draft("With notes");
    const auto file = repos.filePath("notes.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("remember the milk\n");
    }
    m->composer()->stage(QStringList{file});
    ASSERT_EQ(m->composer()->attachments().size(), 1u);
    // The message stands for waiting and failed uploads alike, so a failed one does not end this
    // wait but runs into the 20 seconds.
    ASSERT_TRUE(spinUntil([&] { return m->problem() != "Wait for the attachments to upload, or remove those that failed."; }, 20s));
    ASSERT_EQ(m->problem(), std::nullopt);
    ASSERT_TRUE(await(m->save())) << m->errorText().toStdString();
    const auto& stored = h->schedules().at(*m->scheduleId());
    ASSERT_EQ(stored.attachments.size(), 1u);
    EXPECT_EQ(stored.attachments[0].name, "notes.txt");
    // The prompt holds the attachment first and the text second. A text file becomes a file part,
    // where the PNG above became an image.
    ASSERT_EQ(stored.settings.prompt.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<mg_proto::domain::prompt::File>(stored.settings.prompt[0]));

    // Read back, the attachment is there and already uploaded.
    E edit(*d, ScheduleItem{h, stored});
    ASSERT_EQ(edit.composer()->attachments().size(), 1u);
    EXPECT_EQ(edit.problem(), std::nullopt);
    EXPECT_EQ(edit.settings().prompt, stored.settings.prompt);
}

TEST_F(LiveScheduleHost, TheCheckTestRunsTheCommandOnTheHost) {
    auto m = draft("Watch");
    m->setCheckEnabled(true);
    // The output keeps the newline that echo adds, so the expected text ends in one.
    m->setCheckCommand("echo found it");
    ASSERT_TRUE(m->canTestCheck());
    await(m->testCheck());
    ASSERT_EQ(m->errorText(), "");
    ASSERT_TRUE(m->checkReport());
    EXPECT_EQ(m->checkReport()->exitCode, std::optional<std::int32_t>(0));
    EXPECT_EQ(m->checkReportView().value("stdout").toString(), "found it\n");
    EXPECT_FALSE(m->checkReportView().value("isFailure").toBool());

    // The redirection and the second command after the semicolon need a shell, so this also shows
    // that the whole line is run by one. The error output and the exit code are reported
    // separately.
    m->setCheckCommand("echo broken >&2; exit 3");
    // Changing the command drops the old report at once, so a result is never shown beside a
    // command that did not produce it.
    EXPECT_FALSE(m->checkReport());
    await(m->testCheck());
    ASSERT_TRUE(m->checkReport());
    EXPECT_EQ(m->checkReportView().value("summary").toString(), "Exit code 3");
    EXPECT_EQ(m->checkReportView().value("stderr").toString(), "broken\n");
    EXPECT_TRUE(m->checkReportView().value("isFailure").toBool());

    // A report for a command the draft no longer has is dropped.
    auto running = m->testCheck();
    m->setCheckCommand("echo later");
    await(std::move(running));
    EXPECT_FALSE(m->checkReport());
    EXPECT_FALSE(m->isTestingCheck());
}

} } // namespace
} // namespace mgkit::testing
