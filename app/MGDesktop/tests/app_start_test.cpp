/*
 * Runs the app model's start sequence against real daemon processes in a sandbox and checks which
 * process ends up in use, whether the local host connects, and what startup error the window is
 * given. A test builds an environment on its sandbox, awaits start(), then reads the daemon's pid
 * from the last pairing and hands it to the sandbox. Pids tell a reused daemon from a new one. The
 * later tests kill the daemon, slow its start or take its executable away, and follow the error
 * text as it comes and goes.
 */
#include <signal.h>

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>

#include "MGDesktop/App/AppModel.hpp"
#include "desktop_support.hpp"
#include "git_support.hpp"
#include "mg_crypto/keys.hpp"

namespace mgdesktop::testing {
namespace {

// Settings live inside the sandbox, so two models on one box share them, while the key pair is new
// with each call. The version defaults to that of the build; another one makes a running daemon
// look like a different release.
AppEnvironment appEnvironment(const DaemonSandbox& box, QString version = QStringLiteral(MG_APP_VERSION)) {
    AppEnvironment e;
    e.env = box.environment();
    e.settingsFile = box.path() + "/settings.ini";
    e.appVersion = std::move(version);
    e.identity = mg_crypto::KeyPair::generate();
    e.clientName = "desktop test";
    return e;
}

// Gives 0 while there is no pairing, so a caller waiting for a new daemon has to check for more
// than a changed pid.
pid_t localPid(AppModel& app) { return app.daemon().lastPairing() ? app.daemon().lastPairing()->pid : 0; }

TEST(AppStart, StartsTheLocalDaemonThenReusesItOnTheNextLaunch) {
    DaemonSandbox box;
    pid_t first = 0;
    {
        // The inner scope destroys this model before the second one is made, as quitting the app
        // would, while the daemon keeps running.
        AppModel app(appEnvironment(box));
        await(app.start(), 60s);
        first = localPid(app);
        box.adopt(first);
        EXPECT_EQ(app.startupError(), "");
        ASSERT_EQ(app.hosts()->hosts().size(), 1u);
        auto* local = app.hosts()->hosts().front();
        EXPECT_EQ(local->id(), "local");
        EXPECT_TRUE(local->isConnected());
        EXPECT_TRUE(local->record().isLocal);
        // Once per process.
        await(app.start());
        EXPECT_EQ(app.hosts()->hosts().size(), 1u);
    }
    AppModel again(appEnvironment(box));
    await(again.start(), 60s);
    // The same pid shows that the second launch started no daemon of its own.
    EXPECT_EQ(localPid(again), first);
    EXPECT_TRUE(again.hosts()->host("local")->isConnected());
    EXPECT_EQ(again.startupError(), "");
}

TEST(AppStart, RestartsALocalDaemonOfAnotherVersionOnceTheOldOneIsGone) {
    DaemonSandbox box;
    DaemonController earlier(box.environment());
    // This daemon is running before the app exists, so start() finds it rather than starting one.
    auto old = await(earlier.ensureRunning());
    box.adopt(old.pid);

    AppModel app(appEnvironment(box, "0.0.0-other"));
    app.setTimings({.connectWithin = 60s, .waitPoll = 50ms, .restartPause = 100ms});
    await(app.start(), 90s);
    EXPECT_EQ(app.startupError(), "");
    const pid_t fresh = localPid(app);
    box.adopt(fresh);
    EXPECT_NE(fresh, old.pid);
    // A new pid alone would also fit two daemons running side by side, so the old one must be gone
    // as well.
    EXPECT_FALSE(DaemonController::processExists(old.pid));
    EXPECT_FALSE(app.daemonRestartPending());
    ASSERT_EQ(app.hosts()->hosts().size(), 1u);
    EXPECT_TRUE(app.hosts()->host("local")->isConnected());
}

TEST(AppStart, TellsWhyTheLocalHostIsNotThereAfterTheConnectLimitAndKeepsTrying) {
    DaemonSandbox box;
    auto env = appEnvironment(box);
    // The clock leaps past the limit right after the start.
    auto calls = std::make_shared<int>(0);
    const auto t0 = std::chrono::steady_clock::now();
    // The first reading gives t0 and later ones t0 + 31 s, so a 30 s limit counted from the first
    // reading is over without a real wait. The counter is shared, so a copy of the lambda does not
    // start again at 0.
    env.now = [calls, t0] { return (*calls)++ == 0 ? t0 : t0 + 31s; };
    AppModel app(env);
    app.setTimings({.connectWithin = 30s, .waitPoll = 20ms, .restartPause = 100ms});
    QStringList seen;
    QObject::connect(&app, &AppModel::startupErrorChanged, [&] { seen << app.startupError(); });
    await(app.start(), 60s);
    box.adopt(localPid(app));
    // A first attempt still under way gives no reason: nothing is said for it.
    EXPECT_TRUE(seen.isEmpty()) << seen.join(" | ").toStdString();

    // A local host at a port where nothing listens: past the limit the message gives the reason.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Listening and closing again yields a port number that was free a moment ago, so connecting
    // to it is refused.
    const auto port = closed.serverPort();
    closed.close();
    auto record = app.hosts()->host("local")->record();
    const auto reachable = record;
    record.endpoints = {QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port))};
    // This host is not in the app's own list, so the test starts and stops it itself.
    mgkit::HostModel away(record, *app.hosts()->identity(), "desktop test");
    away.start();
    // Kept rather than awaited here: the host cannot connect until it gets the reachable record
    // below, and the message has to be seen before that.
    auto waiting = app.waitUntilConnected(&away);
    ASSERT_TRUE(spinUntil([&] { return !app.startupError().isEmpty(); }, 30s));
    const QString prefix = "Could not connect to the local daemon: ";
    EXPECT_TRUE(app.startupError().startsWith(prefix)) << app.startupError().toStdString();
    // The reason must come from an attempt that failed, not from the one now running.
    EXPECT_NE(app.startupError(), prefix + connectionStatusText(mgkit::ConnectionState::connecting()));
    EXPECT_GT(app.startupError().size(), prefix.size());
    // It connects later: the message goes.
    away.update(reachable);
    await(std::move(waiting), 30s);
    EXPECT_EQ(app.startupError(), "");
    away.stop();
}

TEST(AppStart, TheConnectLimitsMessageGivesTheLastReasonAndNotTheAttemptUnderWay) {
    using S = mgkit::ConnectionState;
    // Carries the last reason from call to call: a disconnected state fills it, and a connecting
    // state reads it.
    QString last;
    EXPECT_EQ(localConnectError(S::connecting(), last), ""); // the first attempt runs
    EXPECT_EQ(localConnectError(S::disconnected("vm is not answering."), last),
              "Could not connect to the local daemon: vm is not answering.");
    // The next attempt runs: the reason of the one before stays.
    EXPECT_EQ(localConnectError(S::connecting(), last), "Could not connect to the local daemon: vm is not answering.");
    EXPECT_EQ(localConnectError(S::disconnected("Connection lost"), last), "Could not connect to the local daemon: Connection lost");
    QString none;
    // A fresh string keeps the earlier reasons out, so an empty reason falls back to
    // "Disconnected".
    EXPECT_EQ(localConnectError(S::disconnected(""), none), "Could not connect to the local daemon: Disconnected");
}

TEST(AppStart, ALocalDaemonThatDiesIsStartedAgainAndTheHostConnectsToIt) {
    DaemonSandbox box;
    AppModel app(appEnvironment(box));
    await(app.start(), 60s);
    const pid_t first = localPid(app);
    box.adopt(first);
    auto* local = app.hosts()->host("local");
    ASSERT_TRUE(local->isConnected());
    // SIGKILL cannot be caught, so the daemon gets no chance to tidy up or say goodbye to its
    // clients.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // The loss has to be noticed first; otherwise the later wait for a connection could pass on
    // the old one.
    ASSERT_TRUE(spinUntil([&] { return !local->isConnected(); }, 10s));
    // Both checks are needed: with no pairing the pid is 0, which also differs from the first.
    ASSERT_TRUE(spinUntil([&] { return localPid(app) != first && localPid(app) > 0; }, 30s)) << local->state().reason.toStdString();
    box.adopt(localPid(app));
    ASSERT_TRUE(spinUntil([&] { return local->isConnected(); }, 30s)) << local->state().reason.toStdString();
    EXPECT_FALSE(DaemonController::processExists(first));
    // The host has to follow the new daemon's pairing, whose endpoints may not be those of the
    // dead one.
    EXPECT_EQ(local->record().endpoints, app.daemon().lastPairing()->record().endpoints);
    EXPECT_EQ(app.startupError(), "");
    EXPECT_EQ(app.hosts()->hosts().size(), 1u);
}

// The local daemon dies and its new start takes longer than the controller waits: the window
// says so, and once the host connects to the daemon that came up after all, the message goes.
TEST(AppStart, AStartThatTimedOutIsNoLongerToldOnceTheLocalHostConnects) {
    DaemonSandbox box;
    AppModel app(appEnvironment(box));
    await(app.start(), 60s);
    const pid_t first = localPid(app);
    box.adopt(first);
    auto* local = app.hosts()->host("local");
    ASSERT_TRUE(local->isConnected());
    const auto usual = app.daemon().timings();
    auto impatient = usual;
    // No process comes up within 1 ms, so the restart after the kill is bound to time out. The
    // first start above still had the usual limit.
    impatient.startWithin = 1ms;
    app.daemon().setTimings(impatient);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(spinUntil([&] { return app.startupError().startsWith("mgd did not start in time."); }, 30s))
        << app.startupError().toStdString();
    // The usual limit is back before the wait for the connection, so further attempts are not cut
    // short as well.
    app.daemon().setTimings(usual);
    ASSERT_TRUE(spinUntil([&] { return local->isConnected(); }, 60s)) << local->state().reason.toStdString();
    box.adopt(localPid(app));
    EXPECT_EQ(app.startupError().toStdString(), "");
}

TEST(AppStart, AMissingDaemonEndsTheStartWithItsError) {
    DaemonSandbox box;
    auto env = appEnvironment(box);
    // The path lies in the sandbox and nothing is created there, so the lookup fails whatever is
    // installed on the machine. No daemon runs, hence no pid to hand over.
    env.env.insert("MG_DAEMON_PATH", box.path() + "/nothing-here");
    AppModel app(env);
    EXPECT_FALSE(app.notifying()); // nothing starts before the start sequence
    await(app.start());
    EXPECT_EQ(app.startupError(), "Could not find the mgd executable.");
    EXPECT_TRUE(app.notifying()); // its notifications step comes before the daemon
    EXPECT_TRUE(app.hosts()->hosts().empty());
}

TEST(AppStart, OpensTheProjectOfTheEnvironmentOnItsMainWorkspace) {
    DaemonSandbox box;
    auto env = appEnvironment(box);
    // The repository is made before the model starts, because start() itself opens the project.
    env.env.insert("MG_OPEN_PROJECT", gitRepository(box.path() + "/repo"));
    AppModel app(env);
    await(app.start(), 60s);
    box.adopt(localPid(app));
    EXPECT_EQ(app.startupError(), "");
    // A fatal check, since the next line reads through the optional.
    ASSERT_TRUE(app.selection());
    EXPECT_EQ(app.selection()->hostId, "local");
    auto w = app.selectedWorkspace();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isMain);
    EXPECT_EQ(app.detailRoute(), "workspace");
}

} // namespace
} // namespace mgdesktop::testing
