// Round trips of 1, 16 and 64 concurrent sealed clients against the real mgd on loopback, side by
// side with a bare WebSocket host that runs the same hello and sealing and answers the same result
// (bare_host.hpp): hostInfo, and preferencesGet, a kind that does almost no work of its own. Each client waits for its reply before it asks again.
// Rounds alternate between the two hosts, so that load from elsewhere on the machine falls on
// both alike. `--busy N` takes the figures again beside N spinning threads. Last, hostInfo on a
// connection that holds 64 long terminal waits: no request may wait behind another.
#include <atomic>
#include <cstdio>
#include <thread>

#include <boost/asio/use_awaitable.hpp>

#include "bare_host.hpp"
#include "host_bench.hpp"
#include "mg_proto/messages/request.hpp"

namespace {

using namespace host_bench;
namespace asio = boost::asio;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;
namespace req = mg_proto::messages::requests;

constexpr auto round_length = std::chrono::milliseconds(1500);
constexpr int rounds = 3;
constexpr std::size_t max_requests_per_client = 200000;
constexpr int warm_up_requests = 100;

struct Round {
    double per_second = 0;
    std::vector<double> latencies; // µs
};

asio::awaitable<void> ask(ConnectionPtr c, Request r, int times) {
    for (int i = 0; i < times; ++i) co_await c->request_value(r);
}

asio::awaitable<void> ask_until(ConnectionPtr c, Request r, Clock::time_point until, std::vector<double>* latencies) {
    while (Clock::now() < until && latencies->size() < max_requests_per_client) {
        auto t0 = Clock::now();
        co_await c->request_value(r);
        latencies->push_back(micros(Clock::now() - t0));
    }
}

Round measure(asio::thread_pool& pool, std::vector<ConnectionPtr>& clients, const Request& r) {
    std::vector<std::future<void>> warm;
    for (auto& c : clients) warm.push_back(asio::co_spawn(pool, ask(c, r, warm_up_requests), asio::use_future));
    for (auto& f : warm) wait(std::move(f));

    std::vector<std::vector<double>> per_client(clients.size());
    std::vector<std::future<void>> running;
    const auto start = Clock::now();
    const auto until = start + round_length;
    for (std::size_t i = 0; i < clients.size(); ++i)
        running.push_back(asio::co_spawn(pool, ask_until(clients[i], r, until, &per_client[i]), asio::use_future));
    for (auto& f : running) wait(std::move(f));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    Round out;
    for (auto& l : per_client) out.latencies.insert(out.latencies.end(), l.begin(), l.end());
    out.per_second = static_cast<double>(out.latencies.size()) / seconds;
    return out;
}

struct Figures {
    double per_second = 0, p50 = 0, p99 = 0;
};

// The median round's rate; latencies over every round.
Figures summarise(std::vector<Round>& runs) {
    std::vector<double> rates, all;
    for (auto& r : runs) {
        rates.push_back(r.per_second);
        all.insert(all.end(), r.latencies.begin(), r.latencies.end());
    }
    Figures f;
    f.per_second = quantile(rates, 0.5);
    f.p50 = quantile(all, 0.5);
    f.p99 = quantile(all, 0.99);
    return f;
}

void print(const char* kind, const char* host, std::size_t n, const Figures& f, const char* suffix) {
    std::printf("rpc_%s_%s_%zu_requests%s %.0f req/s\n", kind, host, n, suffix, f.per_second);
    std::printf("rpc_%s_%s_%zu_p50%s %.1f us\n", kind, host, n, suffix, f.p50);
    std::printf("rpc_%s_%s_%zu_p99%s %.1f us\n", kind, host, n, suffix, f.p99);
}

asio::awaitable<void> hold(ConnectionPtr c, Request r) {
    try {
        co_await c->request_value(r);
    } catch (const std::exception&) {
        // The terminal closed under it: the wait is over either way.
    }
}

asio::awaitable<void> ask_timed(ConnectionPtr c, Request r, Clock::time_point until, std::vector<double>* ms) {
    while (Clock::now() < until) {
        auto t0 = Clock::now();
        co_await c->request_value(r);
        ms->push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
}

constexpr int slow_waits = 64;

// The p99 of hostInfo, one after the other, on a connection whose 64 terminal waits for output
// that never comes are all still running.
void measure_behind_slow(asio::thread_pool& pool, const Daemon& daemon, const char* suffix) {
    auto c = connect(pool, daemon.url(), 1, daemon.token()).front();
    auto made = wait(asio::co_spawn(pool,
                                    c->request_value(Request::make<K::TerminalCreate>(req::TerminalCreate{
                                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, 80, 24})),
                                    asio::use_future));
    const auto terminal = static_cast<std::uint32_t>(made.find("id")->as_uint());
    std::vector<std::future<void>> held;
    for (int i = 0; i < slow_waits; ++i)
        held.push_back(asio::co_spawn(
            pool,
            hold(c, Request::make<K::TerminalWait>(req::TerminalWait{terminal, 0, std::nullopt,
                                                                     std::string("no such output 7f3a"), false, 30, false})),
            asio::use_future));
    const auto host_info = Request::make<K::HostInfo>();
    wait(asio::co_spawn(pool, ask(c, host_info, warm_up_requests), asio::use_future));
    std::vector<double> ms;
    wait(asio::co_spawn(pool, ask_timed(c, host_info, Clock::now() + 2 * round_length, &ms), asio::use_future));
    std::printf("rpc_behind_slow_p99_ms%s %.3f ms\n", suffix, quantile(ms, 0.99));
    std::fflush(stdout);
    wait(asio::co_spawn(pool, c->request_value(Request::make<K::TerminalClose>(req::TerminalRef{terminal})),
                        asio::use_future));
    for (auto& f : held) wait(std::move(f));
}

struct Kind {
    const char* name;
    Request request;
};

// Every kind and client count against a fresh daemon; figure names end in `suffix`.
void measure_all(const std::string& suffix) {
    Daemon daemon("rpc");
    asio::thread_pool pool(4);
    const Kind kinds[] = {{"hostinfo", Request::make<K::HostInfo>()}, {"preferences", Request::make<K::PreferencesGet>()}};
    const char* s = suffix.c_str();

    for (const auto& kind : kinds) {
        // The bare host answers exactly what mgd answers, so both seal replies of one size.
        auto probe = connect(pool, daemon.url(), 1, daemon.token());
        auto result = wait(asio::co_spawn(pool, probe[0]->request_value(kind.request), asio::use_future));
        probe.clear();
        BareHost bare(std::max(4u, std::thread::hardware_concurrency()), result);

        for (std::size_t n : {1, 16, 64}) {
            auto on_mgd = connect(pool, daemon.url(), n, daemon.token());
            auto on_bare = connect(pool, bare.url(), n, std::nullopt);
            std::vector<Round> mgd_rounds, bare_rounds;
            for (int r = 0; r < rounds; ++r) {
                mgd_rounds.push_back(measure(pool, on_mgd, kind.request));
                bare_rounds.push_back(measure(pool, on_bare, kind.request));
            }
            auto m = summarise(mgd_rounds);
            auto b = summarise(bare_rounds);
            print(kind.name, "mgd", n, m, s);
            print(kind.name, "bare", n, b, s);
            std::printf("rpc_%s_%zu_ratio%s %.2f\n", kind.name, n, s, m.per_second / b.per_second);
            std::fflush(stdout);
        }
    }
    measure_behind_slow(pool, daemon, s);
}

} // namespace

int main(int argc, char** argv) {
    light_and_busy(busy_threads(argc, argv), measure_all);
    return 0;
}
