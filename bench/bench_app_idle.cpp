// What the app costs at rest, in the real main window on an X display (software GL where there
// is no GPU, the scene graph's default threaded loop), against the real daemon: the processor
// time of this process's threads over 20 s on the first-run screen with its flowing waves (all
// threads, and the scene graph's render thread alone), with the window hidden, on a workspace
// screen with a finished chat open, and with a long chat open whose earlier turns wait above;
// then chats of short turns and of one long turn of texts and finished tool calls, at their end
// and read back to their middle, each with the frames it swapped a second while nothing changed.
// The chats are made in this app run; a chat opened in a fresh app is watched by the road tests.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <atomic>
#include <memory>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

#include "agent_check.hpp"
#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/App/WindowViews.hpp"
#include "MGDesktop/Workspace/WorkspaceScreenModel.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "app_bench.hpp"
#include "mgd/tests/support/beside_program.hpp"
#include "view_bench.hpp"
#include "window_bench.hpp"

Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)
Q_IMPORT_QML_PLUGIN(MossyGecko_DesktopPlugin)

namespace {

using view_bench::spin;
using namespace window_bench;
constexpr int measuredMs = 20000;

// Processor ticks (user and system) in a stat file of /proc, and the thread's name in it.
struct Ticks {
    std::string name;
    long long ticks = 0;
};
Ticks readTicks(const std::filesystem::path& stat) {
    std::ifstream in(stat);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return {};
    Ticks out{text.substr(open + 1, close - open - 1), 0};
    // After the name: state, then fields 4..; utime and stime are fields 14 and 15.
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i >= 14) out.ticks += std::stoll(field);
    return out;
}

// This process's ticks (its ended threads too) and those of its render threads.
struct Sample {
    long long all = 0;
    long long render = 0;
};
Sample sample() {
    Sample s{readTicks("/proc/self/stat").ticks, 0};
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const auto t = readTicks(task.path() / "stat");
        if (t.name == "QSGRenderThread") s.render += t.ticks;
    }
    return s;
}

// While the event loop runs idle for the measured time: the cores of all threads and of the
// render thread, and the frames the window swapped a second (counted on the render thread).
struct Idle {
    double cores = 0, render = 0, frames = 0;
};
Idle idle(QQuickWindow& window) {
    const auto swapped = std::make_shared<std::atomic<int>>(0);
    const auto counting = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [swapped] { ++*swapped; }, Qt::DirectConnection);
    const auto before = sample();
    const auto t0 = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(measuredMs, &loop, &QEventLoop::quit);
    loop.exec();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const auto after = sample();
    QObject::disconnect(counting);
    const double hz = double(::sysconf(_SC_CLK_TCK));
    return {double(after.all - before.all) / hz / seconds, double(after.render - before.render) / hz / seconds, double(*swapped) / seconds};
}

// The item of that name under `item` that shows.
QQuickItem* shownNamed(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name && item->isVisible()) return item;
    for (auto* child : item->childItems())
        if (auto* found = shownNamed(child, name)) return found;
    return nullptr;
}

// The chat's agent through `count` turns, one prompt after the other.
bool playTurns(mgkit::HostModel& host, const std::string& chat, int count) {
    for (int i = 0; i < count; ++i) {
        const auto before = host.sessions().at(chat).lastActivityAt;
        awaitVoid(host.prompt(chat, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"Turn " + std::to_string(i)}}}));
        if (!spin([&] {
                const auto& s = host.sessions().at(chat);
                return s.activity == mg_proto::domain::AgentActivity::Idle && s.lastActivityAt != before;
            }, 60000)) {
            std::fprintf(stderr, "turn %d did not end\n", i);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (!onDisplay(argv[0])) return 2;
    agent_check::require_agent("/usr/bin/node", std::string(MG_AGENT_DIR) + "/agent.mjs");
    useDisplayAsIs();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const auto env = app_bench::sandboxedApp(dir);
    mgdesktop::AppModel model(env);
    const pid_t daemon = startApp(model);
    auto* host = model.hosts()->host("local");

    QQmlApplicationEngine engine;
    auto* window = loadMainWindow(engine, model);
    window->show();
    // The first-run screen: no project yet, the card over the waves.
    if (!spin([&] { return findNamed(window->contentItem(), QStringLiteral("no-projects")) != nullptr && window->isExposed(); }, 30000)) {
        std::fprintf(stderr, "the first-run screen did not show\n");
        return 1;
    }
    rest(3000);
    const auto waves = idle(*window);

    window->hide();
    rest(2000);
    const auto hidden = idle(*window);
    window->show();
    spin([&] { return window->isExposed(); }, 10000);

    // A workspace with a chat whose turn has ended, open as the screen's tab.
    saveScriptedAgent(*host, dir.path() + "/script.json",
                      R"({"turns":[[{"thought":"Looking"},{"text":"Done: the **tree** is clean."}]]})");
    const auto project = awaitTask(host->addProject(repository(dir.path(), "alpha", 3, false).toStdString()));
    const auto workspace = workspaceOf(*host, project.id);
    const auto chat = awaitTask(host->createSession(workspace, "scripted", std::nullopt)).id;
    awaitVoid(host->prompt(chat, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"Look around"}}}));
    const bool ended = spin([&] {
        const auto s = host->sessions().find(chat);
        return s != host->sessions().end() && s->second.activity == mg_proto::domain::AgentActivity::Idle && s->second.lastActivityAt > 0;
    }, 30000);
    model.selectWorkspace(QStringLiteral("local"), QString::fromStdString(workspace));
    spin([&] { return screenOf(*window, workspace) != nullptr; }, 20000);
    if (auto* screen = screenOf(*window, workspace)) screen->select(QStringLiteral("session:") + QString::fromStdString(chat));
    const bool shown = spin([&] {
        auto* screen = screenItemOf(*window, workspace);
        return screen && findNamed(screen, QStringLiteral("chat-transcript")) != nullptr;
    }, 20000);
    if (!ended || !shown) {
        std::fprintf(stderr, "the workspace's chat did not %s\n", ended ? "show" : "end its turn");
        return 1;
    }
    rest(3000);
    const auto workspaceIdle = idle(*window);

    // A long chat at rest: more turns than its first page shows, so the earlier ones wait above.
    std::string turns = R"({"turns":[)", paragraph;
    for (int i = 0; i < 12; ++i) paragraph += "The build is green and the notes are written down, line by line. ";
    constexpr int longTurns = 36;
    for (int i = 0; i < longTurns; ++i)
        turns += std::string(i ? "," : "") + R"([{"text":"Reply )" + std::to_string(i) + ": " + paragraph + R"("}])";
    turns += "]}";
    saveScriptedAgent(*host, dir.path() + "/script.json", turns.c_str());
    const auto longChat = awaitTask(host->createSession(workspace, "scripted", std::nullopt)).id;
    for (int i = 0; i < longTurns; ++i) {
        const auto before = host->sessions().at(longChat).lastActivityAt;
        awaitVoid(host->prompt(longChat, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"Turn " + std::to_string(i)}}}));
        if (!spin([&] {
                const auto& s = host->sessions().at(longChat);
                return s.activity == mg_proto::domain::AgentActivity::Idle && s.lastActivityAt != before;
            }, 30000)) {
            std::fprintf(stderr, "turn %d of the long chat did not end\n", i);
            return 1;
        }
    }
    if (auto* screen = screenOf(*window, workspace)) screen->select(QStringLiteral("session:") + QString::fromStdString(longChat));
    const bool longShown = spin([&] {
        auto* screen = screenItemOf(*window, workspace);
        auto* earlier = screen ? findNamed(screen, QStringLiteral("earlier-messages")) : nullptr;
        return earlier && earlier->isVisible();
    }, 20000);
    if (!longShown) {
        std::fprintf(stderr, "the long chat did not show with earlier messages\n");
        return 1;
    }
    rest(3000);
    const auto longChatIdle = idle(*window);

    // Each chat shown, once it showed and settled: the turns of its agent as they are when it is made.
    const auto showChat = [&](const std::string& chat) {
        if (auto* screen = screenOf(*window, workspace)) screen->select(QStringLiteral("session:") + QString::fromStdString(chat));
        const bool ok = spin([&] {
            auto* screen = screenItemOf(*window, workspace);
            auto* earlier = screen ? shownNamed(screen, QStringLiteral("earlier-messages")) : nullptr;
            return earlier != nullptr;
        }, 30000);
        rest(3000);
        return ok;
    };
    // 30 short turns, earlier pages above.
    std::string shortScript = R"({"turns":[)";
    for (int i = 0; i < 30; ++i) shortScript += std::string(i ? "," : "") + R"([{"text":"Part )" + std::to_string(i) + R"( is done."}])";
    shortScript += "]}";
    saveScriptedAgent(*host, dir.path() + "/script.json", shortScript.c_str());
    const auto shortChat = awaitTask(host->createSession(workspace, "scripted", std::nullopt)).id;
    if (!playTurns(*host, shortChat, 30) || !showChat(shortChat)) {
        std::fprintf(stderr, "the chat of short turns did not show with earlier messages\n");
        return 1;
    }
    const auto shortIdle = idle(*window);
    // One turn of 1,500 texts and 1,500 finished tool calls, at its end.
    std::string toolScript = R"({"turns":[[)";
    for (int i = 0; i < 1500; ++i) {
        const auto n = std::to_string(i);
        toolScript += std::string(i ? "," : "") + R"({"text":"Step )" + n + R"( reads well."},{"toolCall":{"toolCallId":"t)" + n +
                      R"(","title":"Read part )" + n + R"(","kind":"read","status":"completed"}})";
    }
    toolScript += "]]}";
    saveScriptedAgent(*host, dir.path() + "/script.json", toolScript.c_str());
    const auto toolChat = awaitTask(host->createSession(workspace, "scripted", std::nullopt)).id;
    if (!playTurns(*host, toolChat, 1) || !showChat(toolChat)) {
        std::fprintf(stderr, "the chat of one long turn did not show with earlier messages\n");
        return 1;
    }
    const auto toolEndIdle = idle(*window);
    // Read back with the wheel, 40 notches a step as a hand turns it, to the turn's middle.
    auto* flick = shownNamed(screenItemOf(*window, workspace), QStringLiteral("chat-transcript"));
    if (!flick) {
        std::fprintf(stderr, "the long turn's transcript did not show\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 40; ++i) {
        const QPointF at = flick->mapToScene(QPointF(flick->width() / 2, flick->height() / 2));
        QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        wheel.setTimestamp(ulong(clock.elapsed()));
        QCoreApplication::sendEvent(window, &wheel);
        rest(40);
    }
    rest(3000);
    const double fromEnd = flick->property("contentHeight").toDouble() - flick->height() - flick->property("contentY").toDouble();
    if (fromEnd < flick->height()) {
        std::fprintf(stderr, "the wheel did not read the long turn back (%.0f px from its end)\n", fromEnd);
        return 1;
    }
    const auto toolMiddleIdle = idle(*window);

    ::kill(daemon, SIGTERM);
    std::printf("app_idle_waves_cpu_cores %.3f cores\n", waves.cores);
    std::printf("app_idle_waves_render_thread_cores %.3f cores\n", waves.render);
    std::printf("app_idle_hidden_cpu_cores %.3f cores\n", hidden.cores);
    std::printf("app_idle_workspace_cpu_cores %.3f cores\n", workspaceIdle.cores);
    std::printf("app_idle_workspace_render_thread_cores %.3f cores\n", workspaceIdle.render);
    std::printf("app_idle_long_chat_cores %.3f cores\n", longChatIdle.cores);
    std::printf("app_idle_long_chat_render_thread_cores %.3f cores\n", longChatIdle.render);
    std::printf("app_idle_long_chat_frames_per_second %.1f frames/s\n", longChatIdle.frames);
    const std::pair<const char*, const Idle*> chats[] = {
        {"short_turns", &shortIdle}, {"tool_turn_end", &toolEndIdle}, {"tool_turn_middle", &toolMiddleIdle}};
    for (const auto& [name, at] : chats) {
        std::printf("app_idle_%s_cores %.3f cores\n", name, at->cores);
        std::printf("app_idle_%s_render_thread_cores %.3f cores\n", name, at->render);
        std::printf("app_idle_%s_frames_per_second %.1f frames/s\n", name, at->frames);
    }
    return 0;
}
