// The schedule draft: its problems in order, the settings it becomes, reading a stored schedule,
// and saving to a host that is gone and to the real daemon.
#include <gtest/gtest.h>

#include <functional>

#include "MGKit/Schedules/ScheduleEditorModel.hpp"
#include "agent_support.hpp"
#include "directory_support.hpp"

namespace mgkit::testing {
namespace {

namespace sch = mg_proto::schedule;
using E = ScheduleEditorModel;
using W = Weekday;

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
        auto m = std::make_unique<E>(*d, std::nullopt, std::string("p"));
        m->name = "Digest";
        m->promptText = "Summarise";
        return m;
    }
};

TEST_F(Editor, ANewDraftStartsFromItsDefaults) {
    E m(*d, std::nullopt, std::nullopt);
    EXPECT_TRUE(m.isNew());
    EXPECT_EQ(m.hostId, "local");
    EXPECT_EQ(m.agentId, "claude");
    EXPECT_EQ(m.workspaceId, std::optional<std::string>("w1"));
    EXPECT_EQ(m.weekdays.size(), 7u);
    EXPECT_EQ(m.keepRuns, 5u);
    EXPECT_EQ(m.problem(), "Name the schedule.");
}

TEST_F(Editor, TheFirstProblemInOrder) {
    const struct {
        const char* name;
        std::function<void(E&)> change;
        std::optional<QString> problem;
    } cases[] = {
        {"fine", [](E&) {}, std::nullopt},
        {"blank name", [](E& m) { m.name = "  \n"; }, "Name the schedule."},
        {"blank name hides the rest", [](E& m) { m.name = " "; m.promptText = ""; m.agentId = ""; }, "Name the schedule."},
        {"blank prompt", [](E& m) { m.promptText = " \t"; }, "Write the prompt each run starts with."},
        {"no agent", [](E& m) { m.agentId = ""; }, "The host has no agent."},
        {"no workspace", [](E& m) { m.setProject("q"); }, "Pick the workspace the runs start in."},
        {"new worktree needs none", [](E& m) { m.setProject("q"); m.targetKind = E::TargetKind::newWorktree; }, std::nullopt},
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = draft();
        c.change(*m);
        EXPECT_EQ(m->problem(), c.problem);
        EXPECT_EQ(m->canSave(), !c.problem);
    }
}

TEST_F(Editor, TheDraftBecomesTheSettingsTheHostStores) {
    auto m = draft();
    m->name = "  Digest  ";
    m->frequencyKind = E::FrequencyKind::every;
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
    EXPECT_EQ(s.frequency, (sch::ScheduleFrequency{sch::EveryFrequency{
                               59940, sch::ScheduleWindow{"07:05", "20:00", {W::Monday, W::Friday}}}}));
    EXPECT_EQ(s.check, (sch::ScheduleCheck{" ./check ", 120}));
    ASSERT_EQ(s.config.size(), 2u);
    EXPECT_EQ(s.config[0].configId, "a");
    EXPECT_EQ(s.target, (sch::ScheduleTarget{sch::NewWorktreeTarget{"develop"}}));
    EXPECT_FALSE(s.accountId);

    m->frequencyKind = E::FrequencyKind::daily;
    m->weekdays = {allWeekdays().begin(), allWeekdays().end()};
    m->dailyAt = {7, 5};
    m->checkEnabled = false;
    m->accountId = "work";
    const auto daily = m->settings();
    EXPECT_EQ(daily.frequency, (sch::ScheduleFrequency{sch::DailyFrequency{"07:05", {}}}));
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
    s.settings.frequency = sch::EveryFrequency{120, sch::ScheduleWindow{"7:5", "+18:00", workdays()}};
    s.settings.keepRuns = 3;
    s.settings.enabled = true;
    E m(*d, ScheduleItem{host, s});
    EXPECT_FALSE(m.isNew());
    EXPECT_EQ(m.interval, 2);
    EXPECT_EQ(m.intervalUnit, E::IntervalUnit::hours);
    EXPECT_EQ(m.problem(), std::nullopt);
    auto expected = s.settings;
    expected.frequency = sch::EveryFrequency{120, sch::ScheduleWindow{"07:05", "18:00", workdays()}};
    EXPECT_EQ(m.settings(), expected);
}

TEST_F(Editor, AFailedSaveKeepsTheDraftAndTellsWhy) {
    auto m = draft();
    EXPECT_FALSE(await(m->save()));
    EXPECT_EQ(m->error(), "The connection closed.");
    EXPECT_FALSE(m->isSaving());
    EXPECT_TRUE(m->canSave());
    EXPECT_TRUE(m->isNew());
}

struct LiveEditor : FixtureDirectory {
    Daemon daemon;
    QTemporaryDir repos;
};

TEST_F(LiveEditor, SavingANewScheduleTwiceUpdatesTheOneItMade) {
    auto* h = d->add(daemon.localRecord(), true);
    ASSERT_TRUE(spinUntil([&] { return h->isConnected() && h->info().has_value(); }, 60s));
    const auto project = await(h->addProject(gitProject(std::filesystem::path(repos.path().toStdString()) / "r").string()));
    await(h->saveProvider(ProviderConfig{"scripted", "Scripted", true, node(),
                                         std::vector<std::string>{agentScript().string()}, {}}));
    ASSERT_TRUE(spinUntil([&] { return !h->agents().empty(); }, 10s));
    E m(*d, h->id(), project.id);
    m.name = "Every 45";
    m.promptText = "Report";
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
    const auto id = *m.scheduleId();
    EXPECT_EQ(h->schedules().at(id).settings, m.settings());

    m.name = "Every 45, renamed";
    ASSERT_TRUE(await(m.save()));
    EXPECT_EQ(h->schedules().size(), 1u);
    EXPECT_EQ(h->schedules().at(id).settings.name, "Every 45, renamed");
}

} // namespace
} // namespace mgkit::testing
