// Resident size of the real mgd: idle, then with 100 idle sealed connections (each has answered
// one hostInfo, so that everything a connection holds has been made), and the cost of one.
#include <cstdio>
#include <thread>

#include "host_bench.hpp"
#include "mg_proto/messages/request.hpp"

namespace {

using namespace host_bench;
namespace asio = boost::asio;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

constexpr std::size_t connections = 100;

// The resident size once it has stopped moving for a while (threads settle, the start-up tasks
// finish); bounded, so a size that keeps moving is taken as it is.
long settled_kib(pid_t pid) {
    long last = resident_kib(pid);
    for (int quiet = 0, tries = 0; quiet < 5 && tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        long now = resident_kib(pid);
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    return last;
}

} // namespace

int main() {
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
    return 0;
}
