// The app's wire client against the real mgd on loopback: hostInfo round trips through
// HostConnection (QWebSocket on a Qt event loop, QCoro tasks) at 1 and 16 requests in flight,
// beside mg_client (Boost.Asio) on the same daemon in the same run; then the decoding of
// journalAppended events through the app's host-message reader.
#include <chrono>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <boost/asio/use_awaitable.hpp>

#include "MGKit/Client/HostConnection.hpp"
#include "MGKit/Protocol/HostMessage.hpp"
#include "host_bench.hpp"
#include "mg_proto/messages/host_message.hpp"
#include "mg_proto/messages/request.hpp"

namespace {

using namespace host_bench;
namespace asio = boost::asio;
using K = mg_proto::messages::RequestKind;

// Each measurement runs this long; the first argument overrides it in milliseconds.
std::chrono::milliseconds roundLength{1500};
constexpr int rounds = 3;

// The deadline is checked only between requests, so the last one may end after it; it still
// counts, as the caller divides by the time really taken. Several of these can run at once on the
// pool's threads, hence the atomic count.
asio::awaitable<void> ask(ConnectionPtr c, Clock::time_point until, std::atomic<long>* answered) {
    const auto r = mg_proto::messages::Request::make<K::HostInfo>();
    while (Clock::now() < until) {
        co_await c->request_value(r);
        ++*answered;
    }
}

double mgClientRate(asio::thread_pool& pool, const ConnectionPtr& c, int inFlight) {
    std::atomic<long> answered{0};
    const auto start = Clock::now();
    std::vector<std::future<void>> running;
    for (int i = 0; i < inFlight; ++i)
        running.push_back(asio::co_spawn(pool, ask(c, start + roundLength, &answered), asio::use_future));
    // Each ask holds a pointer to answered, so all of them must end before this function returns.
    for (auto& f : running) wait(std::move(f));
    // 30,000 answers in 1.5 s give 20,000 req/s.
    return double(answered) / std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs from the call to its first wait, then is resumed by the Qt event loop on the caller's
// thread, so plain counters suffice. They live in the caller's frame, which has to stay until done
// is raised.
QCoro::Task<void> appAsk(mgkit::HostConnection::Pointer c, Clock::time_point until, long* answered, int* done) {
    while (Clock::now() < until) {
        co_await c->perform(mgkit::HostRequest::hostInfo);
        ++*answered;
    }
    // Reached only when no request threw; otherwise the caller's spinUntil runs to its limit.
    ++*done;
}

// Drives the event loop by hand until done() holds, as the app's tasks move on only while events
// are processed. processEvents returns once nothing is pending, so this polls rather than sleeps.
// The limit bounds roundLength too: a round of more than 120,000 ms makes appRate throw.
void spinUntil(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 120000) throw std::runtime_error("no answer within two minutes");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

double appRate(const mgkit::HostConnection::Pointer& c, int inFlight) {
    long answered = 0;
    int done = 0;
    const auto start = Clock::now();
    for (int i = 0; i < inFlight; ++i) appAsk(c, start + roundLength, &answered, &done);
    spinUntil([&] { return done == inFlight; });
    return double(answered) / std::chrono::duration<double>(Clock::now() - start).count();
}

// Makes a blocking call of the asynchronous connect. Nothing awaits the task, so an exception
// leaving it would not reach this function; the task stores either the connection or the exception
// through pointers, and the exception is rethrown here.
mgkit::HostConnection::Pointer appConnect(const Daemon& d) {
    mgkit::ConnectOptions o{QUrl(QString::fromStdString(d.url())), mg_crypto::KeyPair::generate(), "bench app", d.token(),
                            std::nullopt};
    mgkit::HostConnection::Pointer out;
    std::exception_ptr error;
    auto run = [](mgkit::ConnectOptions o, mgkit::HostConnection::Pointer* out, std::exception_ptr* error) -> QCoro::Task<void> {
        try {
            *out = co_await mgkit::HostConnection::connect(std::move(o));
        } catch (...) {
            *error = std::current_exception();
        }
    };
    run(o, &out, &error);
    spinUntil([&] { return out || error; });
    if (error) std::rethrow_exception(error);
    return out;
}

// One fixed event, so that both readers parse the same bytes; its seq is what the decode loops add
// up.
std::string journalEventText() {
    mg_proto::domain::JournalItem item;
    item.sessionId = "0c6f3a52-3b7e-4d1e-9d0e-5b8f1c2a7e41";
    item.seq = 4711;
    item.at = 1765960000000;
    item.body = mg_proto::domain::journal::Update{mg_proto::json::parse(
        R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Here is the change to the parser, with the test that shows the fault it mends."}})")};
    mg_proto::messages::HostMessage m = mg_proto::messages::HostEvent{mg_proto::messages::events::JournalAppended{item}};
    return mg_proto::messages::write_host_message(m);
}

constexpr int events = 100000;

// Each pass decodes the whole text anew and adds its seq: 100,000 events of 4711 make 471,100,000.
// Checking the sum catches a wrong seq and keeps the decoded value in use, so the work cannot be
// optimised away.
double eventDecodeRate() {
    const auto text = journalEventText();
    constexpr int n = events;
    std::size_t seqs = 0;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        auto msg = mgkit::readHostMessage(text);
        seqs += static_cast<std::size_t>(std::get<mgkit::HostEvent>(msg).as<mg_proto::messages::events::JournalAppended>()->item.seq);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (seqs != std::size_t(n) * 4711) throw std::runtime_error("events decoded wrongly");
    return n / seconds;
}

// The daemon's own reader of the same text, for scale.
double protoEventDecodeRate() {
    const auto text = journalEventText();
    std::size_t seqs = 0;
    const auto start = Clock::now();
    for (int i = 0; i < events; ++i) {
        auto msg = mg_proto::messages::read_host_message(text);
        const auto& e = std::get<mg_proto::messages::HostEvent>(msg).event;
        seqs += static_cast<std::size_t>(std::get<mg_proto::messages::events::JournalAppended>(e).item.seq);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (seqs != std::size_t(events) * 4711) throw std::runtime_error("events decoded wrongly");
    return events / seconds;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Values below 100 are raised to 100. A word that is no number reads as 0 and so also gives
    // 100 ms, not the default.
    if (argc > 1) roundLength = std::chrono::milliseconds(std::max(100, std::atoi(argv[1])));
    // Declared before the pool and both connections, so that the daemon is destroyed after them.
    Daemon d("app-client");
    asio::thread_pool pool(2);
    auto client = connect(pool, d.url(), 1, d.token()).front();
    auto connection = appConnect(d);

    // Holds the best rate of the rounds, as other load on the machine tends to lower a rate. At
    // the default length this takes about 3 rounds x 2 levels x 2 clients x 1.5 s = 18 s.
    double best[2][2] = {{0, 0}, {0, 0}}; // [app, mg_client][1, 16]
    const int inFlight[2] = {1, 16};
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < 2; ++i) {
            best[0][i] = std::max(best[0][i], appRate(connection, inFlight[i]));
            best[1][i] = std::max(best[1][i], mgClientRate(pool, client, inFlight[i]));
            // Prints the best so far, not this round's own figures.
            std::fprintf(stderr, "round %d, %d in flight: app %.0f, mg_client %.0f req/s\n", r, inFlight[i], best[0][i],
                         best[1][i]);
        }
    connection->close();
    for (int i = 0; i < 2; ++i) {
        std::printf("app_client_hostinfo_%d %.0f req/s\n", inFlight[i], best[0][i]);
        std::printf("mg_client_hostinfo_%d %.0f req/s\n", inFlight[i], best[1][i]);
    }
    // Below 1 the app's client is the slower one: 12,000 against 20,000 req/s gives 0.60.
    std::printf("app_client_1_ratio %.2f\n", best[0][0] / best[1][0]);
    std::printf("app_client_ratio %.2f\n", best[0][1] / best[1][1]);
    const double appDecode = eventDecodeRate(), protoDecode = protoEventDecodeRate();
    std::printf("app_event_decode %.0f events/s\n", appDecode);
    std::printf("proto_event_decode %.0f events/s\n", protoDecode);
    std::printf("app_event_decode_ratio %.2f\n", appDecode / protoDecode);
    // No exec() runs here, so deletions queued with deleteLater are delivered by hand while the
    // application object still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
