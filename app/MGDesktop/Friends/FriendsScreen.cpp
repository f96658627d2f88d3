/*
 * Turns the friends data of the host directory into rows, a page name and texts for QML, and turns
 * calls from QML into changes of the friends navigation or requests to the controller. update()
 * reads directory(), fills the three row lists and then emits changed, which tells QML to read the
 * properties again. Page, alert and account are not cached here: their getters ask directory() or
 * friends() on each call. While app_ is null the lists are empty, page() is "list" and the actions
 * do nothing.
 */
#include "MGDesktop/Friends/FriendsScreen.hpp"

#include "MGKit/Directory/HostDirectory.hpp"

namespace mgdesktop {

using mgkit::qs;

// Each list of names labels the row values by position, so update() must push its values in
// exactly this order. In friends_, for example, the fourth value is the number for "pending" and
// the fifth the row's name for "name".
FriendsScreen::FriendsScreen(QObject* parent)
    : FriendsPart(parent), requests_(new FriendRows({"title", "text", "declineName", "acceptName"}, this)),
      friends_(new FriendRows({"handle", "title", "presence", "pending", "name"}, this)),
      sent_(new FriendRows({"title", "symbol", "withdrawName"}, this)) {}

// Rebuilds all three lists from scratch. Without app_ the vectors stay empty, so the sync calls
// below clear whatever the lists showed before. A request titled "sam" gets the text "sam wants to
// be your friend" and the button names "decline-request-sam" and "accept-request-sam".
void FriendsScreen::update() {
    std::vector<FriendRows::Row> requests, people, sent;
    if (app_) {
        const auto& dir = directory();
        for (const auto& r : dir.incomingRequests()) {
            const auto t = mgkit::title(r);
            requests.push_back({qs(r.id), {t, t + QStringLiteral(" wants to be your friend"),
                                           QStringLiteral("decline-request-") + t, QStringLiteral("accept-request-") + t}});
        }
        for (const auto& f : dir.friends())
            people.push_back({qs(f.handle), {qs(f.handle), QStringLiteral("@") + qs(f.handle), mgkit::presence(f),
                                              pendingApprovals(f.handle), QStringLiteral("friend-row-") + qs(f.handle)}});
        for (const auto& r : dir.outgoingRequests()) {
            const auto t = mgkit::title(r);
            sent.push_back({qs(r.id), {t, r.email ? QStringLiteral("envelope") : QStringLiteral("person"),
                                       QStringLiteral("withdraw-request-") + t}});
        }
    }
    // The lists are synced before changed is emitted because friendsFooter() reads
    // friends_->count(); emitted earlier, it would make the footer follow the old count.
    requests_->sync(std::move(requests));
    friends_->sync(std::move(people));
    sent_->sync(std::move(sent));
    emit changed();
}

bool FriendsScreen::hasAccount() const { return app_ && directory().account().has_value(); }

QString FriendsScreen::accountHandle() const {
    // An empty string stands for both no app and no account, so a caller that must tell whether
    // there is an account asks hasAccount(). ownHandle() does that and returns an empty string
    // instead of a lone "@".
    auto a = app_ ? directory().account() : std::nullopt;
    return a ? qs(a->handle) : QString();
}

QString FriendsScreen::ownHandle() const { return hasAccount() ? QStringLiteral("@") + accountHandle() : QString(); }

QString FriendsScreen::friendsFooter() const {
    // The hint is for an empty friends list only; open requests in either direction do not hide
    // it.
    if (friends_->count() > 0) return {};
    return QStringLiteral("Add friends by their handle or invite them by email. You decide per project what their "
                          "agents may do.");
}

// Adds up the prompts over all chats the directory returns for this handle. Chats with 2 and 1
// pending prompts give 3, and a chat whose session has no friend_ part adds nothing. update() puts
// the sum into the friend's row.
int FriendsScreen::pendingApprovals(const std::string& handle) const {
    if (!app_) return 0;
    int n = 0;
    for (const auto& c : directory().ownerFriendChats(handle))
        if (c.session.friend_) n += static_cast<int>(c.session.friend_->pendingPrompts.size());
    return n;
}

// The last route of the path is the page on show, and null means the list. The pointer refers into
// the path itself, so it must not be kept across a push or pop.
const mgkit::FriendsRoute* FriendsScreen::top() const {
    if (!app_ || friends().path().empty()) return nullptr;
    return &friends().path().back();
}

QString FriendsScreen::page() const {
    const auto* r = top();
    if (!r) return QStringLiteral("list");
    const auto& dir = directory();
    using C = mgkit::FriendsRoute::Case;
    switch (r->kind) {
    case C::friendPage: return QStringLiteral("friend");
    // A route can outlive the chat it names, so the two chat cases look the chat up on every call
    // and give "missing" once the directory no longer finds it. The route stays on the path, so
    // back() still works from there.
    case C::ownerChat:
        return dir.ownerFriendChat(r->hostId, r->sessionId) ? QStringLiteral("ownerChat") : QStringLiteral("missing");
    case C::senderChat:
        return dir.senderFriendChat(r->hostId, r->sessionId) ? QStringLiteral("senderChat") : QStringLiteral("missing");
    }
    // Reached only if kind holds none of the values handled above; the list is the fallback.
    return QStringLiteral("list");
}

QString FriendsScreen::pageHandle() const { return top() ? qs(top()->handle) : QString(); }
QString FriendsScreen::pageHostId() const { return top() ? qs(top()->hostId) : QString(); }
QString FriendsScreen::pageSessionId() const { return top() ? qs(top()->sessionId) : QString(); }
bool FriendsScreen::canGoBack() const { return top() != nullptr; }

bool FriendsScreen::showsAlert() const {
    // An error that occurs while a sheet is open does not raise the alert. It stays available
    // through errorText(), and the alert condition holds once the sheet is gone if the error is
    // still set.
    return app_ && friends().hasError() && !friends().sheet();
}

QString FriendsScreen::errorText() const { return app_ ? friends().errorText() : QString(); }

bool FriendsScreen::confirmsDeletion() const { return app_ && friends().confirmsAccountDeletion(); }

QString FriendsScreen::deleteTitle() const {
    return QStringLiteral("Delete @") + accountHandle() + QStringLiteral("?");
}

QString FriendsScreen::deleteMessage() const {
    return QStringLiteral("Your handle @") + accountHandle() +
           QStringLiteral(", its email address, your friend requests and invites, and your friendships are deleted ") +
           QStringLiteral("from the relay for good, and all your hosts forget the account. This cannot be undone.");
}

// The keys are the names the view looks the labels up by, so renaming one means changing the view
// too. Nothing here depends on the screen's state, which is why the property can be CONSTANT.
QVariantMap FriendsScreen::texts() {
    return {
        {"title", FriendsText::title},
        {"symbol", FriendsText::symbol},
        {"yourHandle", QStringLiteral("Your handle")},
        {"requests", QStringLiteral("Requests")},
        {"friends", QStringLiteral("Friends")},
        {"sent", QStringLiteral("Sent")},
        {"addFriend", QStringLiteral("Add Friend\u2026")},
        {"decline", QStringLiteral("Decline")},
        {"accept", QStringLiteral("Accept")},
        {"withdraw", QStringLiteral("Withdraw")},
        {"deleteAccount", QStringLiteral("Delete Account\u2026")},
        {"deleteFooter", QStringLiteral("Deletes your handle and everything tied to it from the relay.")},
        {"confirmDelete", QStringLiteral("Delete Account")},
        {"cancel", QStringLiteral("Cancel")},
        {"alertTitle", QStringLiteral("Something went wrong")},
        {"ok", QStringLiteral("OK")},
        {"badgeHelp", QStringLiteral("Messages waiting for your approval")},
        {"chatNotFound", QStringLiteral("Chat not found")},
        {"chatNotFoundSymbol", QStringLiteral("bubble.left.and.exclamationmark.bubble.right")},
        {"back", QStringLiteral("Back")},
    };
}

void FriendsScreen::openFriend(const QString& handle) {
    if (app_) friends().push(mgkit::FriendsRoute::friendOf(handle.toStdString()));
}

void FriendsScreen::acceptRequest(int row) {
    if (!app_) return;
    // update() fills the rows from this same list in the same order, so the row number serves
    // directly as the index. A negative row or one past the end is ignored.
    const auto all = directory().incomingRequests();
    if (row >= 0 && row < static_cast<int>(all.size())) controller().respond(all[static_cast<std::size_t>(row)], true);
}

void FriendsScreen::declineRequest(int row) {
    if (!app_) return;
    const auto all = directory().incomingRequests();
    if (row >= 0 && row < static_cast<int>(all.size())) controller().respond(all[static_cast<std::size_t>(row)], false);
}

// Uses the same respond() call with false as declining does; only the list the request comes from
// differs.
void FriendsScreen::withdraw(int row) {
    if (!app_) return;
    const auto all = directory().outgoingRequests();
    if (row >= 0 && row < static_cast<int>(all.size())) controller().respond(all[static_cast<std::size_t>(row)], false);
}

void FriendsScreen::addFriend() {
    if (app_) friends().setSheet(mgkit::FriendsSheet::addFriend());
}

void FriendsScreen::askDeletion() {
    if (app_) friends().setConfirmsAccountDeletion(true);
}

void FriendsScreen::confirmDeletion() {
    if (!app_) return;
    // The question is closed first, so the confirmation does not stay up while the account is
    // being deleted.
    friends().setConfirmsAccountDeletion(false);
    controller().deleteAccount();
}

void FriendsScreen::cancelDeletion() {
    if (app_) friends().setConfirmsAccountDeletion(false);
}

void FriendsScreen::dismissError() {
    if (app_) friends().clearError();
}

void FriendsScreen::back() {
    if (app_) friends().pop();
}

} // namespace mgdesktop
