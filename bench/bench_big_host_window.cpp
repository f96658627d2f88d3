// A big host in the real main window on an X display (software GL where there is no GPU), the
// sidebar, its Chats section and the dashboard bound: a host in a process of its own answers
// sessionsList with about 24 MB (40,000 chats, one in five outside every workspace, the others in
// the 50 workspaces of its one project); the window's
// longest unanswered stretch (a 1 ms timer's longest gap) from adding the host until the list is
// held and the window has settled; then one chat's change at a time with the 40,000 chats held,
// from the event to the end of the work it queues on the GUI thread.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/tests/connection_fake_host.hpp"
#include "app_bench.hpp"
#include "mg_crypto/base64.hpp"
#include "mg_crypto/keys.hpp"
#include "view_bench.hpp"
#include "window_bench.hpp"

Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)
Q_IMPORT_QML_PLUGIN(MossyGecko_DesktopPlugin)

namespace {

using namespace mgkit;
using view_bench::percentile;
using view_bench::spin;
using namespace window_bench;
using Steady = std::chrono::steady_clock;
constexpr int bigChats = 40000;

AgentSession bigChat(int i) {
    AgentSession s;
    s.id = "chat-" + std::to_string(i);
    s.agentId = "claude";
    s.title = "A chat about the part of the project numbered " + std::to_string(i) + std::string(210, '.');
    s.createdAt = i;
    s.lastActivityAt = i;
    if (i % 5) s.workspaceId = "workspace-" + std::to_string(i % 50);
    return s;
}

// The host's side, in the child: every load request answered, sessionsList with the large list.
// It writes its port, id and key to the pipe once it listens.
[[noreturn]] void serveBigHost(int argc, char** argv, int portPipe) {
    QCoreApplication app(argc, argv);
    std::string sessions = "[";
    for (int i = 0; i < bigChats; ++i) {
        if (i) sessions += ",";
        sessions += encodeRecordText(bigChat(i));
    }
    sessions += "]";
    std::fprintf(stderr, "the sessionsList reply: %.1f MB\n", double(sessions.size()) / 1e6);
    Project project;
    project.id = "project-0";
    project.name = "big";
    project.repoPath = "/src/big";
    project.isGit = true;
    const std::string projects = "[" + encodeRecordText(project) + "]";
    std::string workspaces = "[";
    for (int i = 0; i < 50; ++i) {
        Workspace w;
        w.id = "workspace-" + std::to_string(i);
        w.projectId = project.id;
        w.branch = "branch-" + std::to_string(i);
        w.worktreePath = "/work/trees/" + w.id;
        if (i) workspaces += ",";
        workspaces += encodeRecordText(w);
    }
    workspaces += "]";
    const std::string preferences = encodeRecordText(UserPreferences{{}, 86400, 0});
    const std::string accounts = encodeRecordText(ClaudeAccounts{});
    testing::FakeHost host;
    host.onRequest = [&](testing::FakeHost::Peer& p, const testing::FakeHost::Request& r) {
        const auto& m = r.method;
        if (m == "sessionsList") return p.reply(r.id, sessions);
        if (m == "projectsList") return p.reply(r.id, projects);
        if (m == "workspacesList") return p.reply(r.id, workspaces);
        if (m == "preferencesGet") return p.reply(r.id, preferences);
        if (m == "claudeAccountsList") return p.reply(r.id, accounts);
        const bool list = m.size() > 4 && m.compare(m.size() - 4, 4, "List") == 0;
        p.reply(r.id, list ? "[]" : "null");
    };
    const auto publicKey = host.key().public_key();
    const std::string line = std::to_string(host.url().port()) + " " + mg_crypto::host_id_for(publicKey) + " " +
                             mg_crypto::base64_encode(publicKey) + "\n";
    (void)!::write(portPipe, line.data(), line.size());
    ::close(portPipe);
    app.exec();
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (!onDisplay(argv[0])) return 2;
    // The host first, before this process has threads to lose in the fork.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return 1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        serveBigHost(argc, argv, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    std::string line;
    for (char c; ::read(pipeEnds[0], &c, 1) == 1 && c != '\n';) line += c;
    ::close(pipeEnds[0]);
    int port = 0;
    char hostId[17] = {}, hostKey[64] = {};
    if (std::sscanf(line.c_str(), "%d %16s %63s", &port, hostId, hostKey) != 3) return 1;

    useDisplayAsIs();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const auto env = app_bench::sandboxedApp(dir);
    mgdesktop::AppModel model(env);
    const pid_t daemon = startApp(model);
    model.showChats();

    QQmlApplicationEngine engine;
    auto* window = loadMainWindow(engine, model);
    window->show();
    if (!spin([&] { return window->isExposed(); }, 30000)) {
        std::fprintf(stderr, "the window did not show\n");
        return 1;
    }
    rest(2000);

    // From adding the host until its list is held and the window has settled, the GUI thread's
    // longest stretch without answering a 1 ms timer.
    auto last = Steady::now();
    double longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Steady::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    tick.start();
    last = Steady::now();
    const auto t0 = Steady::now();
    auto* host = model.hosts()->directory().add(HostRecord{hostId, "Big", std::string(hostKey),
                                                           {QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port))},
                                                           std::nullopt, std::nullopt, false});
    const bool loaded = spin([&] { return host->isConnected() && host->sessions().size() == std::size_t(bigChats); }, 120000);
    const double loadedMs = std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
    rest(3000);
    tick.stop();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(Steady::now() - last).count());
    if (!loaded) {
        std::fprintf(stderr, "the large list did not load\n");
        return 1;
    }

    // One free chat's change at a time: its unread mark or its activity flips. Timed from the
    // event to the end of the work it posts on the GUI thread; the window draws in between.
    namespace ev = mg_proto::messages::events;
    std::vector<double> times;
    for (int n = 0; n < 300; ++n) {
        auto c = host->sessions().at("chat-" + std::to_string((n * 37 % 8000) * 5));
        if (n % 2) c.unread = !c.unread;
        else c.activity = c.activity == AgentActivity::Idle ? AgentActivity::Working : AgentActivity::Idle;
        const HostEvent e{"sessionChanged", mg_proto::messages::Event{ev::SessionChanged{c}}, std::nullopt};
        const auto e0 = Steady::now();
        host->apply(e);
        QCoreApplication::sendPostedEvents();
        times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - e0).count());
        spin([] { return false; }, 20);
    }

    ::kill(daemon, SIGTERM);
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    std::printf("hostile_sessions_list_24mb_window_loaded_ms %.0f ms\n", loadedMs);
    std::printf("hostile_sessions_list_24mb_window_longest_unanswered_ms %.0f ms\n", longest);
    std::printf("sessions_40k_event_ms %.3f ms\n", percentile(times, 0.99));
    std::printf("sessions_40k_event_median_ms %.3f ms\n", percentile(times, 0.5));
    return 0;
}
