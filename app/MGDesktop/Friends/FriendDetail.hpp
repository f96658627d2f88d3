#pragma once
// One friend's page for QML: presence and the ask button, the chats both ways, one access
// editor per host that holds the account, and the friend's removal. Rows of the access editors
// are "header", "project", "toggle" or "footer".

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

class FriendDetail : public mgdesktop::FriendsPart {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString handle READ handle WRITE setHandle NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY inputsChanged)
    Q_PROPERTY(QString presence READ presence NOTIFY changed)
    Q_PROPERTY(QString askTitle READ askTitle NOTIFY inputsChanged)
    Q_PROPERTY(bool canAsk READ canAsk NOTIFY changed)
    Q_PROPERTY(mgdesktop::FriendRows* ownerChats READ ownerChats CONSTANT)
    Q_PROPERTY(mgdesktop::FriendRows* senderChats READ senderChats CONSTANT)
    Q_PROPERTY(mgdesktop::FriendRows* access READ access CONSTANT)
    Q_PROPERTY(bool confirmsRemoval READ confirmsRemoval NOTIFY changed)
    Q_PROPERTY(QString removalTitle READ removalTitle NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList levelOptions READ levelOptions CONSTANT)
    Q_PROPERTY(QVariant texts READ textsValue CONSTANT)

public:
    explicit FriendDetail(QObject* parent = nullptr);
    QString handle() const { return handle_; }
    void setHandle(const QString& handle);

    QString title() const { return QStringLiteral("@") + handle_; }
    QString presence() const;
    QString askTitle() const { return QStringLiteral("Ask @") + handle_ + QStringLiteral("\u2026"); }
    bool canAsk() const;
    FriendRows* ownerChats() const { return owner_; }
    FriendRows* senderChats() const { return sender_; }
    FriendRows* access() const { return access_; }
    bool confirmsRemoval() const { return confirmsRemoval_; }
    QString removalTitle() const { return QStringLiteral("Remove @") + handle_ + QStringLiteral(" as a friend?"); }
    // "None", then each level: {title, value} with value "" for none.
    static QVariantList levelOptions();
    static QVariantMap texts();
    QVariant textsValue() const { return texts(); }
    // "project · host · level" of a chat a friend started on the user's host.
    static QString ownerDetail(const mgkit::OwnerFriendChat& chat);

    Q_INVOKABLE void ask();
    Q_INVOKABLE void openOwnerChat(int row);
    Q_INVOKABLE void openSenderChat(int row);
    // The access row's project set to a level ("" for none), sent to that row's host.
    Q_INVOKABLE void setLevel(int row, const QString& level);
    Q_INVOKABLE void setApproves(int row, bool on);
    Q_INVOKABLE void askRemoval();
    Q_INVOKABLE void confirmRemoval();
    Q_INVOKABLE void cancelRemoval();

private:
    void update() override;
    mgkit::HostModel* rowHost(int row) const;

    QString handle_;
    FriendRows* owner_;
    FriendRows* sender_;
    FriendRows* access_;
    bool confirmsRemoval_ = false;
};

} // namespace mgdesktop
