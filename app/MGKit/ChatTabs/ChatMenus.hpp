#pragma once
// The items of a chat's context menu (the orchestrator toggle, "Archive Chat") and the texts of
// the archived chats' list.

#include <cstdint>

#include <QString>

#include "MGKit/Session/SessionBoundModel.hpp"

namespace mgkit {

namespace ArchivedChats {
inline const QString symbol = QStringLiteral("archivebox");
inline const QString identifier = QStringLiteral("archived-chats");
inline const QString listTitle = QStringLiteral("Archived Chats");
inline const QString hint = QStringLiteral("Chats return to the tabs when you send them a message.");
inline const QString remove = QStringLiteral("Remove");
inline const QString removeSymbol = QStringLiteral("trash");
inline const QString removeConfirmation = QStringLiteral("Remove Chat");
inline const QString removeMessage = QStringLiteral("Its conversation is deleted. This cannot be undone.");
// "Remove “title”?", the title as it is.
QString removeQuestion(const AgentSession& session);
// "Archived (3)".
QString title(int count);
// The chat's last activity relative to `nowMs`: "just now", "5 minutes ago", "yesterday",
// "3 days ago", "last week", "2 months ago", "last year"; a moment ahead reads "just now".
QString lastActivity(const AgentSession& session, std::int64_t nowMs);
} // namespace ArchivedChats

class ChatMenuModel : public mgkit::SessionBoundModel {
    Q_OBJECT
    Q_PROPERTY(bool showsOrchestrator READ showsOrchestrator NOTIFY changed)
    Q_PROPERTY(bool orchestrator READ orchestrator NOTIFY changed)
    Q_PROPERTY(QString orchestratorTitle READ orchestratorTitle CONSTANT)
    Q_PROPERTY(QString orchestratorSymbol READ orchestratorSymbol CONSTANT)
    Q_PROPERTY(QString archiveTitle READ archiveTitle CONSTANT)
    Q_PROPERTY(QString archiveSymbol READ archiveSymbol CONSTANT)

public:
    explicit ChatMenuModel(QObject* parent = nullptr);

    // Only for a chat of a workspace with an orchestrator role.
    bool showsOrchestrator() const;
    bool orchestrator() const { return session() && session()->orchestrator; }
    QString orchestratorTitle() const { return QStringLiteral("Orchestrator Chat"); }
    QString orchestratorSymbol() const { return QStringLiteral("crown.fill"); }
    QString archiveTitle() const { return QStringLiteral("Archive Chat"); }
    QString archiveSymbol() const { return ArchivedChats::symbol; }

    // A failure is dropped; the toggle keeps showing the record's flag.
    Q_INVOKABLE void setOrchestrator(bool enabled);

signals:
    void changed();

protected:
    void refresh() override { emit changed(); }
};

} // namespace mgkit
