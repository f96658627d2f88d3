#pragma once
// A friend chat's page for QML. "owner": a chat a friend started on one of the user's hosts, with
// its banner and the friend's prompts waiting for approval; it is marked read while shown.
// "sender": a chat the user runs on a friend's host, with the waiting line and its removal.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "MGDesktop/Friends/FriendsPart.hpp"
#include "MGDesktop/Friends/FriendRows.hpp"
#include "MGKit/Friends/FriendsController.hpp"

namespace mgdesktop {

class FriendChatPage : public mgdesktop::FriendsPart {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY inputsChanged)
    Q_PROPERTY(QString hostId READ hostId WRITE setHostId NOTIFY inputsChanged)
    Q_PROPERTY(QString sessionId READ sessionId WRITE setSessionId NOTIFY inputsChanged)
    Q_PROPERTY(mgkit::HostModel* host READ host NOTIFY changed)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString banner READ banner NOTIFY changed)
    Q_PROPERTY(mgdesktop::FriendRows* approvals READ approvals CONSTANT)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed)
    Q_PROPERTY(QString removeHelp READ removeHelp NOTIFY changed)
    Q_PROPERTY(QVariant texts READ textsValue CONSTANT)

public:
    explicit FriendChatPage(QObject* parent = nullptr);
    QString kind() const { return kind_; }
    void setKind(const QString& kind);
    QString hostId() const { return hostId_; }
    void setHostId(const QString& id);
    QString sessionId() const { return sessionId_; }
    void setSessionId(const QString& id);

    mgkit::HostModel* host() const;
    bool found() const;
    QString title() const;
    // "@handle's chat · level".
    QString banner() const;
    FriendRows* approvals() const { return approvals_; }
    // "Waiting for @handle to approve" while the friend's host holds the user's prompts.
    QString waitingText() const;
    QString removeHelp() const;
    static QVariantMap texts();
    QVariant textsValue() const { return texts(); }

    Q_INVOKABLE void approve(int row);
    Q_INVOKABLE void decline(int row);
    Q_INVOKABLE void removeChat();

private:
    void update() override;
    void markRead();
    std::optional<mgkit::OwnerFriendChat> ownerChat() const;
    std::optional<mgkit::SenderFriendChat> senderChat() const;
    std::optional<mg_proto::domain::QueuedPrompt> promptAt(int row) const;

    QString kind_, hostId_, sessionId_;
    FriendRows* approvals_;
    bool marked_ = false;
};

} // namespace mgdesktop
