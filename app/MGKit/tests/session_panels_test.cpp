// The small models beside a chat's composer and transcript: the settings button and its menus,
// the limit-retry bar, the background tasks and the alarms. Each reads the chat record as the
// host last reported it; actions without a connection fail with the host model's error.
#include <QSignalSpy>

#include "chat_extras_support.hpp"
#include "MGKit/Session/AgentAlarmsModel.hpp"
#include "MGKit/Session/BackgroundTasksModel.hpp"
#include "MGKit/Session/LimitRetryModel.hpp"
#include "MGKit/Session/SessionSettings.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

// The option's name, "Option" and its id, differs from the value labels, so a title taken from the
// wrong field would show. The pairs are value and label, and current need not be among them.
ConfigOption configOption(std::string id, std::optional<std::string> category, std::string current,
                    std::vector<std::pair<std::string, std::string>> values) {
    ConfigOption o;
    o.id = std::move(id);
    o.name = "Option " + o.id;
    o.category = std::move(category);
    o.currentValue = std::move(current);
    for (auto& [v, n] : values) o.options.push_back(ConfigOptionValue{v, n, std::nullopt});
    return o;
}

std::vector<AgentMode> twoModes() { return {AgentMode{"ask", "Ask"}, AgentMode{"code", "Code"}}; }

TEST(SessionSettings, TitlesAndMenus) {
    struct Case {
        const char* name;
        std::vector<AgentMode> modes;
        std::optional<std::string> modeId;
        std::vector<ConfigOption> options;
        bool has;
        const char* title;
        std::vector<std::string> menus;
    };
    // The title comes from the model option, else from the first option, else from the current
    // mode, and falls back to "Settings". In the second row the mode option stands first and the
    // chat has modes too, yet the model's label wins, and the config menus replace the mode menu.
    const Case cases[] = {
        {"nothing to set", {}, std::nullopt, {}, false, "Settings", {}},
        {"model option names the button", twoModes(), "code",
         {configOption("m", "mode", "ask", {{"ask", "Ask"}}), configOption("x", "model", "opus", {{"opus", "Opus 4"}})},
         true, "Opus 4", {"config-m", "config-x"}},
        {"first option without a model one", {}, std::nullopt, {configOption("e", "effort", "high", {{"high", "High"}})}, true,
         "High", {"config-e"}},
        {"second mode", twoModes(), "code", {}, true, "Code", {"mode-menu"}},
        {"a mode id that names none", twoModes(), "gone", {}, true, "Settings", {"mode-menu"}},
    };
    for (const auto& c : cases) {
        AgentSession s = OfflineHost::chat("c");
        s.modes = c.modes;
        s.modeId = c.modeId;
        s.configOptions = c.options;
        EXPECT_EQ(hasSettings(s), c.has) << c.name;
        EXPECT_EQ(settingsTitle(s), c.title) << c.name;
        std::vector<std::string> ids;
        // Empty accounts are passed, so no account menu appears in any of these rows.
        for (const auto& m : settingsMenus(s, {})) ids.push_back(m.identifier.toStdString());
        EXPECT_EQ(ids, c.menus) << c.name;
    }
}

TEST(SessionSettings, ACurrentValueMissingFromTheChoicesComesFirstAndAccountsListTheLogins) {
    AgentSession s = OfflineHost::chat("c");
    // "custom-1" is not one of the two offered values. Without an entry of its own the menu could
    // not show what is selected.
    s.configOptions = {configOption("x", "model", "custom-1", {{"opus", "Opus"}, {"sonnet", "Sonnet"}})};
    s.accountId = "work";
    ClaudeAccounts accounts;
    accounts.accounts.push_back(ClaudeAccount{"work", "Work", std::nullopt, std::nullopt, 0});
    accounts.mainPosition = 0;
    auto menus = settingsMenus(s, accounts);
    // The account menu comes before the option menus.
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].identifier, "account-menu");
    EXPECT_EQ(menus[0].current, "work");
    ASSERT_EQ(menus[0].entries.size(), 2u);
    // The main login has an empty tag, which is how choosing it is told apart from a named
    // account. mainPosition 0 puts it ahead of "Work".
    EXPECT_EQ(menus[0].entries[0], (SettingsMenu::Entry{QStringLiteral("Main login"), QString()}));
    EXPECT_EQ(menus[0].entries[1].tag, "work");
    // Two offered values and the added current one, which has no label and so uses its value for
    // both.
    EXPECT_EQ(menus[1].entries.size(), 3u);
    EXPECT_EQ(menus[1].entries[0], (SettingsMenu::Entry{QStringLiteral("custom-1"), QStringLiteral("custom-1")}));
    EXPECT_EQ(menus[1].current, "custom-1");
}

struct Panels : OfflineHost {};

TEST_F(Panels, SettingsModelFollowsTheRecordAndReportsOnlyAccountFailures) {
    SessionSettingsModel model;
    model.setHost(&m);
    model.setSessionId("c");
    // The chat's record does not exist yet. The model must stay hidden and pick the record up when
    // it arrives, without the session being set again.
    EXPECT_FALSE(model.visible());
    auto s = chat("c");
    s.modes = twoModes();
    s.modeId = "ask";
    put(s);
    EXPECT_TRUE(model.visible());
    EXPECT_EQ(model.title(), "Ask");
    ASSERT_EQ(model.menuRows()->count(), 1);
    // The index counts within the menu's entries: "ask" is 0 and "code" is 1.
    EXPECT_EQ(model.menuRows()->value(0, "currentIndex").toInt(), 0);
    s.modeId = "code";
    put(s);
    EXPECT_EQ(model.menuRows()->value(0, "currentIndex").toInt(), 1);
    EXPECT_EQ(model.title(), "Code");

    model.choose("mode-menu", "ask");
    // Gives the failure time to arrive. Checking at once would pass even if the error were going
    // to be shown.
    spinFor(50ms);
    EXPECT_EQ(model.error(), ""); // dropped
    ClaudeAccounts accounts;
    accounts.accounts.push_back(ClaudeAccount{"work", "Work", std::nullopt, std::nullopt, 0});
    // The accounts come from the host, not from the chat record, so this event alone must add the
    // second menu.
    apply(mg_proto::messages::events::ClaudeAccountsChanged{accounts});
    ASSERT_EQ(model.menuRows()->count(), 2);
    // The empty tag asks for the main login. Without a connection the call fails, and for accounts
    // the failure is reported.
    model.choose("account-menu", "");
    ASSERT_TRUE(spinUntil([&] { return !model.error().isEmpty(); }));
    EXPECT_EQ(model.error(), "The connection closed.");
}

TEST(LimitRetry, ResetTimeIsTheTimeTodayElseMonthDayAndTime) {
    const QTimeZone utc = QTimeZone::utc();
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QDateTime now(QDate(2026, 3, 5), QTime(9, 0), utc);
    const auto today = limitResetTime(QDateTime(QDate(2026, 3, 5), QTime(14, 5), utc), now, en, utc);
    // The space before PM is a plain one or a narrow no-break one, depending on the locale data Qt
    // uses, so both are accepted. The checks below compare only the start of the text, which ends
    // before that space.
    EXPECT_TRUE(today == "2:05 PM" || today == "2:05\u202fPM") << today.toStdString();
    EXPECT_TRUE(limitResetTime(QDateTime(QDate(2026, 3, 6), QTime(9, 30), utc), now, en, utc).startsWith("Mar 6 9:30"));
    // Already past: shown as it is.
    EXPECT_TRUE(limitResetTime(QDateTime(QDate(2026, 3, 4), QTime(9, 30), utc), now, en, utc).startsWith("Mar 4 9:30"));
}

TEST_F(Panels, LimitRetryBarTextsAndTheSwitch) {
    LimitRetryModel bar;
    // Zone, locale and clock are set before the host and the session, so the first text already
    // uses them. The British locale gives 14:05 where the American one would give 2:05 PM.
    bar.zone = QTimeZone::utc();
    bar.locale = QLocale(QLocale::English, QLocale::UnitedKingdom);
    bar.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc()); };
    bar.setHost(&m);
    bar.setSessionId("c");
    auto s = chat("c");
    put(s);
    EXPECT_FALSE(bar.visible());
    EXPECT_EQ(bar.text(), "");
    // The flag is whether the retry is switched on. While it is off the text is an offer,
    // "Resend", and once on it is a statement, "Resends".
    s.limitRetry = LimitRetry{QDateTime(QDate(2026, 3, 5), QTime(14, 5), QTimeZone::utc()).toMSecsSinceEpoch(), false};
    put(s);
    EXPECT_TRUE(bar.visible());
    EXPECT_EQ(bar.text(), "Resend when the limit resets (14:05)");
    s.limitRetry->enabled = true;
    put(s);
    EXPECT_EQ(bar.text(), "Resends when the limit resets (14:05)");
    bar.setRetry(false);
    // The failure comes back through the event loop, so the test spins until the text is there.
    ASSERT_TRUE(spinUntil([&] { return bar.error() == "The connection closed."; }));
    EXPECT_TRUE(bar.isEnabled()); // unchanged until the host says otherwise
}

TEST(BackgroundTasks, HeadingsAndTimings) {
    // The count picks singular or plural, and the second argument picks the monitoring wording.
    EXPECT_EQ(backgroundTasksHeading(1, false), "1 background task running");
    EXPECT_EQ(backgroundTasksHeading(3, true), "Monitoring 3 background tasks");
    AgentBackgroundTask t;
    t.startedAt = 100'000;
    // 5260 ms have passed, rounded to tenths of a second: 5.3s.
    EXPECT_EQ(backgroundTaskTiming(t, 105'260), "5.3s");
    EXPECT_EQ(backgroundTaskTiming(t, 90'000), "0.0s"); // started in the future
    // Expires at 290'000. At 225'000, 125 s have passed and 65 s remain, hence "2m 05s" and "1m
    // 05s left". At 400'000 the elapsed time goes on to 300 s while the time left stops at zero.
    t.expiresAt = 100'000 + 190'000;
    EXPECT_EQ(backgroundTaskTiming(t, 225'000), "2m 05s \u00b7 1m 05s left");
    EXPECT_EQ(backgroundTaskTiming(t, 400'000), "5m 00s \u00b7 0.0s left");
}

TEST_F(Panels, BackgroundTasksRowsTickEverySecondWhileShown) {
    ManualClock clock;
    // Two separate sources of time: wall is what the timings are computed from, and the manual
    // clock decides when a tick fires. A test has to move both.
    std::int64_t wall = 1'000'000;
    BackgroundTasksModel block;
    block.wallClock = [&] { return wall; };
    block.setClock(&clock);
    block.setHost(&m);
    block.setSessionId("c");
    auto s = chat("c");
    put(s);
    EXPECT_FALSE(block.visible());
    // With no tasks there must be no timer waiting.
    EXPECT_EQ(clock.pending(), 0u);
    // Started two seconds before wall, with a description equal to its name, which the detail must
    // not repeat.
    AgentBackgroundTask watch{"t1", "build watcher", "monitor", "build watcher", std::nullopt, std::nullopt, wall - 2000, std::nullopt};
    AgentBackgroundTask cmd{"t2", "npm test", "bash", "runs the tests", std::nullopt, std::nullopt, wall, std::nullopt};
    s.backgroundTasks = {watch, cmd};
    // The heading's wording follows the chat's activity, not the kinds of the tasks: one of the
    // two is a plain command.
    s.activity = AgentActivity::Monitoring;
    put(s);
    EXPECT_EQ(block.heading(), "Monitoring 2 background tasks");
    auto* rows = block.taskRows();
    ASSERT_EQ(rows->count(), 2);
    EXPECT_EQ(rows->value(0, "title").toString(), "Monitor: build watcher");
    EXPECT_EQ(rows->value(0, "detail").toString(), ""); // the description is the name
    EXPECT_EQ(rows->value(0, "symbol").toString(), "eye");
    EXPECT_EQ(rows->value(0, "identifier").toString(), "background-task-monitor");
    EXPECT_EQ(rows->value(1, "detail").toString(), "runs the tests");
    EXPECT_EQ(rows->value(1, "identifier").toString(), "background-task");
    EXPECT_EQ(rows->value(1, "timing").toString(), "0.0s");
    // Created after the rows are filled, so it counts resets from the tick alone. A reset would
    // make a view rebuild its rows every second.
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    // Moved before the clock, because the tick reads it when it fires.
    wall += 1000;
    clock.advance(1s);
    EXPECT_EQ(rows->value(1, "timing").toString(), "1.0s");
    EXPECT_EQ(reset.count(), 0); // rows change in place
    s.backgroundTasks.clear();
    put(s);
    EXPECT_FALSE(block.visible());
    EXPECT_EQ(rows->count(), 0);
    EXPECT_EQ(clock.pending(), 0u); // no more ticks once the block is gone
}

TEST_F(Panels, AlarmsTitlesCancellingAndTheMinuteRefresh) {
    ManualClock clock;
    const auto utc = QTimeZone::utc();
    // Thirty seconds before midnight, so the alarm at 09:00 on the 6th changes from tomorrow to
    // today within the test.
    std::int64_t wall = QDateTime(QDate(2026, 3, 5), QTime(23, 59, 30), utc).toMSecsSinceEpoch();
    AgentAlarmsModel block;
    block.zone = utc;
    block.wallClock = [&] { return wall; };
    block.setClock(&clock);
    block.setHost(&m);
    block.setSessionId("c");
    auto s = chat("c");
    AgentAlarm wake;
    wake.id = "a1";
    wake.prompt = "check the build";
    wake.nextFireAt = QDateTime(QDate(2026, 3, 6), QTime(9, 0), utc).toMSecsSinceEpoch();
    // A recurring alarm is titled by its readable schedule, not by the raw cron expression. The
    // cancelling flag comes from the record, so the row shows it without a call to cancel.
    AgentAlarm cron;
    cron.id = "a2";
    cron.kind = AlarmKind::Cron;
    cron.recurring = true;
    cron.cron = "0 9 * * 1-5";
    cron.schedule = "every weekday";
    cron.prompt = "standup";
    cron.cancelling = true;
    s.alarms = {wake, cron};
    put(s);
    auto* rows = block.alarmRows();
    ASSERT_EQ(rows->count(), 2);
    EXPECT_EQ(rows->value(0, "title").toString(), "Wakes tomorrow at 09:00");
    EXPECT_EQ(rows->value(0, "symbol").toString(), "alarm");
    EXPECT_EQ(rows->value(1, "title").toString(), "every weekday \u00b7 cron");
    EXPECT_EQ(rows->value(1, "symbol").toString(), "repeat");
    EXPECT_TRUE(rows->value(1, "cancelling").toBool());
    // After midnight the day word goes: the refresh comes at the start of the minute.
    wall += 30'000;
    // The wall time is already midnight, but the rows change only when the timer fires. It was set
    // at 23:59:30 for the next full minute, 30 s ahead, so 29 s leave the title alone and one more
    // updates it.
    clock.advance(29s);
    EXPECT_EQ(rows->value(0, "title").toString(), "Wakes tomorrow at 09:00");
    clock.advance(1s);
    EXPECT_EQ(rows->value(0, "title").toString(), "Wakes at 09:00");
    // Without a connection this fails. As with the mode menu, the failure must not appear as an
    // error, and the wait gives it time to arrive.
    block.cancel("a1");
    spinFor(50ms);
    EXPECT_EQ(block.error(), ""); // dropped
}

} } // namespace
} // namespace mgkit::testing
