#pragma once
// Where a chat's requests lead, for every screen that shows a chat (a workspace pane, a free
// chat, a schedule run, both friend-chat views): another chat (a fork, a chat the agent named),
// a terminal, and the workspace, chat or panel of a recognised `mg` call. The chat view hands
// every request of its transcript and composer to this one object, so no screen can leave one
// unconnected; a screen that shows the chat's own tabs in place takes `tabRequested`.

#include <cstdint>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGDesktop/App/AppModel.hpp"

namespace mgdesktop {

class ChatRoutes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY inputsChanged)
    Q_PROPERTY(mgkit::HostModel* host READ host WRITE setHost NOTIFY inputsChanged)
    Q_PROPERTY(QString sessionId READ sessionId WRITE setSessionId NOTIFY inputsChanged)
    // The screen shows the chat's terminals and panels as tabs of its own (a free chat, a run).
    Q_PROPERTY(bool showsTabs READ showsTabs WRITE setShowsTabs NOTIFY inputsChanged)

public:
    explicit ChatRoutes(QObject* parent = nullptr) : QObject(parent) {}

    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    mgkit::HostModel* host() const { return host_; }
    void setHost(mgkit::HostModel* host);
    QString sessionId() const { return QString::fromStdString(sessionId_); }
    void setSessionId(const QString& id);
    bool showsTabs() const noexcept { return showsTabs_; }
    void setShowsTabs(bool shows);

    // Shows the chat where it lives. A chat the host has not announced yet (a fork just made) is
    // shown once it is; one that never comes is dropped.
    Q_INVOKABLE void openChat(const QString& sessionId);
    // One of the chat's own tabs in place; else the terminal's tab in its workspace.
    Q_INVOKABLE void openTerminal(qint64 terminalId);
    // "workspace", "chat" or "panel", as the transcript names a target. A chat the host does not
    // hold is followed only from a schedule's run, into the run's workspace.
    Q_INVOKABLE void openTarget(const QString& kind, const QString& id);

signals:
    void inputsChanged();
    // The screen shows this tab of the chat (`WorkspaceTab::id()`) in place.
    void tabRequested(const QString& tab);

private:
    bool showInPlace(const mgkit::WorkspaceTab& tab);
    void openKnownChat(const std::string& id);
    std::optional<std::string> workspaceOfChat() const;

    QPointer<AppModel> app_;
    QPointer<mgkit::HostModel> host_;
    std::string sessionId_;
    bool showsTabs_ = false;
    QMetaObject::Connection waiting_;
};

} // namespace mgdesktop
