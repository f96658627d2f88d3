#pragma once
// What the desktop notifications about chats say and where a click on one leads: a chat that
// needs input, finished or failed, an agent's inbox message, and friends' requests, messages
// waiting for approval and finished friend chats. The texts and the target travel with each
// notification; posting them is the notifier's business (MGUI), so everything here is tested
// without a bus.

#include <map>
#include <optional>
#include <string>
#include <variant>

#include <QString>

#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Directory/WorkspaceSelection.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

class HostDirectory;

struct NotificationTarget {
    struct Chat {
        WorkspaceSelection selection;
        std::string sessionId;
        friend bool operator==(const Chat&, const Chat&) = default;
    };
    struct FreeChat {
        FreeChatSelection selection;
        friend bool operator==(const FreeChat&, const FreeChat&) = default;
    };
    struct Friends {
        std::string hostId;
        std::optional<std::string> sessionId;
        friend bool operator==(const Friends&, const Friends&) = default;
    };
    std::variant<Chat, FreeChat, Friends> place;
    friend bool operator==(const NotificationTarget&, const NotificationTarget&) = default;

    // Corrected against what the hosts know now: a friend's chat opens among friends, a chat
    // without a workspace opens among the free chats.
    NotificationTarget resolved(const HostDirectory& directory) const;
};

using NotificationInfo = std::map<std::string, std::string>;
NotificationInfo userInfo(const NotificationTarget& target);
std::optional<NotificationTarget> target(const NotificationInfo& info);

struct ChatAlertText {
    QString title;
    QString body;
    friend bool operator==(const ChatAlertText&, const ChatAlertText&) = default;
};

struct AgentNotification {
    std::string identifier; // a later notification with the same one replaces it
    QString title;
    QString body;
    bool sound = false;
    std::string thread;
    NotificationTarget target;
    friend bool operator==(const AgentNotification&, const AgentNotification&) = default;
};

// "Fix tests needs your input", " finished", " stopped with an error".
QString alertSentence(SessionAlert alert, const QString& chat);
const char* alertName(SessionAlert alert);
// None when the chat's workspace is unknown to the host.
std::optional<ChatAlertText> alertText(const HostModel& host, const AgentSession& session, SessionAlert alert);
std::optional<AgentNotification> sessionNotification(const HostModel& host, const AgentSession& session,
                                                     SessionAlert alert);
// None when the host does not know the message's chat.
std::optional<AgentNotification> inboxNotification(HostModel& host, const InboxMessage& message);
std::optional<AgentNotification> friendNotification(const HostModel& host, const FriendAlert& alert);

} // namespace mgkit
