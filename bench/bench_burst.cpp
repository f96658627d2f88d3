// One connection pipelines 200,000 cheap writes at once (layoutSet and folderCreate by turns),
// far past the requests a connection may run or park, against the real mgd, while another client
// asks hostInfo every 20 ms. Prints whether the host stayed up, how many requests got exactly one
// answer, and how long the other client waited.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <boost/asio/use_awaitable.hpp>

#include "host_bench.hpp"
#include "mg_proto/domain/layout.hpp"
#include "mg_proto/messages/request.hpp"

namespace {

using namespace host_bench;
namespace asio = boost::asio;
namespace req = mg_proto::messages::requests;
using mg_proto::json::Value;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

// MG_BENCH_SCALE=n divides the count, for a quick run of a slow (sanitizer) build.
std::size_t scale() {
    const char* v = std::getenv("MG_BENCH_SCALE");
    return v ? std::max(1ul, std::strtoul(v, nullptr, 10)) : 1;
}
const int burst = static_cast<int>(200000 / scale());

struct Tally {
    std::atomic<int> answered{0}, failed{0};
};

asio::awaitable<void> one_write(ConnectionPtr c, int i, std::shared_ptr<Tally> tally) {
    const auto request =
        i % 2 ? Request::make<K::FolderCreate>(req::FolderCreate{"f" + std::to_string(i), std::nullopt, std::nullopt})
              : Request::make<K::LayoutSet>(req::LayoutSet{
                    mg_proto::domain::Layout{"workspace:" + std::to_string(i % 7), Value::object({{"t", Value(i)}}), std::nullopt}});
    try {
        co_await c->request_value(request, std::chrono::minutes(10));
        ++tally->answered;
    } catch (const std::exception&) {
        ++tally->failed;
    }
}

} // namespace

int main() {
    Daemon daemon("burst");
    asio::thread_pool pool(2);
    asio::thread_pool idle_pool(1);
    auto busy = connect(pool, daemon.url(), 1, daemon.token()).front();
    auto idle = connect(idle_pool, daemon.url(), 1, daemon.token()).front();
    const auto host_info = Request::make<K::HostInfo>();

    auto tally = std::make_shared<Tally>();
    std::vector<std::future<void>> load;
    load.reserve(static_cast<std::size_t>(burst));
    const auto start = Clock::now();
    for (int i = 0; i < burst; ++i) load.push_back(asio::co_spawn(pool, one_write(busy, i, tally), asio::use_future));

    std::vector<double> waits;
    while (tally->answered + tally->failed < burst && daemon.process().running()) {
        const auto asked = Clock::now();
        try {
            wait(asio::co_spawn(idle_pool, idle->request_value(host_info), asio::use_future));
        } catch (const std::exception&) {
            break;
        }
        waits.push_back(micros(Clock::now() - asked) / 1000.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (auto& f : load) wait(std::move(f));
    const double seconds = micros(Clock::now() - start) / 1e6;
    std::printf("burst_host_up %d bool\n", daemon.process().running() ? 1 : 0);
    std::printf("burst_requests %d count\n", burst);
    std::printf("burst_answered %d count\n", tally->answered.load());
    std::printf("burst_failed %d count\n", tally->failed.load());
    std::printf("burst_total %.2f s\n", seconds);
    std::printf("burst_other_client_samples %zu count\n", waits.size());
    std::printf("burst_other_client_p99 %.1f ms\n", quantile(waits, 0.99));
    std::printf("burst_other_client_max %.1f ms\n", waits.empty() ? 0.0 : *std::max_element(waits.begin(), waits.end()));
    return 0;
}
