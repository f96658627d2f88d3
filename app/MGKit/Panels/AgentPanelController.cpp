/*
 * Keeps the on-screen state of one panel's controls apart from the host's record, which is looked
 * up afresh on each query. A control value goes through act, which records it as pending and
 * numbers it, then through the runAct coroutine to the host, and finishAct drops it once the
 * matching answer is in. Failures from either coroutine land in the one error text, which each new
 * request clears first. Both coroutines hold guarded pointers, since the controller or the host
 * may be destroyed while they wait.
 */
#include "MGKit/Panels/AgentPanelController.hpp"

#include "MGKit/Protocol/Error.hpp"

namespace mgkit {

AgentPanelController::AgentPanelController(QObject* parent) : QObject(parent) {}

AgentPanelController::AgentPanelController(HostModel* host, std::string panelId, QObject* parent)
    : QObject(parent), panelId_(std::move(panelId)) {
    setHost(host);
}

void AgentPanelController::setHost(HostModel* host) {
    if (host == host_) return;
    // The old connection must go before hostConnection_ is overwritten, or the previous host would
    // keep triggering panelChanged.
    disconnect(hostConnection_);
    host_ = host;
    if (host_) hostConnection_ = connect(host_, &HostModel::panelsChanged, this, &AgentPanelController::panelChanged);
    emit inputsChanged();
    // The panel is found by host and id together, so changing either input may change everything
    // read from it.
    emit panelChanged();
}

void AgentPanelController::setPanelId(const QString& id) {
    auto s = id.toStdString();
    if (s == panelId_) return;
    panelId_ = std::move(s);
    emit inputsChanged();
    emit panelChanged();
}

// Not cached: the pointer leads into the host's map, so fetch it again after anything that may
// change the panels.
const AgentPanel* AgentPanelController::panel() const {
    if (!host_) return nullptr;
    auto p = host_->panels().find(panelId_);
    return p == host_->panels().end() ? nullptr : &p->second;
}

std::optional<std::string> AgentPanelController::ownerTitle() const {
    const auto* p = panel();
    if (!p || !p->ownerSessionId) return std::nullopt;
    auto s = host_->sessions().find(*p->ownerSessionId);
    return s == host_->sessions().end() ? *p->ownerSessionId : s->second.title;
}

int AgentPanelController::pendingEventCount() const {
    const auto* p = panel();
    return p ? static_cast<int>(p->pendingEvents.size()) : 0;
}

QString AgentPanelController::waitingSummary() const {
    return QString::fromStdString(PanelWaitingText::summary(static_cast<std::size_t>(pendingEventCount()), ownerTitle()));
}

bool AgentPanelController::isWaitingFor(const std::string& nodeId) const {
    const auto* p = panel();
    return p && isWaiting(*p, nodeId);
}

// A pending value that is not a string, such as the null sent by press, is ignored and the stored
// text shows; flag does the same for non-booleans.
std::optional<std::string> AgentPanelController::selection(const std::string& nodeId,
                                                           const std::optional<std::string>& stored) const {
    auto p = pending_.find(nodeId);
    if (p != pending_.end() && p->second.is_string()) return p->second.as_string();
    return stored;
}

bool AgentPanelController::flag(const std::string& nodeId, bool stored) const {
    auto p = pending_.find(nodeId);
    if (p != pending_.end() && p->second.is_bool()) return p->second.as_bool();
    return stored;
}

void AgentPanelController::setError(const QString& e) {
    if (e == error_) return;
    error_ = e;
    emit errorChanged();
}

void AgentPanelController::setSendingEvents(bool on) {
    if (on == isSendingEvents_) return;
    isSendingEvents_ = on;
    emit sendingEventsChanged();
}

// Everything is taken by value so that it lives in the coroutine frame; references to the caller's
// data could dangle after the first suspension.
QCoro::Task<void> runAct(QPointer<AgentPanelController> self, QPointer<HostModel> host, std::string panelId,
                         std::string nodeId, mg_proto::json::Value value, std::uint64_t seq, std::function<void()> sent) {
    QString failure;
    try {
        // Thrown inside the try so that a lost host is reported the same way as a failed request.
        if (!host) throw Error(std::string("The connection closed."));
        co_await host->act(std::move(panelId), nodeId, std::move(value));
    } catch (...) {
        failure = QString::fromStdString(describe(std::current_exception()));
    }
    // The controller may have been destroyed during the await, so this check comes before any use
    // of it; sent is skipped too.
    if (!self) co_return;
    if (failure.isEmpty()) {
        // Runs before finishAct, so submit's draft is cleared while the node still counts as
        // sending.
        if (sent) sent();
    } else {
        self->setError(failure);
    }
    self->finishAct(nodeId, seq);
}

// After two quick acts on a node numbered 1 and 2, answer 1 finds 2 stored and leaves the newer
// value pending; answer 2 matches and removes both entries.
void AgentPanelController::finishAct(const std::string& nodeId, std::uint64_t seq) {
    auto s = sequence_.find(nodeId);
    if (s == sequence_.end() || s->second != seq) return;
    sequence_.erase(s);
    if (pending_.erase(nodeId)) emit nodeChanged(QString::fromStdString(nodeId));
}

void AgentPanelController::act(const std::string& nodeId, mg_proto::json::Value value, std::function<void()> sent) {
    auto& held = pending_[nodeId];
    // Must be worked out before the counter is raised. A fresh pending entry may already equal the
    // value sent, so a missing sequence entry also counts as a change.
    const bool changed = !(held == value) || sequence_.find(nodeId) == sequence_.end();
    held = value;
    const auto seq = ++sequence_[nodeId];
    setError({});
    if (changed) emit nodeChanged(QString::fromStdString(nodeId));
    // Comes last because the task starts at once: with no host it fails and calls finishAct within
    // this call, which needs the recorded value and number and erases the entry held refers to.
    runAct(this, host_, panelId_, nodeId, std::move(value), seq, std::move(sent));
}

void AgentPanelController::press(const QString& nodeId) { act(nodeId.toStdString(), mg_proto::json::Value(nullptr)); }

void AgentPanelController::setFlag(const QString& nodeId, bool on) { act(nodeId.toStdString(), mg_proto::json::Value(on)); }

void AgentPanelController::pick(const QString& nodeId, const QString& value) {
    act(nodeId.toStdString(), mg_proto::json::Value(value.toStdString()));
}

QCoro::Task<void> runSendEvents(QPointer<AgentPanelController> self, QPointer<HostModel> host, std::string panelId) {
    QString failure;
    try {
        if (!host) throw Error(std::string("The connection closed."));
        co_await host->sendPanelEvents(std::move(panelId));
    } catch (...) {
        failure = QString::fromStdString(describe(std::current_exception()));
    }
    if (!self) co_return;
    if (!failure.isEmpty()) self->setError(failure);
    self->setSendingEvents(false);
}

void AgentPanelController::sendEvents() {
    // Flag and error are set before the start, since without a host the task ends within this call
    // and would otherwise have its result overwritten.
    setSendingEvents(true);
    setError({});
    runSendEvents(this, host_, panelId_);
}

QString AgentPanelController::draft(const QString& nodeId) const {
    auto d = drafts_.find(nodeId.toStdString());
    return d == drafts_.end() ? QString() : d->second;
}

// A missing draft counts as empty, so setting empty text on an untouched field emits nothing.
void AgentPanelController::setDraft(const QString& nodeId, const QString& text) {
    auto& d = drafts_[nodeId.toStdString()];
    if (d == text) return;
    d = text;
    emit nodeChanged(nodeId);
}

// Trimming serves only this test; submit sends the text with its outer spaces.
bool AgentPanelController::canSubmit(const QString& nodeId) const {
    return !draft(nodeId).trimmed().isEmpty() && !isSending(nodeId.toStdString());
}

void AgentPanelController::submit(const QString& nodeId) {
    if (!canSubmit(nodeId)) return;
    emit focusCleared();
    // Read after focusCleared, so text that a directly connected handler stores on losing focus is
    // sent as well.
    const auto text = draft(nodeId);
    QPointer<AgentPanelController> self = this;
    // Runs only on success, so after a failure the typed text stays and can be submitted again.
    act(nodeId.toStdString(), mg_proto::json::Value(text.toStdString()), [self, nodeId] {
        if (self) self->setDraft(nodeId, {});
    });
}

} // namespace mgkit
