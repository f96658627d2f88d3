// The limits of the main window's badge over fixture host states: the login in front decides
// the badge, every login lists its windows, and the minute ticks count the resets down.
#include <QSignalSpy>

#include "directory_support.hpp"
#include "MGKit/Directory/RateLimitsModel.hpp"
#include "mg_proto/messages/event.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

template <class E>
void applyLimitEvent(HostModel& m, const E& e) {
    m.apply(HostEvent::read(mg_proto::json::to_value(mg_proto::messages::Event{e})));
}

struct LimitWindows {
    std::vector<std::string> kinds, names, percents, resets;
    std::vector<bool> warns;
};

LimitWindows limitWindows(const RecordListModel& sources, int row) {
    LimitWindows out;
    for (const auto& v : sources.value(row, "windows").toList()) {
        const auto m = v.toMap();
        out.kinds.push_back(m["kind"].toString().toStdString());
        out.names.push_back(m["name"].toString().toStdString());
        out.percents.push_back(m["percent"].toString().toStdString());
        out.resets.push_back(m["resetText"].toString().toStdString());
        out.warns.push_back(m["warns"].toBool());
    }
    return out;
}

TEST_F(FixtureDirectory, TheLimitsBadgeFollowsTheLoginInFrontAndCountsDownEveryMinute) {
    QLocale kept;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // 30 s into a minute.
    auto now = QDateTime::fromMSecsSinceEpoch(1792000020000 + 30000);
    ASSERT_EQ(now.toMSecsSinceEpoch() % 60000, 30000);
    const auto at = [&](qint64 seconds) { return now.toMSecsSinceEpoch() + seconds * 1000; };

    HostSnapshot s;
    s.info.rateLimits = RateLimits{"allowed", {{"five_hour", 0.81, at(90 * 60 + 30)}, {"seven_day", 0.5, at(25 * 3600)}, {"new_kind", 0.2, at(600)}}};
    s.projects = {project("p1", "api")};
    s.workspaces = {workspace("w1", "p1", "main")};
    auto chat = AgentSession{};
    chat.id = "s1";
    chat.workspaceId = "w1";
    chat.accountId = "work";
    s.sessions = {chat};
    s.layouts = {LayoutDocument{"workspace:w1", mg_proto::json::Value(nullptr), std::string("session:s1")}};
    auto* h = add("local", s);
    ClaudeAccounts accounts;
    accounts.accounts.push_back(ClaudeAccount{"work", "Work", std::nullopt, RateLimits{"rejected", {{"five_hour", 0.3, at(120)}}}, 0});
    accounts.accounts.push_back(ClaudeAccount{"spare", "Spare", std::nullopt, std::nullopt, 0});
    accounts.mainPosition = 0;
    applyLimitEvent(*h, mg_proto::messages::events::ClaudeAccountsChanged{accounts});

    ManualClock clock;
    RateLimitsModel model(clock, [&] { return now; });
    EXPECT_FALSE(model.shows());
    model.setDirectory(d.get());
    QSignalSpy changed(&model, &RateLimitsModel::changed);

    // Nothing in front: the first host's first login, the main one.
    EXPECT_TRUE(model.hasCurrent());
    EXPECT_TRUE(model.shows());
    EXPECT_EQ(model.percent(), "81%");
    EXPECT_TRUE(model.warns());
    EXPECT_EQ(model.resetText(), "resets in 1h 30m");
    // Every login with limits, the current first; a login without limits is left out.
    auto* sources = model.sourceList();
    ASSERT_EQ(sources->count(), 2);
    EXPECT_FALSE(sources->value(0, "limitReached").toBool());
    EXPECT_TRUE(sources->value(1, "limitReached").toBool());
    EXPECT_TRUE(sources->value(1, "title").toString().startsWith(QString::fromUtf8("local-name \u00B7 Work")));
    auto main = limitWindows(*sources, 0);
    EXPECT_EQ(main.names, (std::vector<std::string>{"Session (5 hours)", "Weekly", "new_kind"}));
    EXPECT_EQ(main.percents, (std::vector<std::string>{"81%", "50%", "20%"}));
    EXPECT_EQ(main.warns, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(main.resets[0], "Resets in 1h 30m");
    EXPECT_EQ(main.resets[2], "Resets in 10m");
    const auto weekly = QDateTime::fromMSecsSinceEpoch(at(25 * 3600));
    EXPECT_EQ(QString::fromStdString(main.resets[1]),
              "Resets " + QLocale().toString(weekly, "ddd ") + QLocale().toString(weekly.time(), QLocale::ShortFormat));

    // Without reset times the badge shows none; the details keep theirs.
    model.setShowsResetTime(false);
    EXPECT_EQ(model.resetText(), "");
    EXPECT_EQ(limitWindows(*sources, 0).resets[0], "Resets in 1h 30m");
    model.setShowsResetTime(true);

    // The workspace in front has a chat on the Work login selected: that login is current.
    changed.clear();
    model.setContext(LoginContext{std::string("local"), std::string("w1"), std::nullopt});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.percent(), "30%");
    EXPECT_FALSE(model.warns());
    EXPECT_EQ(model.resetText(), "resets in 2m");
    EXPECT_TRUE(sources->value(0, "title").toString().startsWith(QString::fromUtf8("local-name \u00B7 Work")));

    // The first tick comes at the start of the next minute; no new data is needed.
    now = now.addSecs(30);
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(model.resetText(), "resets in 1m");
    now = now.addSecs(60);
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(model.resetText(), "resets in 0m");
    // Past its reset the window is empty, calm and without a reset line, in both views.
    now = now.addSecs(60);
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(model.percent(), "0%");
    EXPECT_DOUBLE_EQ(model.fraction(), 0);
    EXPECT_EQ(model.resetText(), "");
    auto work = limitWindows(*sources, 0);
    EXPECT_EQ(work.percents, (std::vector<std::string>{"0%"}));
    EXPECT_EQ(work.resets, (std::vector<std::string>{""}));
    EXPECT_EQ(work.warns, (std::vector<bool>{false}));

    // New limits of the main login show in its row; the current login's badge stays.
    applyLimitEvent(*h, mg_proto::messages::events::RateLimitsChanged{RateLimits{"allowed", {{"seven_day", 0.1, at(999999)}}}});
    EXPECT_EQ(limitWindows(*sources, 1).percents, (std::vector<std::string>{"10%"}));
    EXPECT_TRUE(model.shows());
    // A login whose windows lack the session one draws no badge.
    accounts.accounts[0].rateLimits = RateLimits{"allowed", {{"seven_day", 0.9, at(999999)}}};
    applyLimitEvent(*h, mg_proto::messages::events::ClaudeAccountsChanged{accounts});
    EXPECT_TRUE(model.hasCurrent());
    EXPECT_FALSE(model.shows());
    // A context on a host nobody knows falls back to the first host's default login: the main one.
    model.setContext(LoginContext{std::string("nobody"), std::nullopt, std::nullopt});
    EXPECT_TRUE(model.hasCurrent());
    EXPECT_FALSE(model.shows());
    EXPECT_EQ(limitWindows(*sources, 0).kinds, (std::vector<std::string>{"seven_day"}));
    QLocale::setDefault(kept);
}

} } // namespace
} // namespace mgkit::testing
