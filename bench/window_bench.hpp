#pragma once
// What the main-window benchmarks share: the app started on its own daemon, a host's tasks
// awaited on the event loop, the scripted agent and git repositories made for chats and
// projects, and the workspace screen found in the window.
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "ended_at_exit.hpp"
#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/App/WindowViews.hpp"
#include "MGDesktop/Workspace/WorkspaceScreenModel.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/FreedMemory.hpp"
#include "view_bench.hpp"

namespace window_bench {

template <class T>
QCoro::Task<void> settle(QCoro::Task<T> task, bool& done, T* out = nullptr) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            *out = co_await std::move(task);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        std::exit(1);
    }
    done = true;
}

template <class T>
T awaitTask(QCoro::Task<T> task) {
    bool done = false;
    T out{};
    settle(std::move(task), done, &out);
    if (!view_bench::spin([&] { return done; }, 60000)) std::exit(1);
    return out;
}

inline void awaitVoid(QCoro::Task<void> task) {
    bool done = false;
    settle(std::move(task), done);
    if (!view_bench::spin([&] { return done; }, 60000)) std::exit(1);
}

// Starts the app (which starts its own daemon) and waits for the local host's state; the
// daemon's process id, to stop it at the end.
inline pid_t startApp(mgdesktop::AppModel& model) {
    awaitVoid(model.start());
    if (!model.startupError().isEmpty()) {
        std::fprintf(stderr, "start failed: %s\n", qPrintable(model.startupError()));
        std::exit(1);
    }
    auto* host = model.hosts()->host("local");
    view_bench::spin([&] { return host->isConnected() && host->info().has_value(); }, 30000);
    const pid_t daemon = model.daemon().lastPairing()->pid;
    ended_at_exit::end(daemon);
    return daemon;
}

// The scripted test agent as the host's provider "scripted", playing the script's turns.
inline void saveScriptedAgent(mgkit::HostModel& host, const QString& script, const char* turns) {
    std::ofstream(script.toStdString()) << turns;
    awaitTask(host.saveProvider(mgkit::ProviderConfig{
        "scripted", "Scripted", true, "/usr/bin/node",
        std::vector<std::string>{std::string(MG_AGENT_DIR) + "/agent.mjs", script.toStdString()}, {}}));
}

// The app's main window, 1400 by 900.
inline QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine, mgdesktop::AppModel& model) {
    mgdesktop::prepareEngine(engine);
    engine.setInitialProperties({{"appModel", QVariant::fromValue(&model)}});
    engine.load(mgdesktop::mainWindowUrl());
    if (engine.rootObjects().isEmpty()) std::exit(1);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    window->resize(1400, 900);
    return window;
}

// The event loop run without polling, for a settling pause.
inline void rest(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A benchmark of the real window runs on an X display; false, with how to run it, without one.
inline bool onDisplay(const char* program) {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) return true;
    std::fprintf(stderr, "%s measures the real window on an X display, and DISPLAY is unset: run it as "
                         "`xvfb-run -a -s \"-screen 0 1920x1080x24\" %s`.\n", program, program);
    return false;
}

// Before the application object: the window as a person gets it, on the display, with the scene
// graph's own choices.
inline void useDisplayAsIs() {
    mgkit::FreedMemory::mapLargeBlocks();
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QSG_RENDER_LOOP");
    qunsetenv("QT_QUICK_BACKEND");
}

inline void runGit(const QString& dir, const QStringList& args) {
    QProcess git;
    git.setWorkingDirectory(dir);
    git.start(QStringLiteral("git"), QStringList{"-c", "user.name=bench", "-c", "user.email=bench@example.com"} + args);
    if (!git.waitForFinished(60000) || git.exitCode() != 0) {
        std::fprintf(stderr, "git %s failed: %s\n", qPrintable(args.join(' ')), git.readAllStandardError().constData());
        std::exit(1);
    }
}

// A repository of `files` committed files, each then changed by one line when `change` is set.
inline QString repository(const QString& root, const QString& name, int files, bool change) {
    const QString dir = root + "/" + name;
    QDir().mkpath(dir + "/src");
    runGit(dir, {"init", "-q", "-b", "main"});
    for (int i = 0; i < files; ++i) std::ofstream((dir + QStringLiteral("/src/f%1.txt").arg(i)).toStdString()) << "one\ntwo\n";
    runGit(dir, {"add", "-A"});
    runGit(dir, {"commit", "-q", "-m", "start"});
    if (change)
        for (int i = 0; i < files; ++i)
            std::ofstream((dir + QStringLiteral("/src/f%1.txt").arg(i)).toStdString()) << "one\n2\nthree\n";
    return dir;
}

inline std::string workspaceOf(mgkit::HostModel& host, const std::string& projectId) {
    std::string id;
    view_bench::spin([&] {
        for (const auto& [wid, w] : host.workspaces())
            if (w.projectId == projectId) id = wid;
        return !id.empty();
    }, 20000);
    return id;
}

inline QQuickItem* findNamed(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name && item->isVisible()) return item;
    for (auto* child : item->childItems())
        if (auto* found = findNamed(child, name)) return found;
    return nullptr;
}

// The shown workspace screen when it is the screen of `workspaceId`.
inline QQuickItem* screenItemOf(QQuickWindow& window, const std::string& workspaceId) {
    auto* screen = findNamed(window.contentItem(), QStringLiteral("workspace-screen"));
    if (!screen || screen->property("workspaceId").toString().toStdString() != workspaceId) return nullptr;
    return screen;
}

inline mgdesktop::WorkspaceScreenModel* screenOf(QQuickWindow& window, const std::string& workspaceId) {
    auto* screen = screenItemOf(window, workspaceId);
    return screen ? screen->property("model").value<mgdesktop::WorkspaceScreenModel*>() : nullptr;
}

} // namespace window_bench
