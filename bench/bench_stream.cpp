// A burst of 20,000 agent_message_chunk updates from the scripted ACP agent in one turn: the rate
// at which a client connected to the real mgd receives them as journalAppended events, beside the
// rate at which the same agent writes them into a pipe drained by `cat`, and the ratio of the two.
// Both runs play a short first turn, so that starting the agent is not counted.
// Then the latency of a steady stream: 10 chats, each agent writing 200 chunks a second stamped
// with the moment of writing, and how long each takes to reach the client as an event.
// `--busy N` takes every figure again beside N spinning threads.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <boost/asio/detached.hpp>

#include "agent_bench.hpp"

extern char** environ;

namespace {

using namespace host_bench;
using namespace agent_bench;
namespace asio = boost::asio;
namespace evs = mg_proto::messages::events;

constexpr std::size_t chunks = 20000;
constexpr std::size_t steady_chats = 10;
constexpr std::size_t steady_chunks = 1000; // each, 5 s at 200 a second
constexpr int steady_every_ms = 5;
constexpr int burst_runs = 5; // each side

// ---- through the daemon ----

// The chat's journalAppended events: message chunks (and when the latest came) and ended turns.
struct Tally {
    std::mutex mutex;
    std::condition_variable changed;
    std::string chat;
    std::size_t messages = 0;
    std::size_t turns = 0;
    std::uint64_t lost = 0;
    Clock::time_point last_message{};

    void add(const mg_proto::domain::JournalItem& item) {
        std::lock_guard lock(mutex);
        if (item.sessionId != chat) return;
        if (update_kind(item) == "agent_message_chunk") {
            ++messages;
            last_message = Clock::now();
        }
        if (std::holds_alternative<mg_proto::domain::journal::TurnEnded>(item.body)) ++turns;
        changed.notify_all();
    }
    // Waits for `done`; the moment of the latest message chunk.
    template <class Done>
    Clock::time_point wait_for(Done done, const char* what) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(300), [&] { return done(); }))
            throw std::runtime_error(std::string("never happened: ") + what + " (" + std::to_string(messages) +
                                     " chunks, " + std::to_string(lost) + " lost)");
        return last_message;
    }
};

asio::awaitable<void> listen(mg_client::channels::Subscription<mg_client::Event> events, std::shared_ptr<Tally> tally) {
    using Status = mg_client::channels::Received<mg_client::Event>::Status;
    for (;;) {
        auto r = co_await events.receive();
        if (r.status == Status::Closed) co_return;
        if (r.status == Status::Lagged) {
            std::lock_guard lock(tally->mutex);
            tally->lost += r.skipped;
            tally->changed.notify_all();
            continue;
        }
        if (auto* j = r.item->get<evs::JournalAppended>()) tally->add(j->item);
    }
}

// Seconds from the burst's prompt until the client has every chunk of it.
double through_daemon(const fs::path& script, std::uint64_t& lost) {
    Daemon daemon("stream");
    asio::thread_pool pool(2);
    auto client = connect(pool, daemon.url(), 1, daemon.token())[0];
    register_agent(pool, client, script);

    auto tally = std::make_shared<Tally>();
    tally->chat = create_chat(pool, client);
    asio::co_spawn(pool, listen(client->events(pool.get_executor()), tally), asio::detached);

    prompt(pool, client, tally->chat, "warm up");
    tally->wait_for([&] { return tally->turns >= 1; }, "the first turn's end");
    const std::size_t before = tally->messages;

    const auto start = Clock::now();
    prompt(pool, client, tally->chat, "burst");
    const auto end = tally->wait_for([&] { return tally->messages + tally->lost >= before + chunks; }, "every chunk");
    lost = tally->lost;
    // The turn's end too, so that the daemon goes down with nothing left in flight.
    tally->wait_for([&] { return tally->turns >= 2; }, "the burst's end");
    client.reset();
    return std::chrono::duration<double>(end - start).count();
}

// ---- raw: agent | cat ----

class Pipe {
public:
    Pipe() {
        if (::pipe2(fds_.data(), O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int read_end() const { return fds_[0]; }
    int write_end() const { return fds_[1]; }
    void close_read() { close(fds_[0]); }
    void close_write() { close(fds_[1]); }

private:
    static void close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    std::array<int, 2> fds_{-1, -1};
};

// Starts `argv` with standard input and output on the given ends; its pid.
pid_t start(const std::vector<std::string>& argv, int in, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("starting " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

// The ACP client side of the raw run: writes requests, reads cat's output line by line.
class RawAgent {
public:
    explicit RawAgent(const fs::path& script) {
        agent_ = start({node(), agent_script().string(), script.string()}, to_agent_.read_end(), to_cat_.write_end());
        cat_ = start({"/bin/cat"}, to_cat_.read_end(), from_cat_.write_end());
        to_agent_.close_read();
        to_cat_.close_read();
        to_cat_.close_write();
        from_cat_.close_write();
    }
    ~RawAgent() {
        // End of input ends the agent's connection and with it the agent; cat follows.
        to_agent_.close_write();
        reap(agent_);
        reap(cat_);
    }
    RawAgent(const RawAgent&) = delete;
    RawAgent& operator=(const RawAgent&) = delete;

    void send(const std::string& line) {
        const std::string text = line + "\n";
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(to_agent_.write_end(), text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error(std::string("writing to the agent: ") + std::strerror(errno));
            done += static_cast<std::size_t>(n);
        }
    }

    // Reads until the answer to request `id`; counts the message chunks on the way.
    std::size_t until_answer(int id) {
        const std::string marker = "\"id\":" + std::to_string(id) + ",";
        const std::string marker_end = "\"id\":" + std::to_string(id) + "}";
        std::size_t seen = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(300);
        for (;;) {
            for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
                const std::string_view line(pending_.data(), end);
                const bool is_chunk = line.find("\"agent_message_chunk\"") != std::string_view::npos;
                const bool answer = !is_chunk && line.find("\"method\"") == std::string_view::npos &&
                                    (line.find(marker) != std::string_view::npos ||
                                     line.find(marker_end) != std::string_view::npos);
                seen += is_chunk;
                pending_.erase(0, end + 1);
                if (answer) return seen;
            }
            if (Clock::now() > deadline) throw std::runtime_error("the agent did not answer request " + std::to_string(id));
            pollfd p{from_cat_.read_end(), POLLIN, 0};
            if (::poll(&p, 1, 1000) < 0 && errno != EINTR)
                throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
            if (!(p.revents & (POLLIN | POLLHUP))) continue;
            char buffer[65536];
            const ssize_t n = ::read(from_cat_.read_end(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::runtime_error("the agent ended before answering request " + std::to_string(id));
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    static void reap(pid_t pid) {
        for (int i = 0; i < 300; ++i) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) != 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    Pipe to_agent_, to_cat_, from_cat_;
    pid_t agent_ = -1, cat_ = -1;
    std::string pending_;
};

std::string prompt_request(int id, const std::string& text) {
    return json::to_text(json::Value::object(
        {{"jsonrpc", "2.0"},
         {"id", id},
         {"method", "session/prompt"},
         {"params", json::Value::object({{"sessionId", "s-1"},
                                         {"prompt", json::Value::array({json::Value::object(
                                                        {{"type", "text"}, {"text", text}})})}})}}));
}

// Seconds from the burst's prompt until its answer has come through cat (every chunk before it).
double raw(const fs::path& script, const fs::path& cwd) {
    RawAgent agent(script);
    agent.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":1,"clientCapabilities":{}}})");
    agent.until_answer(1);
    agent.send(json::to_text(json::Value::object(
        {{"jsonrpc", "2.0"},
         {"id", 2},
         {"method", "session/new"},
         {"params", json::Value::object({{"cwd", cwd.string()}, {"mcpServers", json::Value::array({})}})}})));
    agent.until_answer(2);
    agent.send(prompt_request(3, "warm up"));
    agent.until_answer(3);

    const auto start = Clock::now();
    agent.send(prompt_request(4, "burst"));
    const std::size_t seen = agent.until_answer(4);
    const auto end = Clock::now();
    if (seen != chunks)
        throw std::runtime_error("the raw run saw " + std::to_string(seen) + " chunks of " + std::to_string(chunks));
    return std::chrono::duration<double>(end - start).count();
}

// ---- latency of a steady stream ----

// The delay of every stamped chunk of the chats, from the agent's write to the client's event.
struct Delays {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::size_t> turns; // ended turns per chat
    std::vector<double> ms;
    std::uint64_t lost = 0;

    void add(const mg_proto::domain::JournalItem& item) {
        const auto received = Clock::now();
        std::lock_guard lock(mutex);
        auto chat = turns.find(item.sessionId);
        if (chat == turns.end()) return;
        if (std::holds_alternative<mg_proto::domain::journal::TurnEnded>(item.body)) {
            ++chat->second;
            changed.notify_all();
            return;
        }
        if (update_kind(item) != "agent_message_chunk") return;
        const auto* content = std::get<dom::journal::Update>(item.body).update.find("content");
        const auto* text = content && content->is_object() ? content->find("text") : nullptr;
        if (!text || !text->is_string() || !text->as_string().starts_with("@")) return;
        const Clock::time_point written{std::chrono::nanoseconds(std::stoll(std::string(text->as_string().substr(1))))};
        ms.push_back(std::chrono::duration<double, std::milli>(received - written).count());
    }
    void wait_for_turns(std::size_t each, const char* what) {
        std::unique_lock lock(mutex);
        auto done = [&] {
            for (auto& [chat, n] : turns)
                if (n < each) return false;
            return true;
        };
        if (!changed.wait_for(lock, std::chrono::seconds(300), done))
            throw std::runtime_error(std::string("never happened: ") + what + " (" + std::to_string(ms.size()) +
                                     " chunks, " + std::to_string(lost) + " lost)");
    }
};

asio::awaitable<void> listen_delays(mg_client::channels::Subscription<mg_client::Event> events,
                                    std::shared_ptr<Delays> delays) {
    using Status = mg_client::channels::Received<mg_client::Event>::Status;
    for (;;) {
        auto r = co_await events.receive();
        if (r.status == Status::Closed) co_return;
        if (r.status == Status::Lagged) {
            std::lock_guard lock(delays->mutex);
            delays->lost += r.skipped;
            continue;
        }
        if (auto* j = r.item->get<evs::JournalAppended>()) delays->add(j->item);
    }
}

// Every chunk's delay in ms, all chats together.
std::vector<double> steady_delays(const fs::path& script, std::uint64_t& lost) {
    Daemon daemon("steady");
    asio::thread_pool pool(2);
    auto client = connect(pool, daemon.url(), 1, daemon.token())[0];
    register_agent(pool, client, script);
    auto delays = std::make_shared<Delays>();
    std::vector<std::string> chats;
    for (std::size_t i = 0; i < steady_chats; ++i) chats.push_back(create_chat(pool, client));
    {
        std::lock_guard lock(delays->mutex);
        for (auto& c : chats) delays->turns[c] = 0;
    }
    asio::co_spawn(pool, listen_delays(client->events(pool.get_executor()), delays), asio::detached);
    for (auto& c : chats) prompt(pool, client, c, "warm up");
    delays->wait_for_turns(1, "the first turns' end");
    for (auto& c : chats) prompt(pool, client, c, "steady");
    delays->wait_for_turns(2, "the steady turns' end");
    client.reset();
    std::lock_guard lock(delays->mutex);
    lost = delays->lost;
    return std::move(delays->ms);
}

void measure(const fs::path& dir, const std::string& suffix) {
    const fs::path script = dir / "agent.json";
    write_script(script, json::Array{json::Value(text_turn(1)), json::Value(text_turn(chunks))});
    const fs::path steady = dir / "steady.json";
    write_script(steady,
                 json::Array{json::Value(text_turn(1)),
                             json::Value(json::Array{json::Value::object(
                                 {{"stamps", steady_chunks}, {"every", steady_every_ms}})})});

    // The raw run and the daemon's take turns, and each figure is the median of its runs: the
    // emitter's speed swings with the machine, and a ratio of two runs far apart swings with it.
    std::vector<double> raw_runs, daemon_runs;
    std::uint64_t lost = 0;
    for (int run = 0; run < burst_runs; ++run) {
        raw_runs.push_back(raw(script, dir));
        std::uint64_t run_lost = 0;
        daemon_runs.push_back(through_daemon(script, run_lost));
        lost += run_lost;
    }
    const double raw_seconds = quantile(raw_runs, 0.5);
    const double daemon_seconds = quantile(daemon_runs, 0.5);
    std::uint64_t steady_lost = 0;
    auto delays = steady_delays(steady, steady_lost);

    const double streamed = static_cast<double>(chunks) / daemon_seconds;
    const double emitted = static_cast<double>(chunks) / raw_seconds;
    const char* s = suffix.c_str();
    std::printf("stream_updates_per_s%s %.0f updates/s\n", s, streamed);
    std::printf("stream_raw_updates_per_s%s %.0f updates/s\n", s, emitted);
    std::printf("stream_ratio%s %.3f ratio\n", s, streamed / emitted);
    std::printf("stream_lost%s %llu events\n", s, static_cast<unsigned long long>(lost));
    std::printf("stream_latency_samples%s %zu count\n", s, delays.size());
    std::printf("stream_latency_p50_ms%s %.2f ms\n", s, quantile(delays, 0.5));
    std::printf("stream_latency_p99_ms%s %.2f ms\n", s, quantile(delays, 0.99));
    std::printf("stream_latency_max_ms%s %.2f ms\n", s, delays.empty() ? 0.0 : delays.back());
    std::printf("stream_latency_lost%s %llu events\n", s, static_cast<unsigned long long>(steady_lost));
}

} // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    const unsigned busy = busy_threads(argc, argv);
    const fs::path dir = fs::temp_directory_path() / ("mgd-bench-stream-script-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    light_and_busy(busy, [&](const std::string& suffix) { measure(dir, suffix); });
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
