#include "MGKit/Chat/ChatController.hpp"

#include <algorithm>

#include "MGKit/Chat/ComposerChipsModel.hpp"
#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Chat/SuggestionListModel.hpp"
#include "MGKit/Records/ClaudeAccounts.hpp"

namespace mgkit {

using mg_proto::domain::AgentActivity;

ChatController::ChatController(QObject* parent)
    : QObject(parent), suggestions_(new SuggestionListModel(this)), chips_(new ComposerChipsModel(this)) {}

ChatController::ChatController(HostModel* host, std::string sessionId, ComposerModel* composer, QObject* parent)
    : ChatController(parent) {
    host_ = host;
    sessionId_ = std::move(sessionId);
    composer_ = composer;
    fixedComposer_ = composer != nullptr;
    rebind();
}

ChatController::~ChatController() {
    for (auto& c : watches_) disconnect(c);
}

void ChatController::setHost(HostModel* host) {
    if (host_ == host) return;
    host_ = host;
    rebind();
    emit inputsChanged();
}

void ChatController::setSessionId(const QString& id) {
    if (sessionIdText() == id) return;
    sessionId_ = id.toStdString();
    rebind();
    emit inputsChanged();
}

void ChatController::setDrafts(ComposerDrafts* drafts) {
    if (drafts_ == drafts) return;
    drafts_ = drafts;
    rebind();
    emit inputsChanged();
}

void ChatController::rebind() {
    for (auto& c : watches_) disconnect(c);
    watches_.clear();
    if (!fixedComposer_) {
        composer_ = nullptr;
        if (host_ && !sessionId_.empty()) {
            auto* directory = drafts_.data();
            if (!directory) {
                if (!ownDrafts_) ownDrafts_ = std::make_unique<ComposerDrafts>();
                directory = ownDrafts_.get();
            }
            composer_ = directory->composer(sessionId_, *host_);
        }
    }
    suggestions_->bind(composer_, host_);
    chips_->bind(composer_, this);
    if (host_) {
        auto changed = [this] {
            suggestions_->setCommands(commands());
            chips_->refresh();
            emit stateChanged();
        };
        watches_.push_back(connect(host_, &HostModel::sessionsChanged, this, changed));
        watches_.push_back(connect(host_, &HostModel::friendsChanged, this, changed));
        watches_.push_back(connect(host_, &HostModel::sessionCommandsChanged, this, changed));
        watches_.push_back(connect(host_, &HostModel::panelsChanged, this, changed));
    }
    if (composer_) {
        auto changed = [this] { emit stateChanged(); };
        watches_.push_back(connect(composer_, &ComposerModel::stateChanged, this, changed));
        watches_.push_back(connect(composer_, &ComposerModel::textChanged, this, changed));
    }
    suggestions_->setCommands(commands());
    chips_->refresh();
    emit stateChanged();
    // Bound before the window's composers came: a chat's typing has one composer, and a stand-in
    // left behind would hear the chat and save over it. Gone once no binding holds it.
    if (drafts_ && ownDrafts_) ownDrafts_.release()->deleteLater();
}

// ---- derived state ----

std::optional<AgentSession> ChatController::session() const {
    if (!host_) return std::nullopt;
    auto it = host_->sessions().find(sessionId_);
    if (it != host_->sessions().end()) return it->second;
    if (const auto* f = host_->friendChat(sessionId_)) return f->session;
    return std::nullopt;
}

bool ChatController::isFriendChat() const { return host_ && host_->friendChat(sessionId_) != nullptr; }

QString ChatController::friendComposerPrompt() const {
    const auto* f = host_ ? host_->friendChat(sessionId_) : nullptr;
    return QStringLiteral("Message @") + (f ? QString::fromStdString(f->handle) : QString()) + QStringLiteral("\u2026");
}

QString ChatController::placeholder() const {
    auto s = session();
    const bool fresh = s && s->title == "New chat";
    return QStringLiteral("Ask ") + (fresh ? QStringLiteral("Claude") : QStringLiteral("a follow-up")) + QStringLiteral("\u2026");
}

std::vector<AvailableCommand> ChatController::commands() const {
    if (!host_ || isFriendChat()) return {};
    return host_->commands(sessionId_);
}

bool ChatController::canFork() const {
    auto s = session();
    return s && !s->friend_;
}

bool ChatController::isTurnActive() const {
    auto s = session();
    return s && (s->activity == AgentActivity::Working || s->activity == AgentActivity::NeedsInput);
}

bool ChatController::hasForkFromElsewhere(const AgentSession& s) const {
    return s.pendingFork && s.pendingFork->sourceSessionId != s.id;
}

bool ChatController::canSend() const {
    if (!composer_ || composer_->isSending() || !composer_->content().isUploaded()) return false;
    // A friend's chat takes text only: attachments or replies alone would arrive as nothing.
    if (isFriendChat()) return !composer_->text().trimmed().isEmpty();
    if (composer_->hasDraft()) return true;
    auto s = session();
    return s && hasForkFromElsewhere(*s);
}

bool ChatController::showsStop() const {
    if (!isTurnActive() || (composer_ && composer_->hasDraft())) return false;
    auto s = session();
    return !(s && hasForkFromElsewhere(*s));
}

QString ChatController::sendHint() const {
    if (!composer_ || !isFriendChat() || !composer_->text().trimmed().isEmpty()) return {};
    if (!composer_->attachments().empty() || !composer_->replies().empty())
        return QStringLiteral("A friend's chat takes text only: write a message to send.");
    return {};
}

bool ChatController::showsKeepInReview() const {
    auto s = session();
    return s && s->workspaceId && !s->scheduleId && !s->friend_;
}

bool ChatController::showsUsage() const {
    auto s = session();
    return s && s->usage.has_value();
}

QVariantMap ChatController::usage() const {
    auto s = session();
    if (!s || !s->usage) return {};
    const auto& u = *s->usage;
    return {{QStringLiteral("used"), static_cast<double>(u.used)},
            {QStringLiteral("size"), static_cast<double>(u.size)},
            {QStringLiteral("model"), u.model ? QString::fromStdString(*u.model) : QString()},
            {QStringLiteral("hasCost"), u.costUsd.has_value()},
            {QStringLiteral("costUsd"), u.costUsd.value_or(0.0)}};
}

QString ChatController::workspaceIdText() const {
    auto s = session();
    return s && s->workspaceId ? QString::fromStdString(*s->workspaceId) : QString();
}

std::vector<PanelEvent> ChatController::pendingPanelEvents() const {
    return host_ ? host_->pendingPanelEvents(sessionId_) : std::vector<PanelEvent>{};
}

// ---- actions ----

QCoro::Task<void> ChatController::load() {
    QPointer<HostModel> h = host_;
    const auto id = sessionId_;
    if (!h || id.empty()) co_return;
    co_await h->loadJournal(id);
    if (h && !h->friendChat(id)) co_await h->loadCommands(id);
}

void ChatController::send() {
    if (!canSend()) return;
    if (isFriendChat()) return sendToFriend();
    const QString text = composer_->text().trimmed();
    auto attachments = composer_->attachments();
    auto replies = composer_->replies();
    composer_->setSending(true);
    composer_->clear();
    runSend(text, std::move(attachments), std::move(replies));
}

QCoro::Task<void> ChatController::runSend(QString text, ComposerModel::Uploads attachments, std::vector<SelectionReply> replies) {
    QPointer<ChatController> self(this);
    QPointer<ComposerModel> composer = composer_;
    QPointer<HostModel> host = host_;
    const auto id = sessionId_;
    // The host sees the last draft save before the prompt.
    if (composer) co_await composer->draftSaved();
    const auto content = ComposerContent(text, attachments).promptContent(replies);
    bool ok = false;
    QString failure;
    try {
        if (!host) throw HostConnectionError::closed();
        co_await host->prompt(id, content);
        ok = true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (composer) {
        if (ok) {
            composer->setError(std::nullopt);
        } else {
            composer->restore(text, attachments, replies);
            composer->setError(failure);
        }
        composer->setSending(false);
    }
    if (self) emit sendFinished(ok);
}

void ChatController::sendToFriend() {
    const QString text = composer_->text().trimmed();
    composer_->setSending(true);
    composer_->clear();
    runFriendSend(text);
}

QCoro::Task<void> ChatController::runFriendSend(QString text) {
    QPointer<ChatController> self(this);
    QPointer<ComposerModel> composer = composer_;
    QPointer<HostModel> host = host_;
    bool ok = false;
    QString failure;
    try {
        if (!host) throw HostConnectionError::closed();
        if (!self) throw Error(noFriendRoute);
        if (self->sendToFriendChat) co_await self->sendToFriendChat(self->sessionId_, text.toStdString());
        else co_await host->sendToFriendChat(self->sessionId_, text.toStdString());
        ok = true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (composer) {
        if (!ok) {
            composer->restore(text, {}, {});
            composer->setError(failure);
        }
        composer->setSending(false);
    }
    if (self) emit sendFinished(ok);
}

void ChatController::reply(const QString& quote) {
    if (!composer_) return;
    if (!isFriendChat()) return composer_->startReply(quote);
    // A friend chat has no reply chips: the quoted reply becomes the text.
    SelectionReply r{QUuid::createUuid(), quote, composer_->text(), {}};
    composer_->setText(r.markdown());
}

QCoro::Task<void> ChatController::performing(QCoro::Task<void> task, QPointer<ComposerModel> composer, bool reports) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        if (reports && composer) composer->setError(QString::fromUtf8(e.what()));
    }
}

void ChatController::perform(QCoro::Task<void> task, bool reports) { performing(std::move(task), composer_, reports); }

void ChatController::stop() {
    if (!host_) return;
    if (isFriendChat()) {
        perform(cancelFriendChat ? cancelFriendChat(sessionId_) : host_->cancelFriendChat(sessionId_), false);
        return;
    }
    perform(host_->cancel(sessionId_), false);
}

bool ChatController::escape() {
    if (isFriendChat() || !isTurnActive()) return false;
    stop();
    return true;
}

void ChatController::setMode(const QString& modeId) {
    if (host_) perform(host_->setMode(sessionId_, modeId.toStdString()), false);
}

void ChatController::setConfig(const QString& configId, const QString& value) {
    if (host_) perform(host_->setConfig(sessionId_, configId.toStdString(), value.toStdString()), false);
}

void ChatController::setAccount(std::optional<std::string> accountId) {
    if (host_) perform(host_->setAccount(sessionId_, std::move(accountId)), true);
}

void ChatController::setAccountTag(const QString& tag) { setAccount(ClaudeAccountText::accountId(tag)); }

void ChatController::setLimitRetry(bool enabled) {
    if (host_) perform(host_->setLimitRetry(sessionId_, enabled), true);
}

void ChatController::cancelSubagent(const std::string& id) {
    if (host_) perform(host_->cancelSubagent(sessionId_, id), false);
}

void ChatController::stopBackgroundTask(const QString& id) {
    if (host_) perform(host_->stopBackgroundTask(sessionId_, id.toStdString()), false);
}

void ChatController::cancelAlarm(const QString& id) {
    if (host_) perform(host_->cancelAlarm(sessionId_, id.toStdString()), false);
}

void ChatController::fork(std::int64_t upToSeq) {
    if (!host_) return;
    auto run = [](QPointer<ChatController> self, QPointer<HostModel> host, QPointer<ComposerModel> composer,
                  std::string id, std::int64_t seq) -> QCoro::Task<void> {
        try {
            auto made = co_await host->fork(id, seq);
            if (self) emit self->openSessionRequested(QString::fromStdString(made.id));
        } catch (const std::exception& e) {
            if (composer) composer->setError(QString::fromUtf8(e.what()));
        }
    };
    run(this, host_, composer_, sessionId_, upToSeq);
}

void ChatController::clearFork() {
    if (host_) perform(host_->clearFork(sessionId_), true);
}

void ChatController::discardPanelEvent(PanelEvent event) {
    if (host_) perform(host_->discardPanelEvent(std::move(event)), true);
}

void ChatController::discardPanelEvent(int index) {
    auto events = pendingPanelEvents();
    if (index >= 0 && std::size_t(index) < events.size()) discardPanelEvent(events[std::size_t(index)]);
}

void ChatController::answer(const std::string& promptId, PromptAnswer answer) {
    if (host_) perform(host_->answer(sessionId_, promptId, std::move(answer)), true);
}

} // namespace mgkit
