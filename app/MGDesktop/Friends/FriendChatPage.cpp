/*
 * Resolves kind, host id and session id to a chat in the host directory and derives from it what
 * the page shows. The chat is not cached: the getters look it up on each call, and since kind must
 * match, at most one of ownerChat and senderChat has a value. A changed input runs update, which
 * refills the approval rows, emits changed and then marks an unread owner chat as read. Approvals
 * come back as row numbers and go to the friends controller.
 */
#include "MGDesktop/Friends/FriendChatPage.hpp"

#include "MGKit/Directory/HostDirectory.hpp"

namespace mgdesktop {

namespace {
using mgkit::qs;

// Holds only a guarded host pointer and its own copy of the session id, so it can finish after the
// page is gone. The caller drops the task; QCoro starts it at once and lets it run on.
QCoro::Task<void> markingRead(QPointer<mgkit::HostModel> host, std::string sessionId) {
    // Best effort: a chat that stays unread is marked again when it next turns unread.
    try {
        if (host) co_await host->markSessionRead(std::move(sessionId));
    } catch (const std::exception&) {
    }
}
} // namespace

FriendChatPage::FriendChatPage(QObject* parent)
    : FriendsPart(parent), approvals_(new FriendRows({"promptId", "asks", "text"}, this)) {}

void FriendChatPage::setKind(const QString& kind) {
    if (kind == kind_) return;
    kind_ = kind;
    emit inputsChanged();
    update();
}

void FriendChatPage::setHostId(const QString& id) {
    if (id == hostId_) return;
    hostId_ = id;
    emit inputsChanged();
    update();
}

void FriendChatPage::setSessionId(const QString& id) {
    if (id == sessionId_) return;
    sessionId_ = id;
    // The mark belongs to one chat. Without this reset, going from one unread chat straight to
    // another would leave the second unmarked.
    marked_ = false;
    emit inputsChanged();
    update();
}

std::optional<mgkit::OwnerFriendChat> FriendChatPage::ownerChat() const {
    if (!app_ || kind_ != QLatin1String("owner")) return std::nullopt;
    return directory().ownerFriendChat(hostId_.toStdString(), sessionId_.toStdString());
}

std::optional<mgkit::SenderFriendChat> FriendChatPage::senderChat() const {
    if (!app_ || kind_ != QLatin1String("sender")) return std::nullopt;
    return directory().senderFriendChat(hostId_.toStdString(), sessionId_.toStdString());
}

void FriendChatPage::update() {
    std::vector<FriendRows::Row> rows;
    // For a sender chat, or an owner chat without friend data, rows stays empty and the sync below
    // clears the list.
    if (auto c = ownerChat(); c && c->session.friend_) {
        const auto asks = QStringLiteral("@") + qs(c->session.friend_->handle) + QStringLiteral(" asks");
        for (const auto& p : c->session.friend_->pendingPrompts)
            rows.push_back({qs(p.id), {qs(p.id), asks, mgkit::approvalText(p)}});
    }
    approvals_->sync(std::move(rows));
    emit changed();
    markRead();
}

void FriendChatPage::markRead() {
    auto c = ownerChat();
    if (!c || !c->session.unread) {
        marked_ = false;
        return;
    }
    // Once each time it turns unread: the host's answer clears the flag, the next unread marks again.
    if (marked_) return;
    // Set before the request starts, so updates that arrive while it runs send no second one. A
    // failure leaves it set too: the next try waits until an update finds the chat read, or the
    // session id changes.
    marked_ = true;
    markingRead(c->host, c->session.id);
}

// Null until the inputs name an existing chat, even when the host itself is known.
mgkit::HostModel* FriendChatPage::host() const {
    if (!app_ || !found()) return nullptr;
    return app_->hosts()->host(hostId_.toStdString());
}

bool FriendChatPage::found() const { return ownerChat().has_value() || senderChat().has_value(); }

QString FriendChatPage::title() const {
    if (auto c = ownerChat()) return qs(c->session.title);
    if (auto c = senderChat()) return mgkit::title(c->chat);
    return {};
}

QString FriendChatPage::banner() const {
    auto c = ownerChat();
    if (!c || !c->session.friend_) return {};
    return QStringLiteral("@") + qs(c->session.friend_->handle) + QStringLiteral("'s chat \u00B7 ") +
           mgkit::title(c->session.friend_->level);
}

QString FriendChatPage::waitingText() const {
    auto c = senderChat();
    if (!c || !c->chat.session.friend_ || c->chat.session.friend_->pendingPrompts.empty()) return {};
    return QStringLiteral("Waiting for @") + qs(c->chat.handle) + QStringLiteral(" to approve");
}

QString FriendChatPage::removeHelp() const {
    auto c = senderChat();
    if (!c) return {};
    return QStringLiteral("Forget this chat here; it stays on @") + qs(c->chat.handle) + QStringLiteral("'s host");
}

QVariantMap FriendChatPage::texts() {
    return {
        {"bannerSymbol", QStringLiteral("person.2")},
        {"stop", QStringLiteral("Stop")},
        {"stopSymbol", QStringLiteral("stop.circle")},
        {"asksSymbol", QStringLiteral("hand.raised.fill")},
        {"approve", QStringLiteral("Approve")},
        {"decline", QStringLiteral("Decline")},
        {"waitingSymbol", QStringLiteral("hourglass")},
        {"removeChat", QStringLiteral("Remove Chat")},
        {"removeSymbol", QStringLiteral("trash")},
    };
}

// Rows index pendingPrompts in the order update listed them. The bounds are checked against the
// current list, which may have shrunk since the row was drawn, and a negative row must be refused
// before the cast makes it a huge index.
std::optional<mg_proto::domain::QueuedPrompt> FriendChatPage::promptAt(int row) const {
    auto c = ownerChat();
    if (!c || !c->session.friend_ || row < 0 || row >= static_cast<int>(c->session.friend_->pendingPrompts.size()))
        return std::nullopt;
    return c->session.friend_->pendingPrompts[static_cast<std::size_t>(row)];
}

void FriendChatPage::approve(int row) {
    // promptAt has a value only when ownerChat has one, and nothing runs between the two calls, so
    // the second lookup can be dereferenced.
    if (auto p = promptAt(row)) controller().approve(*p, *ownerChat());
}

void FriendChatPage::decline(int row) {
    if (auto p = promptAt(row)) controller().decline(*p, *ownerChat());
}

void FriendChatPage::removeChat() {
    if (auto c = senderChat()) controller().removeChat(*c);
}

} // namespace mgdesktop
