// The host model applying a stream of journal items to a host with 200 chats whose journals
// are held, as a busy host sends them; taking in a sessionsList reply of about 24 MB (40,000
// chats) from a host in a process of its own: the window's longest unanswered stretch meanwhile,
// and what the app grows by while it takes the reply in; and one chat's change on a host holding
// 40,000 chats, with the sidebar's queries over the free chats that follow it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include "MGKit/Crypto/Keychain.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/tests/connection_fake_host.hpp"

namespace {

using namespace mgkit;

// `field` includes its colon and must match from the start of a line. std::stod skips the padding
// and stops at the unit, so "VmRSS:   20480 kB" gives 20. A field that is not found gives 0.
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
        // The 380 dots pad each title; over 40,000 chats they alone make about 15 MB of the reply.
        s.title = "A chat about the part of the project numbered " + std::to_string(i) + std::string(380, '.');
        s.workspaceId = "workspace-" + std::to_string(i % 50);
        if (i) sessions += ",";
        sessions += encodeRecordText(s);
    }
    sessions += "]";
    const std::string preferences = encodeRecordText(UserPreferences{{}, 86400, 0});
    const std::string accounts = encodeRecordText(ClaudeAccounts{});
    mgkit::testing::FakeHost host;
    // The exact names must be tested first: sessionsList and claudeAccountsList also end in "List"
    // and would otherwise get an empty array. The length test keeps size() - 4 from wrapping on a
    // short name. The replies are captured by reference, which holds because this function never
    // returns.
    host.onRequest = [&](mgkit::testing::FakeHost::Peer& p, const mgkit::testing::FakeHost::Request& r) {
        const auto& m = r.method;
        if (m == "sessionsList") return p.reply(r.id, sessions);
        if (m == "preferencesGet") return p.reply(r.id, preferences);
        if (m == "claudeAccountsList") return p.reply(r.id, accounts);
        const bool list = m.size() > 4 && m.compare(m.size() - 4, 4, "List") == 0;
        p.reply(r.id, list ? "[]" : "null");
    };
    // Sent only once the replies are encoded and the fake host exists, so the parent, blocked on
    // its read, does not count that work in any figure.
    const auto port = host.url().port();
    (void)!::write(portPipe, &port, sizeof port);
    ::close(portPipe);
    app.exec();
    // Ends the child without running static destructors, and keeps the promise of [[noreturn]]
    // should the event loop ever end.
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return 1;
    // The fork comes before any QCoreApplication exists, so each process builds its own
    // afterwards.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        serveLargeSessionList(argc, argv, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    int port = 0;
    // Blocks until the child has written its port. The parent has already closed its own write
    // end, so a child that dies early makes the read return 0, and the run ends here instead of
    // hanging.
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

    // Parsed once and shared by every item below, so JSON parsing is no part of the rate.
    const auto update = mg_proto::json::parse(
        R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"a line of the agent's answer"}})");
    std::vector<HostEvent> stream;
    stream.reserve(events);
    for (int n = 0; n < events; ++n) {
        JournalItem item;
        item.sessionId = "chat-" + std::to_string(n % chats);
        // The chats take turns and each one's seq rises by one from 1: n = 0 to 199 give seq 1, n
        // = 200 is chat-0 with seq 2, and the last, n = 99,999, is chat-199 with seq 500.
        item.seq = n / chats + 1;
        item.at = n;
        item.body = mg_proto::domain::journal::Update{update};
        stream.push_back(HostEvent{"journalAppended", mg_proto::messages::Event{ev::JournalAppended{item}}, std::nullopt});
    }
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        // Each round needs a new model, since the same stream would otherwise bring seq numbers
        // the journals already hold. Building and restoring it stay outside the clock, and the
        // fastest of the three rounds is kept.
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
        // Gives events left over from the earlier part a chance to run before the memory baseline
        // is read.
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        const double before = statusMib("VmRSS:");
        // On Linux, writing 5 here resets VmHWM to the current resident size. The temporary stream
        // is destroyed at the end of the statement, which flushes the write before the load
        // begins.
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak counts from here
        using Steady = std::chrono::steady_clock;
        auto last = Steady::now();
        double longest = 0;
        QTimer tick;
        tick.setInterval(2);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Steady::now();
            // The gap includes the timer's own 2 ms interval, so even an idle loop does not read
            // as zero.
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        tick.start();
        // Taken again just before the start, so the setup above does not count as an unanswered
        // stretch.
        last = Steady::now();
        hostile.start();
        const auto limit = Steady::now() + std::chrono::seconds(120);
        while (!(hostile.isConnected() && hostile.sessions().size() == 40000) && Steady::now() < limit)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const auto now = Steady::now();
        // The loop may end before another tick fires; this counts the stretch since the last one,
        // which may hold the work of taking in the list.
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        // Peak minus baseline, so memory used only while the reply is decoded counts even if it is
        // freed by now.
        const double growth = statusMib("VmHWM:") - before;
        // A load that misses the 120 s limit still prints both figures; only this line on stderr
        // tells them apart from a full load.
        if (hostile.sessions().size() != 40000) std::fprintf(stderr, "the large list did not load\n");
        std::printf("hostile_sessions_list_24mb_longest_unanswered_ms %.0f ms\n", longest);
        std::printf("hostile_sessions_list_24mb_rss_growth_mib %.0f MiB\n", growth);
        hostile.stop();
    }
    {
        // 40,000 chats, one in five outside every workspace; each change flips a free chat's
        // unread mark or its activity, and the sidebar then asks for the free chats' badge and
        // states, as its sections do on every change of the table.
        QTemporaryDir dir;
        // The keychain is pointed at the temporary folder before the directory is made, and the
        // preferences file lies there too.
        Keychain::setSystemStoreEnabled(false);
        Keychain::setFallbackFolder(dir.filePath("keychain"));
        HostDirectory directory("bench", DirectoryPreferences(dir.filePath("prefs.ini"), "mg.bench."));
        bool started = false;
        // The lambda captures nothing on purpose: it is a temporary, gone after this statement,
        // while its coroutine may still be suspended. Parameters live in the coroutine's frame,
        // and what they refer to outlives the wait below.
        [](HostDirectory& d, bool& done) -> QCoro::Task<void> {
            co_await d.start();
            done = true;
        }(directory, started);
        while (!started) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        auto* host = directory.add(HostRecord{"big", "Big", std::nullopt, {QUrl("ws://127.0.0.1:9")}, std::nullopt, std::nullopt, false});
        // Stopped before the snapshot goes in, so the timed changes act on the restored table and
        // not on a live connection.
        host->stop();
        HostSnapshot big;
        for (int i = 0; i < 40000; ++i) {
            AgentSession c;
            c.id = "chat-" + std::to_string(i);
            c.agentId = "claude";
            c.title = "A chat about the part of the project numbered " + std::to_string(i);
            c.createdAt = i;
            // Every index divisible by 5 stays without a workspace, which makes 8,000 free chats.
            if (i % 5) c.workspaceId = "workspace-" + std::to_string(i % 50);
            big.sessions.push_back(c);
        }
        host->restore(big, ConnectionState::connected());
        std::vector<double> times;
        int shown = 0;
        for (int n = 0; n < 1000; ++n) {
            // The result is a multiple of 5, so it names a free chat: n = 1 gives chat-185 and n =
            // 217 gives chat-145. As 37 shares no factor with 8,000, the 1,000 steps touch 1,000
            // different chats. `c` is a copy, so the model learns of the change only through the
            // event.
            auto c = host->sessions().at("chat-" + std::to_string((n * 37 % 8000) * 5));
            if (n % 2) c.unread = !c.unread;
            else c.activity = c.activity == AgentActivity::Idle ? AgentActivity::Working : AgentActivity::Idle;
            const HostEvent e{"sessionChanged", mg_proto::messages::Event{ev::SessionChanged{c}}, std::nullopt};
            const auto t0 = std::chrono::steady_clock::now();
            host->apply(e);
            shown += directory.chatsBadge().text() ? 1 : 0;
            shown += int(directory.chatsStates().icons().size());
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(times.begin(), times.end());
        // With 1,000 samples this is index 990, the tenth largest; the median below is index 500,
        // the upper of the two middle ones.
        std::printf("sessions_40k_event_ms %.3f ms\n", times[times.size() * 99 / 100]);
        std::printf("sessions_40k_event_median_ms %.3f ms\n", times[times.size() / 2]);
        // `shown` only adds up counts, so nothing is printed; the test gives the results of the
        // timed queries a use.
        if (shown < 0) std::printf("\n");
    }
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    return 0;
}
