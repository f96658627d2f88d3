#pragma once
// A friend invitation as an opened link carries it: "mossygecko://friend?invite=TOKEN&from=HANDLE".
// Other query items are ignored; the first item of each name counts.

#include <optional>
#include <string>

#include <QString>

namespace mgkit {

struct FriendInvite {
    std::string token;
    std::string from; // empty when the link names nobody

    // None unless the link is a mossygecko: link with host part "friend" and an "invite" value.
    // The inviter is only what the link claims: the relay confirms it on acceptance.
    static std::optional<FriendInvite> fromLink(const QString& link);
    friend bool operator==(const FriendInvite&, const FriendInvite&) = default;
};

} // namespace mgkit
