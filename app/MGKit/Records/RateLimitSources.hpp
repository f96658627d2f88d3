#pragma once
// Which Claude login a chat uses, which one a new chat of a project starts on, and the
// rate-limit sources of one host that the usage badge lists.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/Host.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/RateLimits.hpp"
#include "MGKit/Records/Sessions.hpp"

namespace mgkit {

struct RateLimitSource {
    ClaudeLoginRef login;
    QString hostName;
    QString accountTitle;
    RateLimits limits;
    bool isCurrent = false;

    const ClaudeLoginRef& id() const { return login; }
    // "Studio · Main login (e-mail)".
    QString title() const;
    friend bool operator==(const RateLimitSource&, const RateLimitSource&) = default;
};

ClaudeLoginRef login(const std::string& hostId, const AgentSession& session);

// The account a new chat of the project starts on (none: the main login): the project's last
// choice when it has one, else the first login of the user's order. `project` finds a held
// project by id.
std::optional<std::string> newChatAccountId(const std::function<const Project*(const std::string&)>& project,
                                            const ClaudeAccounts& accounts, const std::optional<std::string>& projectId);

// The main login's limits first (when the host info carries them), then each account's that has
// limits, in the accounts' stored order.
std::vector<RateLimitSource> rateLimitSources(const std::string& hostId, const QString& hostName,
                                              const std::optional<HostInfo>& info, const ClaudeAccounts& accounts,
                                              const std::optional<ClaudeLoginRef>& current);

} // namespace mgkit
