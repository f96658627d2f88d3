/*
 * Checks how permission states are read, shown and refreshed, from single path probes up to the
 * popup and the watcher. The first tests call the probes directly: a scripted text table, files
 * with different modes, and the system's own checks. The rest put a model on scripted probes whose
 * table the test rewrites between refreshes, so a change of state reaches the model only through
 * its next refresh. Controllers drive the launch check and the closing of the popup, and the
 * settings file carries the don't-ask flag from one model to the next.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "MGDesktop/Permissions/PermissionChecks.hpp"
#include "MGDesktop/Permissions/PermissionsModel.hpp"
#include "MGKit/Client/Async.hpp"
#include "MGKit/Crypto/DeviceIdentity.hpp"
#include "client_support.hpp"

namespace mgdesktop::testing {
namespace {

using namespace std::chrono_literals;
using mgkit::testing::await;
using mgkit::testing::spinUntil;
using S = PermissionState;
using P = Permission;

TEST(PermissionChecks, TheScriptedTableReadsPairsAndGrantsWhatItDoesNotList) {
    struct Case {
        const char* value;
        std::map<P, S> table;
    };
    // Pieces are split at commas, and empty ones are dropped:
    // "fda=missing,,notifications=notDetermined," gives four pieces, two of them empty, so two
    // entries. In "fda=missing=x" the state ends at the second equals sign, leaving missing.
    const Case cases[] = {
        {"automation=missing", {{P::automation, S::missing}}},
        {"fda=missing,,notifications=notDetermined,", {{P::fullDiskAccess, S::missing}, {P::notifications, S::notDetermined}}},
        {"fda=missing=x", {{P::fullDiskAccess, S::missing}}},
        {"", {}},
        {" fda=missing,bogus=granted,fda,automation=maybe", {}},  // no trimming; bad pieces skipped
        {"fda=missing,fda=granted", {{P::fullDiskAccess, S::missing}}}, // the first stays
        {"automation=notNeeded", {{P::automation, S::notNeeded}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(PermissionChecks::parseFake(c.value), c.table);
    }
    // parseFake returns only the listed pairs; the granted default for the others comes from the
    // checks that fake() builds.
    auto checks = PermissionChecks::fake("automation=missing");
    EXPECT_EQ(await(checks.fullDiskAccess()), S::granted);
    EXPECT_EQ(await(checks.automation(true)), S::missing);
    EXPECT_EQ(await(checks.notifications()), S::granted);

    QProcessEnvironment env;
    env.insert("MG_PERMISSIONS_FAKE", "");
    auto launched = PermissionChecks::launch(env);
    EXPECT_EQ(await(launched.fullDiskAccess()), S::granted);
    EXPECT_EQ(await(launched.notifications()), S::granted);
}

TEST(PermissionChecks, TheFirstAnsweringPathDecides) {
    QTemporaryDir dir;
    const std::string readable = (dir.path() + "/readable").toStdString();
    QFile f(QString::fromStdString(readable));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const std::string absent = (dir.path() + "/absent").toStdString();
    // An existing file that opens is an answer, while an absent one gives nullopt, which tells
    // probeFirstAnswering to try the next candidate. When no candidate answers, the result is
    // unknown, not missing.
    EXPECT_EQ(probePath(readable), S::granted);
    EXPECT_EQ(probePath(absent), std::nullopt);
    EXPECT_EQ(probeFirstAnswering({absent, readable}), S::granted);
    EXPECT_EQ(probeFirstAnswering({absent}), S::unknown);
    EXPECT_EQ(probeFirstAnswering({dir.path().toStdString()}), S::granted); // a folder opens too

    // Mode 0 refuses nothing to root, so the refusal checks can't hold there. They come last so
    // that the ones above still run.
    if (::geteuid() == 0) GTEST_SKIP() << "root opens files of any mode";
    const std::string refused = (dir.path() + "/refused").toStdString();
    QFile r(QString::fromStdString(refused));
    ASSERT_TRUE(r.open(QIODevice::WriteOnly));
    r.close();
    ::chmod(refused.c_str(), 0);
    EXPECT_EQ(probePath(refused), S::missing);
    // A refusal decides even when a later candidate would open.
    EXPECT_EQ(probeFirstAnswering({absent, refused, readable}), S::missing);
}

TEST(PermissionChecks, OnLinuxAutomationIsNotNeededAndNothingFails) {
    auto checks = PermissionChecks::system();
    EXPECT_EQ(await(checks.automation(true)), S::notNeeded);
    EXPECT_EQ(await(checks.fullDiskAccess()), S::granted); // the home folder opens outside a sandbox
    // The result depends on the desktop the test runs on, so each of these three states passes;
    // notDetermined and notNeeded do not.
    auto n = await(checks.notifications(), 60s);
    EXPECT_TRUE(n == S::granted || n == S::missing || n == S::unknown);
    await(checks.requestNotifications());
}

// Probes whose answers the test changes, counting the automation prompts.
struct Scripted {
    // Held by shared pointer because checks() copies the pointer into its lambdas: a test that
    // writes through *states changes what an already built model reads at its next refresh.
    std::shared_ptr<std::map<P, S>> states = std::make_shared<std::map<P, S>>();
    std::shared_ptr<int> asked = std::make_shared<int>(0);
    PermissionChecks checks() const {
        PermissionChecks c;
        auto s = states;
        auto a = asked;
        // A permission not in the table reads as unknown here, unlike in PermissionChecks::fake,
        // where it is granted.
        auto get = [s](P p) { return s->contains(p) ? s->at(p) : S::unknown; };
        // A coroutine lambda reaches its captures through the lambda object, not through its own
        // frame. These bodies never co_await, so they are done with the captures before the call
        // returns; one that suspended would need the lambda kept alive.
        c.fullDiskAccess = [get]() -> QCoro::Task<S> { co_return get(P::fullDiskAccess); };
        c.automation = [get, a](bool ask) -> QCoro::Task<S> {
            if (ask) ++*a;
            co_return get(P::automation);
        };
        c.notifications = [get]() -> QCoro::Task<S> { co_return get(P::notifications); };
        // Leaves the table alone: a test that wants a new notification state has to write it
        // itself.
        c.requestNotifications = []() -> QCoro::Task<void> { co_return; };
        return c;
    }
};

class Permissions : public ::testing::Test {
protected:
    // Each call gives a new model on the same table and the same settings file, so a second model
    // sees what the first one saved.
    std::unique_ptr<PermissionsModel> model() {
        return std::make_unique<PermissionsModel>(scripted.checks(), dir.path() + "/settings.ini");
    }
    QTemporaryDir dir;
    Scripted scripted;
};

TEST_F(Permissions, TheLaunchCheckOpensThePopupOnlyForAMissingRequiredPermission) {
    struct Case {
        const char* name;
        S fda, notifications;
        bool dontAsk, shown;
    };
    const Case cases[] = {
        {"all granted but notifications", S::granted, S::missing, false, false},
        {"full disk access missing", S::missing, S::granted, false, true},
        {"full disk access unknown", S::unknown, S::granted, false, true},
        {"missing, but the user said not to ask", S::missing, S::granted, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *scripted.states = {{P::fullDiskAccess, c.fda}, {P::notifications, c.notifications}, {P::automation, S::unknown}};
        auto m = model();
        // The passes share one settings file, so the flag is set outright in each, false included,
        // rather than left to what the file holds.
        m->setDontAskAgain(c.dontAsk);
        await(PermissionsController(*m).askAtLaunch());
        EXPECT_EQ(m->isPopupShown(), c.shown);
        // The scripted checks have no probe for the local network, so it stays unknown. That alone
        // doesn't open the popup, as the first case shows.
        EXPECT_EQ(m->state(P::localNetwork), S::unknown);
        EXPECT_EQ(*scripted.asked, 0); // the launch check never prompts
        // The menu command opens it whatever the flag says.
        m->showPopup();
        EXPECT_TRUE(m->isPopupShown());
    }
}

TEST_F(Permissions, GrantingTheRequiredPermissionShowsAllSetThenClosesThePopup) {
    *scripted.states = {{P::fullDiskAccess, S::missing}};
    auto m = model();
    // Takes the place of the clock: the confirmation stays up until the test offers a value, so
    // nothing here depends on real time.
    mgkit::OneShot<bool> pause;
    std::optional<std::chrono::milliseconds> slept;
    m->sleep = [&](std::chrono::milliseconds d) -> QCoro::Task<void> {
        slept = d;
        co_await pause;
    };
    await(PermissionsController(*m).askAtLaunch());
    ASSERT_TRUE(m->isPopupShown());
    await(PermissionsController(*m).refresh());
    EXPECT_FALSE(m->showsAllSet());

    (*scripted.states)[P::fullDiskAccess] = S::granted;
    // Not awaited, because the confirmation runs into the replaced sleep, which ends only at the
    // offer below. The test has to go on meanwhile to see the popup in its all-set state.
    PermissionsController(*m).refresh();
    ASSERT_TRUE(spinUntil([&] { return m->showsAllSet(); }));
    EXPECT_EQ(slept, PermissionsController::allSetDuration);
    EXPECT_TRUE(m->isPopupShown());
    // A later refresh finds it granted before: no second confirmation.
    await(PermissionsController(*m).refresh());
    pause.offer(true);
    ASSERT_TRUE(spinUntil([&] { return !m->isPopupShown(); }));
    EXPECT_FALSE(m->showsAllSet());

    // Opened with everything granted: refreshes never confirm, the popup stays.
    m->showPopup();
    await(PermissionsController(*m).refresh());
    EXPECT_FALSE(m->showsAllSet());
    EXPECT_TRUE(m->isPopupShown());
}

TEST_F(Permissions, RowsOfferRequestOnlyWhereTheSystemCanBeAsked) {
    *scripted.states = {{P::fullDiskAccess, S::granted}, {P::automation, S::unknown}, {P::notifications, S::missing}};
    auto m = model();
    await(m->refresh());
    auto rows = m->rows();
    // The indexes below rely on the row order: full disk access, automation, notifications, local
    // network.
    ASSERT_EQ(rows.size(), 4);
    auto row = [&](int i) { return rows[i].toMap(); };
    EXPECT_EQ(row(0).value("id").toString(), "fda");
    EXPECT_EQ(row(0).value("badgeLabel").toString(), "Allowed");
    EXPECT_EQ(row(0).value("actionTitle").toString(), "Open System Settings");
    // Automation is still unknown and its probe can prompt, so the row offers Request;
    // notifications already read missing, so that row points to the settings instead.
    EXPECT_EQ(row(1).value("actionTitle").toString(), "Request");
    EXPECT_TRUE(row(1).value("actionEnabled").toBool());
    EXPECT_EQ(row(2).value("badgeLabel").toString(), "Optional");
    EXPECT_EQ(row(2).value("actionTitle").toString(), "Open System Settings");
    // No settings page to open here: the button shows, disabled.
    EXPECT_FALSE(row(2).value("actionEnabled").toBool());
    EXPECT_EQ(row(3).value("id").toString(), "localNetwork");
    EXPECT_EQ(row(3).value("badgeLabel").toString(), "Optional");

    // Request asks the system (automation may prompt), then re-reads.
    (*scripted.states)[P::automation] = S::granted;
    m->perform("automation");
    ASSERT_TRUE(spinUntil([&] { return m->state(P::automation) == S::granted; }));
    // Exactly one prompt: the refresh before it and the re-read after it both pass false to the
    // automation probe.
    EXPECT_EQ(*scripted.asked, 1);

    (*scripted.states)[P::fullDiskAccess] = S::missing;
    await(m->refresh());
    // A missing required permission gets the needed badge, where the missing notifications above
    // were only "Optional".
    EXPECT_EQ(m->badge(P::fullDiskAccess), PermissionBadge::needed);
    EXPECT_FALSE(m->allRequiredGranted());
}

TEST_F(Permissions, DontAskAgainIsKeptUnderTheProfilesKey) {
    auto m = model();
    EXPECT_EQ(PermissionsModel::dontAskKey(), mgkit::DeviceProfile::key("permissionsDontAsk"));
    EXPECT_TRUE(PermissionsModel::dontAskKey().endsWith(".permissionsDontAsk"));
    m->showPopup();
    m->dontAsk();
    EXPECT_FALSE(m->isPopupShown());
    // QSettings objects on the same file within one process see each other's changes, so no sync
    // is needed before this read.
    EXPECT_TRUE(QSettings(dir.path() + "/settings.ini", QSettings::IniFormat).value(PermissionsModel::dontAskKey()).toBool());
    EXPECT_TRUE(model()->dontAskAgain());
}

TEST(PermissionsWatcher, RefreshesWhileActiveOnly) {
    QTemporaryDir dir;
    Scripted scripted;
    PermissionsModel m(scripted.checks(), dir.path() + "/settings.ini");
    // Declared after the model it is given by raw pointer, so it is destroyed first.
    PermissionsWatcher w;
    w.setModel(&m);
    EXPECT_EQ(w.refreshes(), 0);
    w.setActive(true);
    EXPECT_EQ(w.refreshes(), 1); // at once, then every period
    // The empty table reads as unknown, so that value alone proves little; a non-empty states()
    // shows that a refresh has stored its results.
    ASSERT_TRUE(spinUntil([&] { return m.state(P::fullDiskAccess) == S::unknown && !m.states().empty(); }));
    w.setActive(false);
    // Counted after the stop, so a refresh started during the wait below would show as a
    // difference.
    const int seen = w.refreshes();
    mgkit::testing::spinFor(100ms);
    EXPECT_EQ(w.refreshes(), seen);
}

} // namespace
} // namespace mgdesktop::testing
