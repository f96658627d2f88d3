// The host model applying a stream of journal items to a host with 200 chats whose journals
// are held, as a busy host sends them.
#include <chrono>
#include <algorithm>
#include <cstdio>

#include <QCoreApplication>

#include "MGKit/Model/HostModel.hpp"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    using namespace mgkit;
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
    return 0;
}
