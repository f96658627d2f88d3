// Resident size of the real mgd after big work is over: one request of 63 MiB, an inbox of 70
// messages of 1 MiB listed 24 times (and the median time of one listing), the memory a terminal
// keeps after 20 resizes to 1000x500 and back, and after 150 resizes to sizes of every kind up to
// 1000x500. Each on a daemon of its own; the size is read once it has stopped moving (the daemon gives freed memory
// back a while after its requests end).
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "agent_bench.hpp"
#include "host_bench.hpp"
#include "mg_proto/domain/layout.hpp"
#include "mg_proto/domain/terminal.hpp"
#include "mg_proto/messages/request.hpp"

namespace {

using namespace host_bench;
namespace req = mg_proto::messages::requests;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

// Past the second after the last request, when the daemon gives back what it freed.
long steady_kib(pid_t pid) { return settled_kib(pid, 10, std::chrono::milliseconds(200)); }

mg_proto::json::Value call(boost::asio::thread_pool& pool, const ConnectionPtr& c, const Request& r) {
    return wait(boost::asio::co_spawn(pool, c->request_value(r, std::chrono::minutes(2)), boost::asio::use_future));
}

double inbox_listed() {
    // Written first: where the agent cannot start, the benchmark ends there, with no daemon left.
    auto script = fs::temp_directory_path() / ("bench-big-replies-" + std::to_string(::getpid()) + ".json");
    agent_bench::write_script(script, {});
    Daemon d("big-inbox");
    boost::asio::thread_pool pool(2);
    auto c = connect(pool, d.url(), 1, d.token()).at(0);
    agent_bench::register_agent(pool, c, script);
    auto chat = agent_bench::create_chat(pool, c);
    const std::string body(1u << 20, 'm');
    for (int i = 0; i < 70; ++i)
        call(pool, c, Request::make<K::InboxSend>(req::InboxSend{chat, "message " + std::to_string(i), body}));
    std::vector<double> times;
    for (int i = 0; i < 24; ++i) {
        auto start = Clock::now();
        call(pool, c, Request::make<K::InboxList>());
        times.push_back(micros(Clock::now() - start) / 1000.0);
    }
    long kib = steady_kib(d.pid());
    fs::remove(script);
    // What the daemon's keeping of freed memory is for: the listing's time, the memory reused.
    std::printf("daemon_inbox_70mib_list_median_ms %.1f ms\n", quantile(times, 0.5));
    return static_cast<double>(kib) / 1024.0;
}

// The MiB a daemon of its own holds over its start after `resize(pool, connection, id)` worked
// on an 80x24 terminal, and `wait` went by.
template <class Resize>
double terminal_held(const char* name, Resize resize, std::chrono::seconds wait = {}) {
    Daemon d(name);
    boost::asio::thread_pool pool(2);
    auto c = connect(pool, d.url(), 1, d.token()).at(0);
    auto made = call(pool, c,
                     Request::make<K::TerminalCreate>(
                         req::TerminalCreate{std::nullopt, std::nullopt, std::string("bench"), std::nullopt, 80, 24}));
    auto id = static_cast<std::uint32_t>(made.find("id")->as_uint());
    long before = steady_kib(d.pid());
    resize(pool, c, id);
    std::this_thread::sleep_for(wait);
    long after = steady_kib(d.pid());
    return static_cast<double>(after - before) / 1024.0;
}

double terminal_resizes_held() {
    return terminal_held("big-resizes", [](boost::asio::thread_pool& pool, const ConnectionPtr& c, std::uint32_t id) {
        for (int i = 0; i < 20; ++i) {
            call(pool, c, Request::make<K::TerminalResize>(req::TerminalResize{id, 1000, 500}));
            call(pool, c, Request::make<K::TerminalResize>(req::TerminalResize{id, 80, 24}));
        }
    });
}

// Screens of many sizes leave holes of many sizes behind, where one size reuses its own. What a
// person sees ten seconds after the last resize.
double terminal_varied_resizes_held() {
    return terminal_held(
        "varied-resizes",
        [](boost::asio::thread_pool& pool, const ConnectionPtr& c, std::uint32_t id) {
            std::mt19937 sizes(109);
            // Big ones, as a window dragged across a large screen gives.
            std::uniform_int_distribution<int> cols(400, 1000), rows(200, 500);
            for (int i = 0; i < 150; ++i) {
                const auto w = static_cast<std::uint16_t>(i % 10 == 0 ? 1000 : cols(sizes));
                const auto h = static_cast<std::uint16_t>(i % 10 == 0 ? 500 : rows(sizes));
                call(pool, c, Request::make<K::TerminalResize>(req::TerminalResize{id, w, h}));
            }
            call(pool, c, Request::make<K::TerminalResize>(req::TerminalResize{id, 80, 24}));
        },
        std::chrono::seconds(10));
}

// The daemon's resident size (MiB) before and a few seconds after one request of 63 MiB (a layout
// that large): what the message took goes back once it is done.
std::pair<double, double> big_request_rss() {
    Daemon d("big-request");
    boost::asio::thread_pool pool(2);
    auto c = connect(pool, d.url(), 1, d.token()).at(0);
    call(pool, c, Request::make<K::HostInfo>());
    const long before = steady_kib(d.pid());
    {
        const std::string big((63u << 20) - 4096, 'x');
        try {
            call(pool, c, Request::make<K::LayoutSet>(req::LayoutSet{mg_proto::domain::Layout{
                              "workspace:big", mg_proto::json::Value::object({{"tabs", mg_proto::json::Value(big)}}),
                              std::nullopt}}));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the big request failed: %s\n", e.what());
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long after = steady_kib(d.pid());
    return {static_cast<double>(before) / 1024.0, static_cast<double>(after) / 1024.0};
}

} // namespace

int main() {
    const auto [before, after] = big_request_rss();
    std::printf("mgd_rss_before_big_request_mib %.1f MiB\n", before);
    std::printf("mgd_rss_after_big_request_mib %.1f MiB\n", after);
    std::fflush(stdout);
    std::printf("daemon_inbox_70mib_listed_24x_rss_mib %.1f MiB\n", inbox_listed());
    std::fflush(stdout);
    std::printf("daemon_terminal_big_resizes_held_mib %.1f MiB\n", terminal_resizes_held());
    std::fflush(stdout);
    std::printf("daemon_terminal_varied_resizes_held_mib %.1f MiB\n", terminal_varied_resizes_held());
    return 0;
}
