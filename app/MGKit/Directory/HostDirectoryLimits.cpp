// The login the user works with and the usage-limit sources of every host.
#include <algorithm>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Layout/WorkspaceLayout.hpp"
#include "MGKit/Records/RateLimitSources.hpp"

namespace mgkit {

std::optional<ClaudeLoginRef> HostDirectory::currentLogin(const LoginContext& context) const {
    HostModel* h = context.hostId ? host(*context.hostId) : nullptr;
    // An unknown host id is treated like a missing one: the first host stands in, and only an
    // empty directory gives no login.
    if (!h && !hosts_.empty()) h = hosts_.front();
    if (!h) return std::nullopt;
    auto chatId = context.sessionId;
    // An explicit session goes before the selected tab, which is consulted only when the context
    // names no session.
    if (!chatId && context.workspaceId) {
        // The workspace's selected tab, when it is a chat.
        if (auto tab = h->selectedTab(*context.workspaceId); tab && tab->kind() == WorkspaceTab::Kind::session)
            chatId = tab->name();
    }
    // A chat id that this host has no session for does not end the search; the login that a new
    // chat would use is taken instead.
    if (chatId)
        if (auto s = h->sessions().find(*chatId); s != h->sessions().end()) return login(h->id(), s->second);
    std::optional<std::string> projectId;
    if (context.workspaceId)
        if (auto w = h->workspaces().find(*context.workspaceId); w != h->workspaces().end()) projectId = w->second.projectId;
    auto project = [h](const std::string& id) -> const Project* {
        auto p = h->projects().find(id);
        return p == h->projects().end() ? nullptr : &p->second;
    };
    // An unknown workspace leaves projectId empty, so the account is then chosen without a
    // project.
    return ClaudeLoginRef{h->id(), newChatAccountId(project, h->claudeAccounts(), projectId)};
}

std::vector<RateLimitSource> HostDirectory::rateLimitSources(const std::optional<ClaudeLoginRef>& current) const {
    std::vector<RateLimitSource> out;
    for (auto* h : hosts_) {
        auto own = mgkit::rateLimitSources(h->id(), h->hostNameText(), h->info(), h->claudeAccounts(), current);
        out.insert(out.end(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    }
    // Moves the current sources to the front and keeps host order within both groups: a, b
    // (current), c becomes b, a, c.
    std::stable_partition(out.begin(), out.end(), [](const RateLimitSource& s) { return s.isCurrent; });
    return out;
}

} // namespace mgkit
