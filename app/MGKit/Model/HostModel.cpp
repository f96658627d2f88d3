/*
 * Keeps one host connected: a loop dials, loads the snapshot, applies events until the stream
 * ends, waits, and dials again. Each start gives its loop a token of its own, and stop cancels
 * that token, so an old loop may still be winding down while a new one runs. For this reason the
 * loop looks at its token before it changes the connection state, and clears connection_ only when
 * it is still its own. Requests, the ping check and the report of shown chats all go through
 * connection_, which is set before the snapshot loads and thus before the state says connected.
 */
#include "MGKit/Model/HostModel.hpp"

#include <QLoggingCategory>

#include "MGKit/Model/HostModelDetail.hpp"

namespace mgkit {

// Debug lines (each request, each event) only when asked for with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcHostModel, "orvel.mossy.gecko.hostmodel", QtInfoMsg)

// One run of the connect loop. Cancelling ends its dial and wakes its sleep at once; the loop
// notices at its next step and ends without touching the state.
struct HostModel::RunToken {
    bool cancelled = false;
    std::vector<OneShot<bool>> sleepers;
    std::shared_ptr<ConnectCancel> dial = std::make_shared<ConnectCancel>();

    void cancel() {
        // Set before anything is woken, so that whatever runs on the wake-up already finds the run
        // cancelled.
        cancelled = true;
        dial->cancel();
        for (auto& s : sleepers) s.offer(false);
        sleepers.clear();
    }
};

namespace {

// Watches a snapshot load: a stretch of `within` in which a request waits and the host answers
// none (events and pongs are no answer) ends the connection with `why`. Re-arms itself until
// the handle goes.
struct AnswerWatch {
    // Weak, so that the watch does not keep a dropped connection alive.
    std::weak_ptr<HostConnection> connection;
    Clock* clock = nullptr;
    std::chrono::milliseconds within{};
    std::exception_ptr why;
    std::uint64_t seen = 0;
    std::shared_ptr<void> timer;

    static void arm(const std::shared_ptr<AnswerWatch>& w) {
        auto c = w->connection.lock();
        if (!c) return;
        w->seen = c->answersReceived();
        // The callback holds the watch weakly because the watch owns the timer; a strong reference
        // would keep the two alive together after the loop lets go of its handle.
        w->timer = w->clock->after(w->within, [weak = std::weak_ptr<AnswerWatch>(w)] {
            auto self = weak.lock();
            if (!self) return;
            auto c = self->connection.lock();
            if (!c || !c->isOpen()) return;
            // The count is compared only when the timer fires. With 30 s, an answer at 10 s
            // re-arms the watch at 30 s, and a host silent from then on is given up at 60 s. With
            // no request waiting, silence is fine.
            if (c->pendingRequests() > 0 && c->answersReceived() == self->seen) {
                c->abandon(self->why);
                return;
            }
            arm(self);
        });
    }
};

} // namespace

// id_ is copied from the record before the record is moved, which holds because id_ is declared
// before record_.
HostModel::HostModel(HostRecord record, mg_crypto::KeyPair identity, std::string clientName, QObject* parent)
    : QObject(parent), id_(record.id), record_(std::move(record)), identity_(std::move(identity)),
      clientName_(std::move(clientName)) {
    preferences_.archiveAfterSecs = defaultArchiveAfterSecs;
}

HostModel::~HostModel() {
    if (runToken_) runToken_->cancel();
    if (connection_) connection_->close();
}

// ---- notification helpers ----

void HostModel::setRecord(HostRecord r) { assign(record_, std::move(r), &HostModel::recordChanged); }

void HostModel::setState(ConnectionState s) { assign(state_, std::move(s), &HostModel::stateChanged); }

// ---- the loop ----

void HostModel::start() {
    // A second start while a loop runs does nothing. stop drops the token, so a start after it
    // begins a new loop.
    if (runToken_) return;
    runToken_ = std::make_shared<RunToken>();
    run(runToken_);
}

void HostModel::stop() {
    if (runToken_) {
        runToken_->cancel();
        runToken_.reset();
    }
    // Requests still waiting on the open connection fail with "closed".
    if (auto c = connection_) {
        // The close runs from the event loop, after the caller of stop has returned, and the
        // captured pointer keeps the connection until then. If the model goes first, Qt drops the
        // call and the destructor has closed the connection.
        QMetaObject::invokeMethod(
            this, [c] { c->close(); }, Qt::QueuedConnection);
    }
}

void HostModel::reconnect() {
    stop();
    // stop leaves the state alone, so without this line the model would still say connected until
    // the new loop ran. The loop sets the same value again, which notifies nobody.
    setState(ConnectionState::connecting());
    start();
}

void HostModel::update(HostRecord record) {
    // The record comes first, since the new loop dials with whatever record_ holds.
    setRecord(std::move(record));
    reconnect();
}

QString HostModel::connectionNotice() const {
    return (info_ ? QStringLiteral("Reconnecting to ") : QStringLiteral("Connecting to ")) + qs(record_.name) +
           QStringLiteral("\u2026");
}

namespace {

// Sleeps on the model's clock; a cancellation ends the wait early.
QCoro::Task<bool> sleepOrCancel(Clock& clock, std::chrono::milliseconds d, std::vector<OneShot<bool>>& sleepers) {
    // Gives true when the timer fired and false on a cancellation. The loop ignores the result and
    // asks its token instead. `timer` is held in the coroutine for the whole wait.
    OneShot<bool> woken;
    sleepers.push_back(woken);
    auto timer = clock.after(d, [woken] { woken.offer(true); });
    co_return co_await woken;
}

} // namespace

// The token is taken by value: stop drops the model's pointer to it while this loop still has to
// read `cancelled`.
QCoro::Task<void> HostModel::run(std::shared_ptr<RunToken> token) {
    QPointer<HostModel> self(this);
    while (!token->cancelled) {
        setState(ConnectionState::connecting());
        ++connections_;
        emit connectionsChanged();

        HostConnection::Pointer c;
        std::exception_ptr failure;
        try {
            c = co_await connect(token->dial);
        } catch (...) {
            failure = std::current_exception();
        }
        // The model went away during the dial. The fresh connection was never stored in it, so it
        // has to be closed here.
        if (!self) {
            if (c) c->close();
            co_return;
        }
        if (!c) {
            if (!token->cancelled) setState(ConnectionState::disconnected(qs(describe(failure))));
        } else if (!token->cancelled) {
            connection_ = c;
            auto watch = std::make_shared<AnswerWatch>();
            watch->connection = c;
            watch->clock = timings_.clock;
            watch->within = timings_.answerWithin;
            watch->why = std::make_exception_ptr(HostConnectionError::notAnswering(record_.name));
            AnswerWatch::arm(watch);
            try {
                co_await loadSnapshot(c);
            } catch (...) {
                failure = std::current_exception();
            }
            watch.reset(); // once loaded, a request waits as long as its work takes
            if (!self) {
                c->close();
                co_return;
            }
            if (failure) {
                if (!token->cancelled) setState(ConnectionState::disconnected(qs(describe(failure))));
            } else if (!token->cancelled) {
                setState(ConnectionState::connected());
                // A new connection has been told nothing yet. Without the reset, a set equal to
                // the last one reported would be skipped. The state must be connected by now, or
                // reportShownChats returns early.
                reportedShownChats_.reset();
                reportShownChats();
                if (onPreferencesChanged) onPreferencesChanged();
                if (onConnected) onConnected();
                // Events that queued up during the load raise no alerts: they are history.
                auto queued = c->events().size();
                auto& events = c->events();
                while (true) {
                    auto e = co_await events.next();
                    if (!self) co_return;
                    // An empty result means the event stream ended, which leads to "Connection
                    // lost" and another dial.
                    if (!e || token->cancelled) break;
                    // With 3 events queued, the first three are applied muted and the fourth may
                    // alert again.
                    alertsMuted_ = queued > 0;
                    if (queued > 0) --queued;
                    apply(std::move(*e));
                    alertsMuted_ = false;
                }
                if (!token->cancelled) setState(ConnectionState::disconnected(QStringLiteral("Connection lost")));
            }
        }
        if (c) {
            c->close();
            // After a reconnect, a newer loop may already have stored its connection here; that
            // one must stay.
            if (connection_ == c) connection_.reset();
        }
        if (token->cancelled) co_return;
        auto& clock = *timings_.clock;
        co_await sleepOrCancel(clock, timings_.retry, token->sleepers);
        if (!self) co_return;
    }
}

QCoro::Task<HostConnection::Pointer> HostModel::connect(std::shared_ptr<ConnectCancel> cancel) {
    QPointer<HostModel> self(this);
    auto dial = timings_.dial;
    dial.clock = timings_.clock;
    auto c = co_await HostDialer::dial(record_, identity_, clientName_, dial, std::move(cancel));
    if (!self) co_return c;
    // A host whose key is known keeps its record, unless it is remote and still has a token: then
    // it goes on below so that the token is dropped. A local host without a key takes the key and
    // keeps its token.
    if (record_.hostKey && (!record_.pairingToken || record_.isLocal)) co_return c;
    // First contact: take the host's key and name; a remote host's one-time token is spent.
    auto r = record_;
    r.hostKey = c->hostHello().hostStatic;
    if (!r.isLocal) r.pairingToken.reset();
    r.name = c->hostHello().hostName;
    setRecord(r);
    if (onRecordChanged) onRecordChanged(record_);
    co_return c;
}

QCoro::Task<void> HostModel::checkConnection() {
    // Callers that come while a check runs wait for that one, so that they do not send pings and
    // reconnects of their own.
    if (connectionCheck_) {
        auto running = *connectionCheck_;
        co_await running;
        co_return;
    }
    OneShot<bool> done;
    connectionCheck_ = done;
    co_await runCheck();
    connectionCheck_.reset();
    done.offer(true);
}

QCoro::Task<void> HostModel::runCheck() {
    QPointer<HostModel> self(this);
    // While the loop is still dialling or loading there is nothing to check, and a reconnect would
    // only throw that work away.
    if (!isConnected()) co_return;
    bool answers = false;
    if (auto c = connection_) answers = co_await c->answersPing(timings_.pingWithin);
    if (!self) co_return;
    if (!answers) reconnect();
}

QCoro::Task<void> HostModel::waitUntilConnected() {
    QPointer<HostModel> self(this);
    co_await checkConnection();
    // Polls without a time limit, every 100 ms by default, and ends when the host is connected or
    // the model is gone.
    while (self && !self->isConnected()) {
        OneShot<bool> tick;
        auto timer = timings_.clock->after(timings_.waitPoll, [tick] { tick.offer(true); });
        co_await tick;
    }
    if (!self) throw HostConnectionError::closed();
}

// ---- shown chats ----

void HostModel::setInBackground(bool background) {
    isInBackground_ = background;
    reportShownChats();
}

void HostModel::beginShowing(const std::string& sessionId) {
    // Counted, as one chat may be shown in several places: after two begins, one end leaves it at
    // 1 and still shown.
    ++shownChats_[sessionId];
    reportShownChats();
}

void HostModel::endShowing(const std::string& sessionId) {
    auto it = shownChats_.find(sessionId);
    if (it == shownChats_.end()) return;
    if (--it->second <= 0) shownChats_.erase(it);
    reportShownChats();
}

void HostModel::reportShownChats() {
    std::set<std::string> shown;
    // In the background the set stays empty, so the host hears that no chat is shown. The counts
    // are kept and reported again on return.
    if (!isInBackground_)
        for (const auto& [id, count] : shownChats_) shown.insert(id);
    auto c = connection_;
    if (!c || !isConnected()) return;
    if (reportedShownChats_ && *reportedShownChats_ == shown) return;
    reportedShownChats_ = shown;
    // Fire and forget: a failed report is not repeated.
    auto report = [](HostConnection::Pointer c, std::vector<std::string> ids) -> QCoro::Task<void> {
        try {
            co_await c->perform(HostRequest::sessionsViewing(std::move(ids)));
        } catch (const std::exception& e) {
            qCDebug(lcHostModel, "sessionsViewing failed: %s", e.what());
        }
    };
    // The connection and the ids are passed as parameters, not captured: the lambda is gone once
    // this function returns, while the coroutine keeps its own copies until the reply.
    report(c, std::vector<std::string>(shown.begin(), shown.end()));
}

// ---- requests ----

HostConnection::Pointer HostModel::requireConnection() const {
    if (!connection_) throw HostConnectionError::closed();
    return connection_;
}

QCoro::Task<JSONValue> HostModel::send(HostRequest request) {
    auto c = requireConnection();
    // Copied out before the request is moved into the connection, because the failure line below
    // still needs the name.
    const std::string method(request.method());
    qCDebug(lcHostModel, "request %s", method.c_str());
    try {
        co_return co_await c->send(std::move(request));
    } catch (const std::exception& e) {
        qCWarning(lcHostModel, "request %s failed: %s", method.c_str(), e.what());
        throw;
    }
}

// With serial 7, an event noted for the key at 8 gives true; one at 7 or earlier, or none, gives
// false. One counter runs across all keys, so a single serial can be compared with any of them.
bool HostModel::changedSince(const std::string& key, std::uint64_t serial) const {
    auto it = eventAt_.find(key);
    return it != eventAt_.end() && it->second > serial;
}

void HostModel::noteEvent(std::string key) { eventAt_[std::move(key)] = ++eventSerial_; }

} // namespace mgkit
