/*
 * Keeps a copy of one chat's record in step with the host and sends the chat's actions. A new
 * host, a new chat id or the host's sessionsChanged leads to reload(), which calls the subclass's
 * refresh() only when the copy differs. perform() starts an action, and a failure it is told to
 * report goes through report().
 */
#include "MGKit/Session/SessionBoundModel.hpp"

#include <QDateTime>

#include "MGKit/Client/RequestFailure.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

SessionBoundModel::SessionBoundModel(QObject* parent) : QObject(parent) {}

void SessionBoundModel::setHost(HostModel* host) {
    if (host_ == host) return;
    // The old connection goes first, or the previous host would still trigger reload().
    disconnect(watch_);
    host_ = host;
    if (host_) watch_ = connect(host_, &HostModel::sessionsChanged, this, &SessionBoundModel::reload);
    // Listeners run while session() still holds the old record; reload() replaces it afterwards.
    emit inputsChanged();
    reload();
}

void SessionBoundModel::setSessionId(const QString& id) {
    auto next = id.toStdString();
    if (next == sessionId_) return;
    sessionId_ = std::move(next);
    emit inputsChanged();
    reload();
}

void SessionBoundModel::setError(const QString& text) {
    if (error_ == text) return;
    error_ = text;
    emit errorChanged();
}

void SessionBoundModel::setComposer(ComposerModel* composer) {
    if (composer_ == composer) return;
    composer_ = composer;
    emit inputsChanged();
}

void SessionBoundModel::report(const QString& failure) {
    if (composer_) composer_->setError(failure);
    else setError(failure);
}

void SessionBoundModel::setClock(Clock* clock) {
    clock_ = clock ? clock : &Clock::system();
    // Lets the subclass arm its timer on the new clock at once.
    refresh();
}

std::int64_t SessionBoundModel::nowMs() const { return wallClock ? wallClock() : QDateTime::currentMSecsSinceEpoch(); }

void SessionBoundModel::reload() {
    std::optional<AgentSession> next;
    if (host_) {
        const auto& all = host_->sessions();
        if (auto it = all.find(sessionId_); it != all.end()) next = it->second;
    }
    // An equal record stops here, so a signal about other chats causes no refresh.
    if (next == session_) return;
    session_ = std::move(next);
    refresh();
}

namespace {

// A free coroutine with its arguments made beforehand: GCC 12 destroys temporaries converted
// into a coroutine lambda's parameters twice.
QCoro::Task<void> reportSessionFailure(QPointer<SessionBoundModel> self, QCoro::Task<void> task, bool reports) {
    const QString failure = co_await failureOf(std::move(task));
    // The model may be gone by the time the request ends, hence the QPointer check after the
    // await.
    if (self && reports && !failure.isEmpty()) self->report(failure);
}

} // namespace

void SessionBoundModel::perform(std::function<QCoro::Task<void>(HostModel&, std::string)> make, bool reports) {
    // Without a host or a chat id the action is dropped and no failure is reported.
    if (!host_ || sessionId_.empty()) return;
    QPointer<SessionBoundModel> self(this);
    auto task = make(*host_, sessionId_);
    // A QCoro task starts at once and runs on after the returned Task is dropped, so nothing waits
    // here.
    reportSessionFailure(self, std::move(task), reports);
}

} // namespace mgkit
