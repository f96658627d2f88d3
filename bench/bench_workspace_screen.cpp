// The workspace screen in the main window, offscreen on the software renderer, against the real
// daemon: switching between two workspaces of 10 chats each (from the selection to the first
// frame of the new screen with its chat shown), and the changes panel of a worktree with 1,000
// changed files (from opening it to the first frame with its list filled).
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include "agent_check.hpp"
#include "MGDesktop/App/AppModel.hpp"
#include "app_bench.hpp"
#include "mgd/tests/support/beside_program.hpp"
#include "MGDesktop/App/WindowViews.hpp"
#include "MGDesktop/Workspace/WorkspaceScreenModel.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "view_bench.hpp"
#include "window_bench.hpp"

Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)
Q_IMPORT_QML_PLUGIN(MossyGecko_DesktopPlugin)

namespace {

using view_bench::percentile;
using view_bench::spin;
using namespace window_bench;
using Steady = std::chrono::steady_clock;

} // namespace

int main(int argc, char** argv) {
    agent_check::require_agent("/usr/bin/node", std::string(MG_AGENT_DIR) + "/agent.mjs");
    view_bench::useSoftwareOffscreen();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const auto env = app_bench::sandboxedApp(dir);
    mgdesktop::AppModel model(env);
    const pid_t daemon = startApp(model);
    auto* host = model.hosts()->host("local");

    // Two workspaces of 10 chats each on the scripted test agent, and a third with 1,000 changes.
    saveScriptedAgent(*host, dir.path() + "/script.json", R"({"turns":[]})");
    std::vector<std::string> workspaces;
    for (const char* name : {"alpha", "beta"}) {
        const auto project = awaitTask(host->addProject(repository(dir.path(), name, 3, false).toStdString()));
        workspaces.push_back(workspaceOf(*host, project.id));
        for (int i = 0; i < 10; ++i) awaitTask(host->createSession(workspaces.back(), "scripted", std::nullopt));
    }
    const auto changedProject = awaitTask(host->addProject(repository(dir.path(), "gamma", 1000, true).toStdString()));
    const auto changed = workspaceOf(*host, changedProject.id);
    spin([&] { return host->tabSessions(workspaces[0]).size() >= 10 && host->tabSessions(workspaces[1]).size() >= 10; }, 20000);

    QQmlApplicationEngine engine;
    auto* window = loadMainWindow(engine, model);
    std::vector<Steady::time_point> swaps;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { swaps.push_back(Steady::now()); }, Qt::DirectConnection);

    // The time from a selection to the first frame drawn once the new screen shows its selected
    // chat's transcript.
    auto shown = [&](const std::string& workspaceId) {
        auto* screen = screenItemOf(*window, workspaceId);
        return screen && findNamed(screen, QStringLiteral("chat-transcript")) != nullptr;
    };
    auto select = [&](const std::string& workspaceId) {
        swaps.clear();
        const auto t0 = Steady::now();
        model.selectWorkspace(QStringLiteral("local"), QString::fromStdString(workspaceId));
        bool ready = false;
        spin([&] {
            if (!ready && shown(workspaceId)) {
                ready = true;
                swaps.clear();
            }
            return ready && !swaps.empty();
        }, 20000);
        if (!ready || swaps.empty()) {
            std::fprintf(stderr, "workspace %s did not show its chat\n", workspaceId.c_str());
            return 1e9;
        }
        return std::chrono::duration<double, std::milli>(swaps.front() - t0).count();
    };
    // Each workspace once, its newest chat opened as its selected tab (stored in its layout).
    for (const auto& w : workspaces) {
        model.selectWorkspace(QStringLiteral("local"), QString::fromStdString(w));
        spin([&] { return screenOf(*window, w) != nullptr; }, 20000);
        screenOf(*window, w)->select(QStringLiteral("session:") + QString::fromStdString(host->tabSessions(w).front().id));
        spin([&] { return shown(w); }, 20000);
        spin([] { return false; }, 1000);
    }
    std::vector<double> switches;
    for (int round = 0; round < 10; ++round) {
        switches.push_back(select(workspaces[std::size_t(round % 2)]));
        spin([] { return false; }, 300);
    }

    // The changes panel of the third workspace, opened as a tab: until its list holds every file.
    model.selectWorkspace(QStringLiteral("local"), QString::fromStdString(changed));
    spin([&] { return screenOf(*window, changed) != nullptr; }, 20000);
    spin([] { return false; }, 1000);
    // The host's own share: the same request made directly, the daemon warmed up by it.
    const auto r0 = Steady::now();
    const auto direct = awaitTask(host->changes(changed));
    const double requestMs = std::chrono::duration<double, std::milli>(Steady::now() - r0).count();
    auto* screen = screenOf(*window, changed);
    swaps.clear();
    const auto c0 = Steady::now();
    screen->openPanel(QStringLiteral("changes"));
    Steady::time_point listed{};
    spin([&] {
        if (listed == Steady::time_point{}) {
            auto* list = findNamed(screenItemOf(*window, changed), QStringLiteral("changes-file-list"));
            if (list && list->property("count").toInt() >= 1000) {
                listed = Steady::now();
                swaps.clear();
            }
        }
        return listed != Steady::time_point{} && !swaps.empty();
    }, 60000);
    const double changesMs = swaps.empty() ? 1e9 : std::chrono::duration<double, std::milli>(swaps.front() - c0).count();
    const double listedMs = std::chrono::duration<double, std::milli>(listed - c0).count();

    ::kill(daemon, SIGTERM);
    std::printf("workspace_switch_ms %.1f ms\n", percentile(switches, 0.5));
    std::printf("workspace_switch_max_ms %.1f ms\n", percentile(switches, 1.0));
    std::printf("changes_1000_files_ms %.1f ms\n", changesMs);
    std::printf("changes_1000_files_listed_ms %.1f ms\n", listedMs);
    std::printf("changes_1000_files_request_ms %.1f ms\n", requestMs);
    std::printf("changes_1000_files_count %zu files\n", direct.files.size());
    return 0;
}
