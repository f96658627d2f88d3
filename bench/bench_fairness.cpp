// One idle client beside a busy crowd, against the real mgd: 100 connections each send 100
// folderCreate at once (each one a store write and an event to every client), while the idle
// client asks hostInfo every 20 ms. Prints how long the idle client waits for its answers;
// `--busy N` takes the figures again beside N spinning threads.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <boost/asio/use_awaitable.hpp>

#include "host_bench.hpp"
#include "mg_proto/messages/request.hpp"

namespace {

using namespace host_bench;
namespace asio = boost::asio;
namespace req = mg_proto::messages::requests;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

// MG_BENCH_SCALE=n divides both counts, for a quick run of a slow (sanitizer) build.
std::size_t scale() {
    const char* v = std::getenv("MG_BENCH_SCALE");
    return v ? std::max(1ul, std::strtoul(v, nullptr, 10)) : 1;
}
const std::size_t busy_clients = 100 / scale();
const int requests_each = static_cast<int>(100 / scale());

asio::awaitable<void> one_create(ConnectionPtr c, std::string name, std::shared_ptr<std::atomic<int>> done) {
    const auto request = Request::make<K::FolderCreate>(req::FolderCreate{std::move(name), std::nullopt, std::nullopt});
    co_await c->request_value(request);
    ++*done;
}

// One round against a fresh daemon; figure names end in `suffix`.
void measure(const std::string& suffix) {
    Daemon daemon("fairness");
    asio::thread_pool pool(4);
    // The idle client is a person's app, a process of its own: its replies are not read by the
    // threads that take in the crowd's hundred event streams.
    asio::thread_pool idle_pool(1);
    auto busy = connect(pool, daemon.url(), busy_clients, daemon.token());
    auto idle = connect(idle_pool, daemon.url(), 1, daemon.token()).front();
    const auto host_info = Request::make<K::HostInfo>();

    auto done = std::make_shared<std::atomic<int>>(0);
    std::vector<std::future<void>> load;
    const auto start = Clock::now();
    for (std::size_t c = 0; c < busy_clients; ++c)
        for (int i = 0; i < requests_each; ++i)
            load.push_back(asio::co_spawn(
                pool, one_create(busy[c], "f" + std::to_string(c) + "-" + std::to_string(i), done), asio::use_future));

    std::vector<double> waits;
    const int total = static_cast<int>(busy_clients) * requests_each;
    while (*done < total) {
        const auto asked = Clock::now();
        wait(asio::co_spawn(idle_pool, idle->request_value(host_info), asio::use_future));
        waits.push_back(micros(Clock::now() - asked) / 1000.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (auto& f : load) wait(std::move(f));
    const double load_seconds = micros(Clock::now() - start) / 1e6;

    std::vector<double> sorted = waits;
    const char* s = suffix.c_str();
    std::printf("idle_client_samples%s %zu count\n", s, waits.size());
    std::printf("idle_client_latency_p50%s %.1f ms\n", s, quantile(sorted, 0.5));
    std::printf("idle_client_latency_p99%s %.1f ms\n", s, quantile(sorted, 0.99));
    std::printf("idle_client_latency_max%s %.1f ms\n", s, sorted.empty() ? 0.0 : sorted.back());
    std::printf("busy_load_total%s %.2f s\n", s, load_seconds);
    busy.clear();
    idle.reset();
}

} // namespace

int main(int argc, char** argv) {
    light_and_busy(busy_threads(argc, argv), measure);
    return 0;
}
