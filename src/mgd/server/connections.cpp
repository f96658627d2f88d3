/*
 * Keeps one process-wide, mutex-guarded table of weak references to connections, keyed by
 * connection id, and closes those matching a device key or a friend handle. Admission enters a
 * connection; the closing calls collect strong references under the lock and close them after
 * releasing it. Expired entries stay until a prune, which runs on each close or count and after
 * enough inserts.
 */
#include "mgd/server/connections.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mgd/app/app.hpp"

namespace mgd::server::connections {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::uint64_t, std::weak_ptr<server::ClientConnection>> by_id;
    std::size_t inserts_since_prune = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Under the lock.
void prune(Registry& r) {
    for (auto it = r.by_id.begin(); it != r.by_id.end();)
        it = it->second.expired() ? r.by_id.erase(it) : std::next(it);
    r.inserts_since_prune = 0;
}

} // namespace

void track(const server::ConnectionPtr& connection) {
    if (!connection)
        return;
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto [it, inserted] = r.by_id.try_emplace(connection->id, connection);
    // Bounds the dead entries when nobody closes or counts: the 64th new id since the last prune
    // sweeps the table.
    if (inserted && ++r.inserts_since_prune >= 64)
        prune(r);
}

void admitted(app::App& app, const server::ConnectionPtr& connection) {
    // Tracked before the store lookup, so that a revoke landing after the lookup finds the
    // connection in the table.
    track(connection);
    // Friends' hosts have no device entry.
    if (!connection->friend_handle && !app.store.get_text(store::Table::Devices, connection->key))
        connection->close("device revoked");
}

namespace {

template <class Match>
std::size_t close_where(Match match, std::string_view reason) {
    std::vector<server::ConnectionPtr> targets;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        prune(r);
        for (auto& [id, weak] : r.by_id)
            if (auto c = weak.lock(); c && match(id, *c))
                targets.push_back(std::move(c));
    }
    // Closed outside the lock: a closer may run arbitrary clean-up.
    for (auto& c : targets)
        c->close(std::string(reason));
    return targets.size();
}

} // namespace

std::size_t close_device(std::string_view key, std::optional<std::uint64_t> except, std::string_view reason) {
    // An empty `except` differs from every id, so no connection is spared.
    return close_where([&](std::uint64_t id, const server::ClientConnection& c) { return c.key == key && id != except; },
                       reason);
}

std::size_t close_friend(std::string_view handle, std::string_view reason) {
    // An unset friend_handle equals no string, so a connection without one never matches, even for
    // an empty `handle`.
    return close_where([&](std::uint64_t, const server::ClientConnection& c) { return c.friend_handle == handle; },
                       reason);
}

std::size_t live() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    prune(r);
    return r.by_id.size();
}

} // namespace mgd::server::connections
