// One preferencesSet against the real mgd, and the time until each of 100 connected clients has
// received its preferencesChanged event: p50 and p99 over single steps, then the sustained rate of
// events while several requests are in flight at once. The newest write wins ("updatedAt" must
// rise), so every write carries a stamp of its own and only those the host took are counted.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "host_bench.hpp"
#include "mg_proto/messages/request.hpp"

namespace {

using namespace host_bench;
namespace asio = boost::asio;
namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

constexpr std::size_t listeners = 100;
constexpr int steps = 200;
constexpr int sustained_events = 2000;
constexpr int drivers = 4;

// Deliveries of preferencesChanged to the listeners, and when the latest one happened.
struct Tally {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t received = 0;
    std::uint64_t lost = 0;
    Clock::time_point latest{};

    void add() {
        std::lock_guard lock(mutex);
        ++received;
        latest = Clock::now();
        changed.notify_all();
    }
    // The moment the count reached `target`.
    Clock::time_point wait_for(std::uint64_t target) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(120), [&] { return received >= target; }))
            throw std::runtime_error("events missing: " + std::to_string(received) + " of " + std::to_string(target));
        return latest;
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
            continue;
        }
        if (r.item->get<mg_proto::messages::events::PreferencesChanged>()) tally->add();
    }
}

std::atomic<std::int64_t> stamps{0};

Request preferences() {
    dom::UserPreferences p;
    p.updatedAt = ++stamps;
    p.archiveAfterSecs = 3600 + static_cast<std::uint64_t>(p.updatedAt);
    return Request::make<K::PreferencesSet>(req::PreferencesSet{p});
}

// True when the host stored the write, and so announced it: it answers what is in force.
bool taken(const Request& sent, const mg_proto::json::Value& reply) {
    return mg_proto::json::from_value<dom::UserPreferences>(reply).updatedAt ==
           sent.params<K::PreferencesSet>().preferences.updatedAt;
}

// `count` writes one after the other; how many the host took.
asio::awaitable<std::uint64_t> drive(ConnectionPtr c, int count) {
    std::uint64_t stored = 0;
    for (int i = 0; i < count; ++i) {
        const auto request = preferences();
        if (taken(request, co_await c->request_value(request))) ++stored;
    }
    co_return stored;
}

} // namespace

int main() {
    Daemon daemon("fanout");
    asio::thread_pool pool(4);
    auto clients = connect(pool, daemon.url(), listeners, daemon.token());
    auto driver = connect(pool, daemon.url(), 1, daemon.token())[0];

    auto tally = std::make_shared<Tally>();
    for (auto& c : clients) asio::co_spawn(pool, listen(c->events(pool.get_executor()), tally), asio::detached);

    // Warm-up: the first write creates the preferences row.
    std::uint64_t expected = wait(asio::co_spawn(pool, drive(driver, 5), asio::use_future)) * listeners;
    tally->wait_for(expected);

    // One write at a time: each is newer than the last, so each is taken.
    // The reply waits for the stored write; the rest of a step is the fan-out itself.
    std::vector<double> step_micros, reply_micros;
    for (int s = 0; s < steps; ++s) {
        const auto t0 = Clock::now();
        const auto request = preferences();
        auto reply = wait(asio::co_spawn(pool, driver->request_value(request), asio::use_future));
        reply_micros.push_back(micros(Clock::now() - t0));
        if (!taken(request, reply)) throw std::runtime_error("a newer write was refused");
        expected += listeners;
        step_micros.push_back(micros(tally->wait_for(expected) - t0));
    }

    // Several writers at once: a write overtaken by a newer one is refused and announces nothing.
    const auto start = Clock::now();
    std::vector<std::future<std::uint64_t>> running;
    constexpr int per_driver = sustained_events / drivers;
    for (int d = 0; d < drivers; ++d) running.push_back(asio::co_spawn(pool, drive(driver, per_driver), asio::use_future));
    std::uint64_t announced = 0;
    for (auto& f : running) announced += wait(std::move(f));
    expected += announced * listeners;
    const auto end = tally->wait_for(expected);
    const double seconds = std::chrono::duration<double>(end - start).count();

    std::printf("fanout_100_p50 %.1f us\n", quantile(step_micros, 0.5));
    std::printf("fanout_100_p99 %.1f us\n", quantile(step_micros, 0.99));
    std::printf("fanout_reply_p50 %.1f us\n", quantile(reply_micros, 0.5));
    std::printf("fanout_100_events %.0f events/s\n", static_cast<double>(announced) / seconds);
    std::printf("fanout_100_deliveries %.0f deliveries/s\n", static_cast<double>(announced * listeners) / seconds);
    std::printf("fanout_writes_taken %llu writes\n", static_cast<unsigned long long>(announced));
    std::printf("fanout_100_lost %llu events\n", static_cast<unsigned long long>(tally->lost));
    clients.clear();
    return 0;
}
