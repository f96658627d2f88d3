#include "mgd/claude_accounts/state.hpp"

#include <memory>
#include <vector>

#include "mgd/app/app.hpp"

namespace mgd::claude_accounts {

namespace {

// Kept beside the host rather than in it; a weak reference per host, so a host opened later at
// the same address never finds an earlier one's logins.
struct Entry {
    std::weak_ptr<app::App> host;
    std::unique_ptr<State> state;
};

} // namespace

State& state(app::App& app) {
    static std::mutex mutex;
    static std::vector<Entry> entries;
    std::weak_ptr<app::App> host = app.weak_from_this();
    std::lock_guard lock(mutex);
    std::erase_if(entries, [](const Entry& e) { return e.host.expired(); });
    for (auto& e : entries)
        if (!e.host.owner_before(host) && !host.owner_before(e.host))
            return *e.state;
    entries.push_back({std::move(host), std::make_unique<State>()});
    return *entries.back().state;
}

} // namespace mgd::claude_accounts
