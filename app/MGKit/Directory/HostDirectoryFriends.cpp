// The friends state across hosts: the connected hosts that hold the relay account, the merged
// friends and requests, both kinds of friend chats, and copying the account between hosts.
#include <algorithm>
#include <set>

#include <QPointer>

#include "MGKit/Directory/HostDirectory.hpp"

namespace mgkit {

namespace {

// Both the friends state and an account in it are required, so code that loops over accountHosts
// may use h->friends() without a null check.
bool holdsAccount(const HostModel& h) { return h.friends() && h.friends()->account; }

// Keeps the first value for each key and the order of the input. Callers collect in the order of
// hosts_, so when two hosts report the same key, the earlier host's version wins.
template <class T, class Key>
std::vector<T> firstOfEach(std::vector<T> all, Key key) {
    std::set<std::string> seen;
    std::vector<T> out;
    for (auto& v : all)
        if (seen.insert(key(v)).second) out.push_back(std::move(v));
    return out;
}

} // namespace

std::vector<HostModel*> HostDirectory::accountHosts() const {
    std::vector<HostModel*> out;
    for (auto* h : hosts_)
        if (h->isConnected() && holdsAccount(*h)) out.push_back(h);
    return out;
}

// Takes the first in host order, so the answer can change when that host disconnects.
HostModel* HostDirectory::friendsHost() const {
    auto hosts = accountHosts();
    return hosts.empty() ? nullptr : hosts.front();
}

std::optional<mg_proto::friends::Account> HostDirectory::account() const {
    auto* h = friendsHost();
    if (!h) return std::nullopt;
    return h->friends()->account;
}

std::vector<mg_proto::friends::Friend> HostDirectory::friends() const {
    std::vector<mg_proto::friends::Friend> all;
    for (auto* h : accountHosts()) all.insert(all.end(), h->friends()->friends.begin(), h->friends()->friends.end());
    // The same friend can be reported by several hosts, so the handle serves as the key; the sort
    // that follows then never meets two equal handles.
    auto out = firstOfEach(std::move(all), [](const auto& f) { return f.handle; });
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.handle < b.handle; });
    return out;
}

std::optional<mg_proto::friends::Friend> HostDirectory::friendNamed(const std::string& handle) const {
    for (auto& f : friends())
        if (f.handle == handle) return f;
    return std::nullopt;
}

std::vector<FriendRequest> HostDirectory::incomingRequests() const {
    std::vector<FriendRequest> all;
    for (auto* h : accountHosts()) all.insert(all.end(), h->friends()->incoming.begin(), h->friends()->incoming.end());
    // A request seen by two hosts appears once, in the order the hosts report it.
    return firstOfEach(std::move(all), [](const auto& r) { return r.id; });
}

std::vector<FriendRequest> HostDirectory::outgoingRequests() const {
    std::vector<FriendRequest> all;
    for (auto* h : accountHosts()) all.insert(all.end(), h->friends()->outgoing.begin(), h->friends()->outgoing.end());
    return firstOfEach(std::move(all), [](const auto& r) { return r.id; });
}

int HostDirectory::friendsBadge() const {
    int n = static_cast<int>(incomingRequests().size());
    // Requests are merged but prompts are added up per host, including hosts without the account.
    // One request known to two hosts, with 1 and 2 prompts waiting there, gives 1 + 3 = 4.
    for (auto* h : hosts_) n += h->pendingFriendPrompts();
    return n;
}

std::vector<OwnerFriendChat> HostDirectory::ownerFriendChats(const std::optional<std::string>& handle) const {
    std::vector<OwnerFriendChat> out;
    // Chats are not merged, and hosts need neither a connection nor the account: each chat stays
    // paired with the host that holds it.
    for (auto* h : hosts_)
        for (auto& s : h->friendSessions(handle)) out.push_back(OwnerFriendChat{h, std::move(s)});
    // Newest activity first; chats with equal times keep the order of their hosts.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.session.lastActivityAt > b.session.lastActivityAt;
    });
    return out;
}

std::vector<SenderFriendChat> HostDirectory::senderFriendChats(const std::string& handle) const {
    std::vector<SenderFriendChat> out;
    for (auto* h : hosts_) {
        // A host without a friends state has no chats to offer, and reading them would go through
        // a null value.
        if (!h->friends()) continue;
        for (const auto& c : h->friends()->chats)
            if (c.handle == handle) out.push_back(SenderFriendChat{h, c});
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.chat.session.lastActivityAt > b.chat.session.lastActivityAt;
    });
    return out;
}

std::optional<OwnerFriendChat> HostDirectory::ownerFriendChat(const std::string& hostId, const std::string& sessionId) const {
    auto* h = host(hostId);
    if (!h) return std::nullopt;
    auto s = h->sessions().find(sessionId);
    if (s == h->sessions().end()) return std::nullopt;
    return OwnerFriendChat{h, s->second};
}

std::optional<SenderFriendChat> HostDirectory::senderFriendChat(const std::string& hostId, const std::string& sessionId) const {
    auto* h = host(hostId);
    if (!h) return std::nullopt;
    // The chat is copied into the result, so the result does not depend on this pointer staying
    // valid.
    const auto* c = h->friendChat(sessionId);
    if (!c) return std::nullopt;
    return SenderFriendChat{h, *c};
}

// Picks the host an account could be copied from. Null means either that this host already has one
// or that no other connected host does.
HostModel* HostDirectory::accountSource(const HostModel& host) const {
    if (holdsAccount(host)) return nullptr;
    for (auto* h : accountHosts())
        if (h->id() != host.id()) return h;
    return nullptr;
}

QCoro::Task<void> HostDirectory::copyAccount(HostModel* source, HostModel* destination) {
    if (!source || !source->hasConnection()) throw HostConnectionError::closed();
    // The destination may be deleted while the export is awaited. The guarded pointer shows this,
    // and the exported secret is then dropped without being sent.
    QPointer<HostModel> to(destination);
    auto secret = co_await source->exportAccount();
    if (!to) throw HostConnectionError::closed();
    co_await to->importAccount(std::move(secret));
}

} // namespace mgkit
