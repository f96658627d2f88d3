// The host model applying a stream of journal items to a host with 200 chats whose journals
// are held, as a busy host sends them; and taking in a sessionsList reply of about 24 MB (40,000
// chats) from a host in a process of its own: the window's longest unanswered stretch meanwhile,
// and what the app grows by while it takes the reply in.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QTimer>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/tests/connection_fake_host.hpp"

namespace {

using namespace mgkit;

double statusMib(const char* field) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size())) / 1024.0;
    return 0;
}

// The host's side, in the child: every load request answered, sessionsList with the large list.
[[noreturn]] void serveLargeSessionList(int argc, char** argv, int portPipe) {
    QCoreApplication app(argc, argv);
    std::string sessions = "[";
    for (int i = 0; i < 40000; ++i) {
        AgentSession s;
        s.id = "chat-" + std::to_string(i);
        s.agentId = "claude";
        s.title = "A chat about the part of the project numbered " + std::to_string(i) + std::string(380, '.');
        s.workspaceId = "workspace-" + std::to_string(i % 50);
        if (i) sessions += ",";
        sessions += encodeRecordText(s);
    }
    sessions += "]";
    const std::string preferences = encodeRecordText(UserPreferences{{}, 86400, 0});
    const std::string accounts = encodeRecordText(ClaudeAccounts{});
    mgkit::testing::FakeHost host;
    host.onRequest = [&](mgkit::testing::FakeHost::Peer& p, const mgkit::testing::FakeHost::Request& r) {
        const auto& m = r.method;
        if (m == "sessionsList") return p.reply(r.id, sessions);
        if (m == "preferencesGet") return p.reply(r.id, preferences);
        if (m == "claudeAccountsList") return p.reply(r.id, accounts);
        const bool list = m.size() > 4 && m.compare(m.size() - 4, 4, "List") == 0;
        p.reply(r.id, list ? "[]" : "null");
    };
    const auto port = host.url().port();
    (void)!::write(portPipe, &port, sizeof port);
    ::close(portPipe);
    app.exec();
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return 1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        serveLargeSessionList(argc, argv, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    int port = 0;
    if (::read(pipeEnds[0], &port, sizeof port) != sizeof port) return 1;
    ::close(pipeEnds[0]);

    QCoreApplication app(argc, argv);
    namespace ev = mg_proto::messages::events;
    constexpr int chats = 200, events = 100000;

    HostModel m(HostRecord{"local", "Bench", std::nullopt, {}, std::nullopt, std::nullopt, true},
                mg_crypto::KeyPair::generate(), "bench");
    HostSnapshot s;
    for (int i = 0; i < chats; ++i) {
        AgentSession c;
        c.id = "chat-" + std::to_string(i);
        c.agentId = "claude";
        s.sessions.push_back(c);
        s.journals[c.id] = {};
    }
    m.restore(s, ConnectionState::connected());

    const auto update = mg_proto::json::parse(
        R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"a line of the agent's answer"}})");
    std::vector<HostEvent> stream;
    stream.reserve(events);
    for (int n = 0; n < events; ++n) {
        JournalItem item;
        item.sessionId = "chat-" + std::to_string(n % chats);
        item.seq = n / chats + 1;
        item.at = n;
        item.body = mg_proto::domain::journal::Update{update};
        stream.push_back(HostEvent{"journalAppended", mg_proto::messages::Event{ev::JournalAppended{item}}, std::nullopt});
    }
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        HostModel fresh(m.record(), mg_crypto::KeyPair::generate(), "bench");
        fresh.restore(s, ConnectionState::connected());
        auto t0 = std::chrono::steady_clock::now();
        for (const auto& e : stream) fresh.apply(e);
        auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = std::max(best, events / secs);
    }
    std::printf("host_model_journal_appended %.0f events/s\n", best);

    {
        HostModel hostile(HostRecord{"local", "Hostile", std::nullopt,
                                     {QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port))}, std::nullopt, std::nullopt,
                                     true},
                          mg_crypto::KeyPair::generate(), "bench");
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        const double before = statusMib("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak counts from here
        using Steady = std::chrono::steady_clock;
        auto last = Steady::now();
        double longest = 0;
        QTimer tick;
        tick.setInterval(2);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Steady::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        tick.start();
        last = Steady::now();
        hostile.start();
        const auto limit = Steady::now() + std::chrono::seconds(120);
        while (!(hostile.isConnected() && hostile.sessions().size() == 40000) && Steady::now() < limit)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const auto now = Steady::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        const double growth = statusMib("VmHWM:") - before;
        if (hostile.sessions().size() != 40000) std::fprintf(stderr, "the large list did not load\n");
        std::printf("hostile_sessions_list_24mb_longest_unanswered_ms %.0f ms\n", longest);
        std::printf("hostile_sessions_list_24mb_rss_growth_mib %.0f MiB\n", growth);
        hostile.stop();
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    return 0;
}
