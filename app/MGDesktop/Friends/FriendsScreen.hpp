#pragma once
// The friends section for QML: the list (own handle, requests, friends, sent requests, account
// deletion), which page the navigation shows, the account-deletion confirmation and the error
// alert. Every text and rule is here; the view lays the rows out and calls back with a row.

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

struct FriendsText {
    static inline const QString title = QStringLiteral("Friends");
    static inline const QString symbol = QStringLiteral("person.2");
};

class FriendsScreen : public mgdesktop::FriendsPart {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
    Q_PROPERTY(QString ownHandle READ ownHandle NOTIFY changed)
    Q_PROPERTY(mgdesktop::FriendRows* requests READ requests CONSTANT)
    Q_PROPERTY(mgdesktop::FriendRows* friendList READ friendList CONSTANT)
    Q_PROPERTY(mgdesktop::FriendRows* sent READ sent CONSTANT)
    Q_PROPERTY(QString friendsFooter READ friendsFooter NOTIFY changed)
    // "list", "friend", "ownerChat", "senderChat" or "missing" (a chat no host knows).
    Q_PROPERTY(QString page READ page NOTIFY changed)
    Q_PROPERTY(QString pageHandle READ pageHandle NOTIFY changed)
    Q_PROPERTY(QString pageHostId READ pageHostId NOTIFY changed)
    Q_PROPERTY(QString pageSessionId READ pageSessionId NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool showsAlert READ showsAlert NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool confirmsDeletion READ confirmsDeletion NOTIFY changed)
    Q_PROPERTY(QString deleteTitle READ deleteTitle NOTIFY changed)
    Q_PROPERTY(QString deleteMessage READ deleteMessage NOTIFY changed)
    Q_PROPERTY(QVariant texts READ textsValue CONSTANT)

public:
    explicit FriendsScreen(QObject* parent = nullptr);

    bool hasAccount() const;
    QString ownHandle() const;
    FriendRows* requests() const { return requests_; }
    FriendRows* friendList() const { return friends_; }
    FriendRows* sent() const { return sent_; }
    QString friendsFooter() const;
    QString page() const;
    QString pageHandle() const;
    QString pageHostId() const;
    QString pageSessionId() const;
    bool canGoBack() const;
    bool showsAlert() const;
    QString errorText() const;
    bool confirmsDeletion() const;
    QString deleteTitle() const;
    QString deleteMessage() const;
    // The fixed labels, by name.
    static QVariantMap texts();
    QVariant textsValue() const { return texts(); }
    // The friend's prompts waiting on every host, over the chats they started there.
    int pendingApprovals(const std::string& handle) const;

    Q_INVOKABLE void openFriend(const QString& handle);
    Q_INVOKABLE void acceptRequest(int row);
    Q_INVOKABLE void declineRequest(int row);
    Q_INVOKABLE void withdraw(int row);
    Q_INVOKABLE void addFriend();
    Q_INVOKABLE void askDeletion();
    Q_INVOKABLE void confirmDeletion();
    Q_INVOKABLE void cancelDeletion();
    Q_INVOKABLE void dismissError();
    Q_INVOKABLE void back();

private:
    void update() override;
    const mgkit::FriendsRoute* top() const;
    QString accountHandle() const;

    FriendRows* requests_;
    FriendRows* friends_;
    FriendRows* sent_;
};

} // namespace mgdesktop
