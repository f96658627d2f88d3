#pragma once
// Which chat the transcript window shows: the chat named on the command line, wherever a host
// holds it; else the first chat of the selected workspace; else, of the local host's workspaces
// oldest first, the first chat with a held journal that has entries, or else the first chat;
// else the local host's newest chat. Equal times go by id. Follows the hosts as they change.

#include <string>

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGDesktop/App/AppModel.hpp"

namespace mgdesktop {

struct ChosenChat {
    mgkit::HostModel* host = nullptr;
    std::string sessionId;
};

// The rule, on the app's hosts as they are now.
ChosenChat chooseTranscriptChat(const AppModel& app, const std::string& chatId);

class TranscriptChat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY inputsChanged)
    Q_PROPERTY(QString chatId READ chatId WRITE setChatId NOTIFY inputsChanged)
    Q_PROPERTY(mgkit::HostModel* host READ host NOTIFY changed)
    Q_PROPERTY(QString sessionId READ sessionId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)

public:
    using QObject::QObject;

    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    const QString& chatId() const noexcept { return chatId_; }
    void setChatId(const QString& id);
    mgkit::HostModel* host() const { return host_; }
    QString sessionId() const { return QString::fromStdString(sessionId_); }
    QString title() const;

signals:
    void inputsChanged();
    void changed();

private:
    void watch();
    void update();

    QPointer<AppModel> app_;
    QString chatId_;
    QPointer<mgkit::HostModel> host_;
    std::string sessionId_;
    std::vector<QMetaObject::Connection> watched_;
};

} // namespace mgdesktop
