/*
 * Opens one connection to a host, either by racing the direct addresses against the relay or by
 * walking a list in order. In a race, dial fills a shared Race, arms the head start timer and
 * starts attemptDirect, while startRelay brings in attemptRelay at most once. Both attempts report
 * through won and ended, which keep the first connection, cancel the rest and wake dial when
 * nothing is left running. Each attempt must be counted in running before it starts and call ended
 * exactly once.
 */
#include "MGKit/Client/HostDialer.hpp"

#include <memory>
#include <optional>
#include <vector>


namespace mgkit {

namespace {

// Shared by dial, the timer and both attempts. The error starts as closed and is overwritten by
// each attempt that fails, so the last failure is what dial throws.
struct Race {
    std::shared_ptr<ConnectCancel> cancel = std::make_shared<ConnectCancel>();
    std::exception_ptr error = std::make_exception_ptr(HostConnectionError::closed());
    HostConnection::Pointer winner;
    int running = 0;
    bool relayStarted = false;
    std::optional<ConnectOptions> relay;
    std::shared_ptr<void> headStart;
    OneShot<bool> finished;

    void ended() {
        // Zero alone is not enough: without a winner the race is over only once the relay has had
        // its turn. Direct wins early: 1 to 0 with a winner, done. Direct fails first: startRelay
        // raises 1 to 2, then ended gives 1, and the relay's own end gives 0.
        if (--running == 0 && (winner || relayStarted)) finished.offer(true);
    }
    void won(HostConnection::Pointer c) {
        if (winner) {
            c->close(); // a later connection loses
            return;
        }
        // The winner is stored before the cancel, so an attempt that ends because of it finds a
        // winner and does not start the relay.
        winner = std::move(c);
        headStart.reset();
        cancel->cancel();
    }
};

QCoro::Task<void> attemptRelay(std::shared_ptr<Race> race);

void startRelay(const std::shared_ptr<Race>& race) {
    if (race->relayStarted || race->winner) return;
    race->relayStarted = true;
    race->headStart.reset();
    ++race->running;
    // The returned task is dropped: a QCoro task starts at once and runs on without it. The
    // coroutine's own copy of the pointer keeps the race alive.
    attemptRelay(race);
}

QCoro::Task<void> attemptRelay(std::shared_ptr<Race> race) {
    try {
        auto c = co_await HostConnection::connect(*race->relay);
        race->won(std::move(c));
    } catch (...) {
        race->error = std::current_exception();
    }
    race->ended();
}

QCoro::Task<void> attemptDirect(std::shared_ptr<Race> race, std::vector<ConnectOptions> direct) {
    std::exception_ptr error = std::make_exception_ptr(HostConnectionError::closed());
    for (auto& o : direct) {
        if (race->cancel->isCancelled()) {
            error = std::make_exception_ptr(ConnectCancelled());
            break;
        }
        try {
            auto c = co_await HostConnection::connect(o);
            race->won(std::move(c));
            race->ended();
            co_return;
        } catch (...) {
            error = std::current_exception();
        }
    }
    // With a winner present, a failure here is just the cancelled loser and must not start the
    // relay. The relay is started before ended is called, so the count cannot touch zero in
    // between.
    if (!race->winner) {
        race->error = error;
        // Every direct address failed: the relay need not wait for the head start.
        startRelay(race);
    }
    race->ended();
}

} // namespace

QCoro::Task<HostConnection::Pointer> HostDialer::connectInOrder(std::vector<ConnectOptions> options,
                                                                std::shared_ptr<ConnectCancel> cancel) {
    std::exception_ptr error = std::make_exception_ptr(HostConnectionError::closed());
    for (auto& o : options) {
        // Thrown outside the try, so it leaves the loop at once instead of being kept as one more
        // failed address.
        if (cancel && cancel->isCancelled()) throw ConnectCancelled();
        o.cancel = cancel;
        try {
            auto c = co_await HostConnection::connect(o);
            co_return c;
        } catch (...) {
            error = std::current_exception();
        }
    }
    std::rethrow_exception(error);
}

QCoro::Task<HostConnection::Pointer> HostDialer::dial(HostRecord record, mg_crypto::KeyPair identity,
                                                      std::string clientName, DialTimings timings,
                                                      std::shared_ptr<ConnectCancel> cancel) {
    auto optionsFor = [&](const QUrl& url) {
        ConnectOptions o{url, identity, clientName, record.pairingToken, record.hostKey};
        o.handshakeTimeout = timings.handshakeTimeout;
        o.pingInterval = timings.pingInterval;
        o.eventBacklog = timings.eventBacklog;
        o.clock = timings.clock;
        return o;
    };
    auto relayURL = record.relayURL();
    if (relayURL && !record.isPairing() && !record.endpoints.empty()) {
        auto race = std::make_shared<Race>();
        if (cancel) {
            // A cancel that came before the connect below would send no further signal, so it is
            // passed on by hand.
            if (cancel->isCancelled()) race->cancel->cancel();
            QObject::connect(cancel.get(), &ConnectCancel::cancelled, race->cancel.get(),
                             [own = race->cancel.get()] { own->cancel(); });
        }
        std::vector<ConnectOptions> direct;
        for (const auto& e : record.endpoints) {
            direct.push_back(optionsFor(e));
            direct.back().cancel = race->cancel;
        }
        race->relay = optionsFor(*relayURL);
        race->relay->cancel = race->cancel;
        // The race owns the timer handle, so the callback holds only a weak pointer; a strong one
        // would keep both alive in a circle.
        race->headStart = timings.clock->after(timings.headStart, [weak = std::weak_ptr<Race>(race)] {
            if (auto r = weak.lock()) startRelay(r);
        });
        ++race->running;
        attemptDirect(race, std::move(direct));
        co_await race->finished;
        if (race->winner) co_return race->winner;
        std::rethrow_exception(race->error);
    }
    std::vector<ConnectOptions> ordered;
    for (const auto& u : record.connectURLs()) ordered.push_back(optionsFor(u));
    auto c = co_await connectInOrder(std::move(ordered), std::move(cancel));
    co_return c;
}

} // namespace mgkit
