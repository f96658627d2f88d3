// Resident size of the real mgd: idle, then with 100 idle sealed connections (each has answered
// one hostInfo, so that everything a connection holds has been made), and the cost of one. Then,
// on a daemon of its own, with 10 chats whose scripted agents run and are idle after one short
// prompt each, and the cost of one chat (the agent processes' own size apart).
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <boost/asio/detached.hpp>

#include "agent_bench.hpp"
#include "host_bench.hpp"
#include "mg_proto/messages/request.hpp"

namespace {

using namespace host_bench;
namespace asio = boost::asio;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

constexpr std::size_t connections = 100;
constexpr std::size_t chats = 10;

// The processes started by `pid` (its threads' children), and theirs: the agents and their tools.
std::vector<pid_t> descendants(pid_t pid) {
    std::vector<pid_t> out;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream in(task.path() / "children");
        for (pid_t child; in >> child;) {
            out.push_back(child);
            for (pid_t grandchild : descendants(child)) out.push_back(grandchild);
        }
    }
    return out;
}

// Ended turns per chat, from the journalAppended events.
struct Turns {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::size_t> ended;

    void wait_all(const std::set<std::string>& ids) {
        std::unique_lock lock(mutex);
        auto done = [&] {
            for (const auto& id : ids)
                if (ended[id] == 0) return false;
            return true;
        };
        if (!changed.wait_for(lock, std::chrono::seconds(300), done))
            throw std::runtime_error("not every chat's turn ended");
    }
};

asio::awaitable<void> count_turns(mg_client::channels::Subscription<mg_client::Event> events, std::shared_ptr<Turns> turns) {
    using Status = mg_client::channels::Received<mg_client::Event>::Status;
    for (;;) {
        auto r = co_await events.receive();
        if (r.status == Status::Closed) co_return;
        if (r.status != Status::Item) continue;
        if (auto* j = r.item->get<mg_proto::messages::events::JournalAppended>())
            if (std::holds_alternative<mg_proto::domain::journal::TurnEnded>(j->item.body)) {
                std::lock_guard lock(turns->mutex);
                ++turns->ended[j->item.sessionId];
                turns->changed.notify_all();
            }
    }
}

void chats_memory() {
    namespace ab = agent_bench;
    Daemon daemon("memory-chats");
    asio::thread_pool pool(2);
    const fs::path script = fs::temp_directory_path() / ("mgd-bench-memory-agent-" + std::to_string(::getpid()) + ".json");
    ab::write_script(script, ab::json::Array{ab::json::Value(ab::text_turn(3))});

    auto client = connect(pool, daemon.url(), 1, daemon.token())[0];
    ab::register_agent(pool, client, script);
    auto turns = std::make_shared<Turns>();
    asio::co_spawn(pool, count_turns(client->events(pool.get_executor()), turns), asio::detached);
    const long idle = settled_kib(daemon.pid());
    const auto before = descendants(daemon.pid());
    const std::set<pid_t> present(before.begin(), before.end());

    std::set<std::string> ids;
    for (std::size_t i = 0; i < chats; ++i) ids.insert(ab::create_chat(pool, client));
    for (const auto& id : ids) ab::prompt(pool, client, id, "hello");
    turns->wait_all(ids);
    const long busy = settled_kib(daemon.pid());
    long agents_kib = 0;
    std::size_t agents = 0;
    for (pid_t p : descendants(daemon.pid())) {
        if (present.count(p)) continue;
        try {
            agents_kib += resident_kib(p);
            ++agents;
        } catch (const std::exception&) {
            // Gone in between.
        }
    }

    std::printf("memory_idle_kib %ld KiB\n", idle);
    std::printf("memory_10_chats_kib %ld KiB\n", busy);
    std::printf("memory_per_chat_kib %.1f KiB\n", static_cast<double>(busy - idle) / chats);
    std::printf("memory_10_chats_processes %zu processes\n", agents);
    std::printf("memory_10_chats_agents_kib %ld KiB\n", agents_kib);
    client.reset();
    std::error_code ec;
    fs::remove(script, ec);
}

} // namespace

int main() {
    // Before any daemon is measured: a benchmark that cannot run its chats stops at once.
    agent_check::require_agent(agent_bench::node(), agent_bench::agent_script());
    Daemon daemon("memory");
    asio::thread_pool pool(2);

    // One connection comes and goes first, so that what the first client ever costs (the
    // handshake's and the JSON writer's first allocations) is not charged to the hundred.
    {
        auto first = connect(pool, daemon.url(), 1, daemon.token());
        wait(asio::co_spawn(pool, first[0]->request_value(Request::make<K::HostInfo>()), asio::use_future));
    }
    const long idle = settled_kib(daemon.pid());

    auto clients = connect(pool, daemon.url(), connections, daemon.token());
    for (auto& c : clients) wait(asio::co_spawn(pool, c->request_value(Request::make<K::HostInfo>()), asio::use_future));
    const long busy = settled_kib(daemon.pid());

    std::printf("memory_idle %ld KiB\n", idle);
    std::printf("memory_100_connections %ld KiB\n", busy);
    std::printf("memory_per_connection %.1f KiB\n", static_cast<double>(busy - idle) / connections);
    clients.clear();
    chats_memory();
    return 0;
}
