/*
 * A message is named by an InboxSelection, presented by an InboxItem and filtered by an InboxList.
 * The selection holds only ids and can outlive the host models, and the directory's inboxItem
 * turns it back into an item if the message still exists. An item instead points at its host
 * model, so it is meant for short use. Its labels depend on whether the message came from a
 * schedule's run or from a chat.
 */
#pragma once
// One inbox over every host: the items with their derived texts, the list filter, and the texts
// of the inbox screens. Items are made afresh on every read from the host models' state.

#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Directory/WorkspaceSelection.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

// Both ids are needed because messages are looked up per host. The defaulted operators compare the
// host id first and then the message id, which also lets a selection serve as a key in ordered
// containers.
struct InboxSelection {
    std::string hostId;
    std::string messageId;
    friend bool operator==(const InboxSelection&, const InboxSelection&) = default;
    friend auto operator<=>(const InboxSelection&, const InboxSelection&) = default;
};

// Declared static inline, so the header can be included in many places and the program still has
// one copy of each text.
struct InboxText {
    static inline const QString title = QStringLiteral("Inbox");
    static inline const QString symbol = QStringLiteral("tray");
    static inline const QString markAllRead = QStringLiteral("Mark All Read");
    static inline const QString markRead = QStringLiteral("Mark as Read");
    static inline const QString markUnread = QStringLiteral("Mark as Unread");
    static inline const QString openRun = QStringLiteral("Open Run");
    static inline const QString openChat = QStringLiteral("Open Chat");
    static inline const QString deleteMessage = QStringLiteral("Delete");
    static inline const QString removedSchedule = QStringLiteral("Removed schedule");
    static inline const QString closedChat = QStringLiteral("Closed chat");
    static inline const QString openRunHint = QStringLiteral("Reply in the run's chat to answer.");
    static inline const QString openChatHint = QStringLiteral("Reply in the chat to answer.");
    static inline const QString runDeleted = QStringLiteral("The run that sent this was deleted.");
    static inline const QString chatRemoved = QStringLiteral("The chat that sent this was removed.");
    static inline const QString hideRead = QStringLiteral("Hide Read");
    static inline const QString emptyTitle = QStringLiteral("No unread messages");
    static inline const QString emptyDescription =
        QStringLiteral("Agents message you here when you ask to be told about something or they need your decision.");
    static inline const QString noMessage = QStringLiteral("No message selected");
    static inline const QString noMessageHint = QStringLiteral("Pick a message to read it and open the chat that sent it.");
    static QString showRead(int n) { return QStringLiteral("Show Read (%1)").arg(n); }
    static QString showAll(int n) { return QStringLiteral("Show All (%1)").arg(n); }
    // The number is inserted as it is, with no special form for zero: 3 gives "3 unread" and 0
    // gives "0 unread".
    static QString unread(int n) { return QStringLiteral("%1 unread").arg(n); }
};

struct InboxItem {
    // Not owned. id, selection and chat read through it without a check, so it must be set and the
    // model must still exist when they are called.
    HostModel* host = nullptr;
    InboxMessage message;

    // Joins both ids, "h1" and "m7" to "h1/m7", so that items of different hosts can share one
    // list.
    std::string id() const { return host->id() + "/" + message.id; }
    InboxSelection selection() const { return {host->id(), message.id}; }
    // This one test picks the wording of all the texts below, and source relies on it before it
    // reads scheduleId.
    bool isRun() const { return message.scheduleId.has_value(); }
    // Null when the host no longer has the session that sent the message.
    const AgentSession* chat() const;
    std::optional<WorkspaceSelection> chatWorkspace() const;
    std::optional<FreeChatSelection> freeChat() const;
    QString source() const;
    // Project label and workspace title of the sending chat, "Chats" for a free chat.
    std::optional<QString> location() const;
    QString openTitle() const { return isRun() ? InboxText::openRun : InboxText::openChat; }
    QString openHint() const { return isRun() ? InboxText::openRunHint : InboxText::openChatHint; }
    // Only picks the wording; it does not check whether the run or chat is really gone, which the
    // caller learns from chat().
    QString goneText() const { return isRun() ? InboxText::runDeleted : InboxText::chatRemoved; }
    // "Today at 09:05", "Mon 3 Mar at 17:40".
    QString sentText(const QDateTime& now, const QTimeZone& zone) const;
};

struct InboxList {
    // The filters copy items out of this list and leave it unchanged, so every item is in exactly
    // one of unread() and read().
    std::vector<InboxItem> all;

    std::vector<InboxItem> unread() const;
    std::vector<InboxItem> read() const;
    // The unread items (or all), and the kept selection even when it is read.
    std::vector<InboxItem> shown(bool showsRead, const std::optional<InboxSelection>& keeping) const;
};

} // namespace mgkit
