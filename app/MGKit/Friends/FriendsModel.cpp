/*
 * Holds the state the friends screens show and announces changes through signals. The setters
 * compare first and emit only on a real change, and both show overloads end in setPath, so they
 * follow the same rule. The pending access map is shared with the controller's sender: holdAccess
 * records a wish, the sender sets the flags on the entry, and dropAccess or settleAccess removes
 * it.
 */
#include "MGKit/Friends/FriendsModel.hpp"

#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

QString rawValue(FriendsSheet::Case kind) {
    switch (kind) {
    case FriendsSheet::Case::addFriend: return QStringLiteral("addFriend");
    case FriendsSheet::Case::ask: return QStringLiteral("ask");
    case FriendsSheet::Case::invite: return QStringLiteral("invite");
    case FriendsSheet::Case::createHandle: return QStringLiteral("createHandle");
    }
    return {};
}

FriendsModel::FriendsModel(QObject* parent) : QObject(parent) {}

void FriendsModel::setPath(std::vector<FriendsRoute> path) {
    if (path == path_) return;
    path_ = std::move(path);
    emit pathChanged();
}

// Not compared with the current last page: pushing the same route twice gives two pages.
void FriendsModel::push(FriendsRoute route) {
    path_.push_back(std::move(route));
    emit pathChanged();
}

void FriendsModel::pop() {
    if (path_.empty()) return;
    path_.pop_back();
    emit pathChanged();
}

void FriendsModel::show(std::optional<FriendsRoute> route) {
    std::vector<FriendsRoute> p;
    if (route) p.push_back(std::move(*route));
    setPath(std::move(p));
}

void FriendsModel::show(const std::optional<std::string>& sessionId, const HostModel* host) {
    if (!sessionId || !host) return setPath({});
    show(routeOf(*sessionId, *host));
}

// The host's own sessions are looked at first, so an id known in both places opens as the owner's
// chat. A session without `friend_` falls through to the second lookup.
std::optional<FriendsRoute> FriendsModel::routeOf(const std::string& sessionId, const HostModel& host) {
    if (auto s = host.sessions().find(sessionId); s != host.sessions().end() && s->second.friend_)
        return FriendsRoute::ownerChat(host.id(), sessionId);
    if (host.friendChat(sessionId)) return FriendsRoute::senderChat(host.id(), sessionId);
    return std::nullopt;
}

void FriendsModel::setSheet(std::optional<FriendsSheet> sheet) {
    if (sheet == sheet_) return;
    sheet_ = std::move(sheet);
    emit sheetChanged();
}

void FriendsModel::setError(std::optional<QString> error) {
    if (error == error_) return;
    error_ = std::move(error);
    emit errorChanged();
}

void FriendsModel::setConfirmsAccountDeletion(bool on) {
    if (on == confirmsAccountDeletion_) return;
    confirmsAccountDeletion_ = on;
    emit confirmsAccountDeletionChanged();
}

FriendsModel::PendingAccess* FriendsModel::pendingAccess(const std::string& key) {
    auto it = pendingAccess_.find(key);
    return it == pendingAccess_.end() ? nullptr : &it->second;
}

// Leaves `running` as it was, which is how the caller learns that a sender is already at work. The
// reference points into a std::map, so adding other keys does not move it; erasing this key ends
// it.
FriendsModel::PendingAccess& FriendsModel::holdAccess(const std::string& key, FriendAccess access) {
    auto& p = pendingAccess_[key];
    p.latest = std::move(access);
    p.dirty = true;
    emit pendingAccessChanged();
    return p;
}

void FriendsModel::dropAccess(const std::string& key) {
    if (pendingAccess_.erase(key)) emit pendingAccessChanged();
}

void FriendsModel::settleAccess() {
    // Entries still dirty or running stay: erasing one would lose a change not yet sent, or hide
    // one not yet answered.
    const auto n = std::erase_if(pendingAccess_, [](const auto& e) { return !e.second.running && !e.second.dirty; });
    if (n) emit pendingAccessChanged();
}

} // namespace mgkit
