/*
 * Picks the account a new chat starts on and gathers one host's rate limits into a list for
 * display. Throughout, a login reference with a host but no account id means that host's main
 * login.
 */
#include "MGKit/Records/RateLimitSources.hpp"

#include "MGKit/Records/Coding.hpp"

namespace mgkit {

QString RateLimitSource::title() const { return hostName + qs(labelSeparator) + accountTitle; }

ClaudeLoginRef login(const std::string& hostId, const AgentSession& session) { return {hostId, session.accountId}; }

std::optional<std::string> newChatAccountId(const std::function<const Project*(const std::string&)>& project,
                                            const ClaudeAccounts& accounts, const std::optional<std::string>& projectId) {
    if (projectId) {
        // A project that is not held or has no last choice falls through to the default; a
        // recorded choice is returned as it stands.
        if (const Project* p = project(*projectId); p && p->lastAccount) return p->lastAccount->accountId;
    }
    return defaultAccountId(accounts);
}

std::vector<RateLimitSource> rateLimitSources(const std::string& hostId, const QString& hostName,
                                              const std::optional<HostInfo>& info, const ClaudeAccounts& accounts,
                                              const std::optional<ClaudeLoginRef>& current) {
    std::vector<RateLimitSource> out;
    // Also guards the reads of `current` below, which happen only when this is true.
    const bool currentHere = current && current->hostId == hostId;
    if (info && info->rateLimits)
        out.push_back({{hostId, std::nullopt}, hostName, ClaudeAccountText::main(accounts.main), *info->rateLimits,
                       currentHere && !current->accountId});
    for (const auto& a : accounts.accounts) {
        if (!a.rateLimits) continue;
        // When the main login is current, its missing account id equals no a.id, so no account is
        // marked.
        out.push_back({{hostId, a.id}, hostName, ClaudeAccountText::choice(a), *a.rateLimits,
                       currentHere && current->accountId == a.id});
    }
    return out;
}

} // namespace mgkit
