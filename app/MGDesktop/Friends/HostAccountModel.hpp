#pragma once
// One host's friends account in the host settings: its handle, or taking over the account
// another connected host has, or creating a handle when none has one.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGDesktop/Friends/FriendsPart.hpp"

namespace mgdesktop {

class HostAccountModel : public mgdesktop::FriendsPart {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString hostId READ hostId WRITE setHostId NOTIFY inputsChanged)
    Q_PROPERTY(QString identifier READ identifier NOTIFY changed)
    // "handle", "copy", "create" or "none".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString handleText READ handleText NOTIFY changed)
    Q_PROPERTY(QString copyTitle READ copyTitle NOTIFY changed)
    Q_PROPERTY(bool isCopying READ isCopying NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString createTitle READ createTitle CONSTANT)
    Q_PROPERTY(bool createsHandle READ createsHandle NOTIFY changed)

public:
    explicit HostAccountModel(QObject* parent = nullptr);
    QString hostId() const { return hostId_; }
    void setHostId(const QString& id);

    QString identifier() const;
    QString state() const;
    QString handleText() const;
    QString copyTitle() const;
    bool isCopying() const { return isCopying_; }
    QString error() const { return error_; }
    static QString createTitle() { return QStringLiteral("Create Handle"); }

    Q_INVOKABLE void copy();
    bool createsHandle() const { return createsHandle_; }
    // Opens and closes this host's create-handle sheet.
    Q_INVOKABLE void create();
    Q_INVOKABLE void closeSheet();

private:
    mgkit::HostModel* host() const;
    mgkit::HostModel* source() const;
    QCoro::Task<void> runCopy(QPointer<mgkit::HostModel> from, QPointer<mgkit::HostModel> to);

    QString hostId_;
    bool isCopying_ = false;
    bool createsHandle_ = false;
    QString error_;
};

} // namespace mgdesktop
