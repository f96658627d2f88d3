#pragma once
// The chat a single-chat view shows: the one named, or else the local host's chat with the latest
// activity; followed as the host's chats change.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "MGDesktop/App/AppModel.hpp"

namespace mgdesktop {

class ChatPick : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY changed)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY changed)
    Q_PROPERTY(mgkit::HostModel* host READ host NOTIFY changed)
    Q_PROPERTY(QString sessionId READ sessionId NOTIFY changed)

public:
    explicit ChatPick(QObject* parent = nullptr);
    AppModel* appModel() const { return app_.data(); }
    void setAppModel(AppModel* app);
    QString chatId() const { return chatId_; }
    void setChatId(const QString& id);
    mgkit::HostModel* host() const { return host_.data(); }
    QString sessionId() const { return sessionId_; }

signals:
    void changed();

private:
    void pick();

    QPointer<AppModel> app_;
    QString chatId_;
    QPointer<mgkit::HostModel> host_;
    QString sessionId_;
    QMetaObject::Connection watch_;
};

} // namespace mgdesktop
