#include "MGKit/Workspace/ChatViewModel.hpp"

namespace mgkit {

void ChatViewModel::setHost(HostModel* host) {
    if (host == host_) return;
    host_ = host;
    emit inputsChanged();
    restart();
}

void ChatViewModel::setSessionId(const QString& id) {
    if (id.toStdString() == sessionId_) return;
    sessionId_ = id.toStdString();
    emit inputsChanged();
    restart();
}

void ChatViewModel::setMarksRead(bool on) {
    if (on == marksRead_) return;
    marksRead_ = on;
    emit inputsChanged();
    checkUnread();
}

QString ChatViewModel::title() const {
    if (!host_) return {};
    auto it = host_->sessions().find(sessionId_);
    return it == host_->sessions().end() ? QString() : QString::fromStdString(it->second.title);
}

bool ChatViewModel::exists() const { return host_ && host_->sessions().contains(sessionId_); }

void ChatViewModel::restart() {
    disconnect(watch_);
    const auto generation = ++generation_;
    if (!host_ || sessionId_.empty()) return;
    watch_ = connect(host_, &HostModel::sessionsChanged, this, [this] {
        emit sessionChanged();
        checkUnread();
    });
    emit sessionChanged();
    load(generation);
    // After the view has set all its inputs: a screen that marks the chat itself says so in the
    // same breath as it names the chat.
    QMetaObject::invokeMethod(this, &ChatViewModel::checkUnread, Qt::QueuedConnection);
}

QCoro::Task<void> ChatViewModel::load(unsigned generation) {
    QPointer<ChatViewModel> self(this);
    QPointer<HostModel> host = host_;
    const auto id = sessionId_;
    co_await host->loadJournal(id);
    // A chat on a friend's host offers no slash commands.
    if (!self || !host || generation != self->generation_ || host->friendChat(id)) co_return;
    try {
        co_await host->loadCommands(id);
    } catch (...) {
    }
}

void ChatViewModel::checkUnread() {
    if (!host_ || marking_ || !marksRead_) return;
    auto it = host_->sessions().find(sessionId_);
    if (it == host_->sessions().end() || !it->second.unread) return;
    marking_ = true;
    ++markedRead_;
    QPointer<ChatViewModel> self(this);
    QPointer<HostModel> host = host_;
    auto run = [](QPointer<ChatViewModel> self, QPointer<HostModel> host, std::string id) -> QCoro::Task<void> {
        try {
            if (host) co_await host->markSessionRead(id);
        } catch (...) {
            // The flag stays as the host reports it; the next change to unread tries again.
        }
        if (self) self->marking_ = false;
    };
    run(self, host, sessionId_);
}

} // namespace mgkit
