// hostInfo round trips of 16 sealed clients that reach the real mgd through the test relay,
// beside 16 clients of the same daemon connected directly. Rounds alternate between the two
// paths, so that load from elsewhere on the machine falls on both alike.
#include <cstdio>

#include <boost/asio/use_awaitable.hpp>

#include "host_bench.hpp"
#include "mg_proto/messages/request.hpp"
#include "mgd/tests/relay/fake_relay.hpp"

namespace {

using namespace host_bench;
namespace asio = boost::asio;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

constexpr auto round_length = std::chrono::milliseconds(1500);
constexpr int rounds = 3;
constexpr std::size_t clients = 16;

// The connection and the request are taken by value, so they live in the coroutine's frame across
// each suspension. The deadline is checked only between requests, so the last one may end after
// it.
asio::awaitable<void> ask_until(ConnectionPtr c, Request r, Clock::time_point until, std::size_t* done) {
    while (Clock::now() < until) {
        co_await c->request_value(r);
        ++*done;
    }
}

// Runs one round with a coroutine per connection and returns their joint rate. It divides by the
// time that really passed, which includes the last replies: 24,000 replies in 1.6 s give 15,000 a
// second, not 16,000.
double measure(asio::thread_pool& pool, std::vector<ConnectionPtr>& conns, const Request& r) {
    // Sized once and never grown, since the coroutines hold pointers into it. Each writes only its
    // own slot, and the sum is taken after all have ended, so no lock is needed.
    std::vector<std::size_t> done(conns.size());
    std::vector<std::future<void>> running;
    const auto start = Clock::now();
    for (std::size_t i = 0; i < conns.size(); ++i)
        running.push_back(asio::co_spawn(pool, ask_until(conns[i], r, start + round_length, &done[i]), asio::use_future));
    for (auto& f : running) wait(std::move(f));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::size_t total = 0;
    for (auto d : done) total += d;
    return static_cast<double>(total) / seconds;
}

} // namespace

int main() {
    mgd::relay_testing::FakeRelay relay;
    Daemon daemon("relay", {"--listen", "127.0.0.1:0", "--relay-url", relay.url()});
    // The relayed connections name the daemon by its host id, so the relay must know it before
    // they are opened.
    if (!relay.wait_registered(daemon.host_id())) throw std::runtime_error("mgd did not register with the relay");
    asio::thread_pool pool(4);
    const auto request = Request::make<K::HostInfo>();
    auto direct = connect(pool, daemon.url(), clients, daemon.token());
    auto relayed = connect(pool, relay.url() + "/connect/" + daemon.host_id(), clients, daemon.token());
    // Warm both paths before measuring.
    measure(pool, direct, request);
    measure(pool, relayed, request);
    std::vector<double> on_direct, on_relay;
    for (int i = 0; i < rounds; ++i) {
        on_relay.push_back(measure(pool, relayed, request));
        on_direct.push_back(measure(pool, direct, request));
    }
    const double d = quantile(on_direct, 0.5), r = quantile(on_relay, 0.5);
    std::printf("relay_hostinfo_direct_16 %.0f req/s\n", d);
    std::printf("relay_hostinfo_relayed_16 %.0f req/s\n", r);
    // Relayed over direct: 0.80 means that the relayed path reaches 80 percent of the direct rate.
    std::printf("relay_hostinfo_16_ratio %.2f\n", r / d);
    return 0;
}
