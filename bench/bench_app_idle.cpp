// What the app costs at rest, in the real main window on an X display (software GL where there
// is no GPU, the scene graph's default threaded loop), against the real daemon: the processor
// time of this process's threads over 20 s on the first-run screen with its flowing waves (all
// threads, and the scene graph's render thread alone), with the window hidden, and on a
// workspace screen with a finished chat open; then chats as a person comes back to them, made
// first and opened in a fresh app over the same data folder and daemon: a long chat whose earlier
// turns wait above, short turns, pictures, and one long turn of texts and finished tool calls at
// its end and read back to its middle; each once the caret has rested, with its render thread's
// share, the frames it swapped a second while nothing changed, and the ticks of each thread.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <atomic>
#include <memory>

#include <QBuffer>
#include <QColor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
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
#include "MGUI/Controls/CaretRest.hpp"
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

// This process's ticks (its ended threads too), those of its render threads, and each thread
// name's.
struct Sample {
    long long all = 0;
    long long render = 0;
    std::map<std::string, long long> named;
};
Sample sample() {
    Sample s{readTicks("/proc/self/stat").ticks, 0, {}};
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const auto t = readTicks(task.path() / "stat");
        if (t.name == "QSGRenderThread") s.render += t.ticks;
        s.named[t.name] += t.ticks;
    }
    return s;
}

// The threads that took processor time between two samples, the busiest first.
std::string busiest(const Sample& before, const Sample& after) {
    std::vector<std::pair<long long, std::string>> took;
    for (const auto& [name, ticks] : after.named) {
        const auto was = before.named.find(name);
        const long long spent = ticks - (was == before.named.end() ? 0 : was->second);
        if (spent > 0) took.emplace_back(spent, name);
    }
    std::sort(took.rbegin(), took.rend());
    std::string out;
    for (const auto& [ticks, name] : took) out += (out.empty() ? "" : ", ") + name + " " + std::to_string(ticks);
    return out;
}

// While the event loop runs idle for the measured time: the cores of all threads and of the
// render thread, and the frames the window swapped a second (counted on the render thread).
struct Idle {
    double cores = 0, render = 0, frames = 0;
    std::string threads;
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
    return {double(after.all - before.all) / hz / seconds, double(after.render - before.render) / hz / seconds, double(*swapped) / seconds,
            busiest(before, after)};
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
    auto model = std::make_unique<mgdesktop::AppModel>(env);
    const pid_t daemon = startApp(*model);
    auto* host = model->hosts()->host("local");

    auto engine = std::make_unique<QQmlApplicationEngine>();
    auto* window = loadMainWindow(*engine, *model);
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
    model->selectWorkspace(QStringLiteral("local"), QString::fromStdString(workspace));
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

    // The chats a person comes back to, made here; each agent starts on the script as it is when
    // its chat is made.
    const auto makeChat = [&](const std::string& script, int turns) {
        saveScriptedAgent(*host, dir.path() + "/script.json", script.c_str());
        const auto id = awaitTask(host->createSession(workspace, "scripted", std::nullopt)).id;
        if (!playTurns(*host, id, turns)) std::exit(1);
        return id;
    };
    // More turns of long replies than the first page shows, so the earlier ones wait above.
    std::string longScript = R"({"turns":[)", paragraph;
    for (int i = 0; i < 12; ++i) paragraph += "The build is green and the notes are written down, line by line. ";
    constexpr int longTurns = 36;
    for (int i = 0; i < longTurns; ++i)
        longScript += std::string(i ? "," : "") + R"([{"text":"Reply )" + std::to_string(i) + ": " + paragraph + R"("}])";
    const auto longChat = makeChat(longScript + "]}", longTurns);
    // 30 short turns, earlier pages above.
    std::string shortScript = R"({"turns":[)";
    for (int i = 0; i < 30; ++i) shortScript += std::string(i ? "," : "") + R"([{"text":"Part )" + std::to_string(i) + R"( is done."}])";
    const auto shortChat = makeChat(shortScript + "]}", 30);
    // One turn of 1,500 texts and 1,500 finished tool calls.
    std::string toolScript = R"({"turns":[[)";
    for (int i = 0; i < 1500; ++i) {
        const auto n = std::to_string(i);
        toolScript += std::string(i ? "," : "") + R"({"text":"Step )" + n + R"( reads well."},{"toolCall":{"toolCallId":"t)" + n +
                      R"(","title":"Read part )" + n + R"(","kind":"read","status":"completed"}})";
    }
    const auto toolChat = makeChat(toolScript + "]]}", 1);
    // Turns of pictures the agent sends, each under a line of text.
    std::string pictureScript = R"({"turns":[)";
    constexpr int pictureTurns = 8;
    for (int t = 0; t < pictureTurns; ++t) {
        pictureScript += std::string(t ? "," : "") + "[";
        for (int i = 0; i < 3; ++i) {
            QImage image(600, 400, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((t * 3 + i) * 14, 160, 200));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            pictureScript += std::string(i ? "," : "") + R"({"text":"Picture )" + std::to_string(t * 3 + i) +
                             R"(\n\n"},{"update":{"sessionUpdate":"agent_message_chunk","content":{"type":"image","mimeType":"image/png","data":")" +
                             png.toBase64().toStdString() + R"("}}})";
        }
        pictureScript += "]";
    }
    const auto pictureChat = makeChat(pictureScript + "]}", pictureTurns);

    // As a person comes back to them: a fresh app over the same data folder and daemon.
    window->close();
    engine.reset();
    model.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    model = std::make_unique<mgdesktop::AppModel>(env);
    startApp(*model);
    engine = std::make_unique<QQmlApplicationEngine>();
    window = loadMainWindow(*engine, *model);
    window->show();
    model->selectWorkspace(QStringLiteral("local"), QString::fromStdString(workspace));
    if (!spin([&] { return window->isExposed() && screenOf(*window, workspace) != nullptr; }, 30000)) {
        std::fprintf(stderr, "the fresh app did not show the workspace\n");
        return 1;
    }
    // Once what was shown last settled and the caret rested, as a window a person left alone.
    const auto settle = [&] {
        rest(3000);
        if (!spin([&] { return model->caretRest()->resting(); }, 60000)) {
            std::fprintf(stderr, "the caret did not rest\n");
            std::exit(1);
        }
        rest(1000);
    };
    // Each chat shown, once it shows the item of that name (its earlier messages waiting above, a
    // picture drawn), then settled.
    const auto showChat = [&](const std::string& id, const char* showing, const char* what) {
        if (auto* screen = screenOf(*window, workspace)) screen->select(QStringLiteral("session:") + QString::fromStdString(id));
        const bool ok = spin([&] {
            auto* screen = screenItemOf(*window, workspace);
            return screen && shownNamed(screen, QString::fromLatin1(showing)) != nullptr;
        }, 30000);
        if (!ok) {
            std::fprintf(stderr, "%s did not show its %s\n", what, showing);
            std::exit(1);
        }
        settle();
    };
    showChat(longChat, "earlier-messages", "the long chat");
    const auto longChatIdle = idle(*window);
    showChat(shortChat, "earlier-messages", "the chat of short turns");
    const auto shortIdle = idle(*window);
    showChat(pictureChat, "attachment-image", "the chat of pictures");
    const auto pictureIdle = idle(*window);
    showChat(toolChat, "earlier-messages", "the chat of one long turn");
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
    settle();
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
    const std::pair<const char*, const Idle*> chats[] = {{"long_chat", &longChatIdle},
                                                         {"short_turns", &shortIdle},
                                                         {"pictures", &pictureIdle},
                                                         {"tool_turn_end", &toolEndIdle},
                                                         {"tool_turn_middle", &toolMiddleIdle}};
    for (const auto& [name, at] : chats) {
        std::printf("app_idle_%s_cores %.3f cores\n", name, at->cores);
        std::printf("app_idle_%s_render_thread_cores %.3f cores\n", name, at->render);
        std::printf("app_idle_%s_frames_per_second %.1f frames/s\n", name, at->frames);
        std::fprintf(stderr, "%s: ticks by thread: %s\n", name, at->threads.c_str());
    }
    return 0;
}
