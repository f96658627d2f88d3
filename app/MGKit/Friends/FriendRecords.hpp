#pragma once
// The app's side of the friends records: the texts views show of them, the access edits, and
// the handle rule the handle forms apply. The records themselves are mg_proto's.

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "mg_proto/domain/queued_prompt.hpp"
#include "mg_proto/friends/access.hpp"
#include "mg_proto/friends/account.hpp"
#include "mg_proto/friends/friend.hpp"
#include "mg_proto/friends/project.hpp"
#include "mg_proto/friends/state.hpp"

namespace mgkit {

using mg_proto::friends::AccessLevel;
using mg_proto::friends::FriendAccess;
using mg_proto::friends::FriendProject;
using mg_proto::friends::RunPolicy;

inline constexpr AccessLevel allAccessLevels[] = {AccessLevel::Read, AccessLevel::ReadWrite};

// "Offline", or "Online on " and the friend's hosts joined with ", " (written with the
// composer's friend suggestions, which show it too).
QString presence(const mg_proto::friends::Friend& f);
// "@handle", else the e-mail address, else the id.
QString title(const mg_proto::friends::FriendRequest& r);
// "@handle · project · host".
QString title(const mg_proto::friends::FriendChat& c);
// "Read only" or "Read & write".
QString title(AccessLevel level);
// "read" or "readWrite", as the wire and QML name it.
QString rawValue(AccessLevel level);
std::optional<AccessLevel> accessLevelFrom(const QString& raw);

// "host id/project id".
std::string id(const FriendProject& p);
// "name · host · level", as the ask picker and the mention chip list them.
QString line(const FriendProject& p);

// The level of the first entry for the project, if any.
std::optional<AccessLevel> level(const FriendAccess& access, const std::string& projectId);
// Every entry for the project removed, then (with a level) one appended at the end.
FriendAccess setting(const FriendAccess& access, std::optional<AccessLevel> level, const std::string& projectId);
FriendAccess withRunPolicy(const FriendAccess& access, RunPolicy policy);
// The stored entry for the handle, else one with no projects that runs "auto".
FriendAccess access(const mg_proto::friends::FriendsState& state, const std::string& handle);

// The text parts of a prompt joined by a blank line; other parts are left out.
QString approvalText(const mg_proto::domain::QueuedPrompt& prompt);
// "@handle · N shared project(s)" and one line per project.
QString mentionSummary(const std::string& handle, const std::vector<FriendProject>& projects);
QString mentionHelp(const std::vector<FriendProject>& projects);

// 3 to 20 characters, each a-z, 0-9 or "_".
bool isValidHandle(const QString& handle);
// Spaces and tabs off both ends; line breaks stay.
QString trimmedBlanks(const QString& text);

} // namespace mgkit
