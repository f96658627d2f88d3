#pragma once
// Shows a Claude login terminal that a host opened from the settings: the chats section with that
// terminal selected.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace mgdesktop {

class AppModel;

class LoginTerminalOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* app READ app WRITE setApp NOTIFY appChanged)

public:
    using QObject::QObject;
    AppModel* app() const { return app_; }
    void setApp(AppModel* app) {
        if (app == app_) return;
        app_ = app;
        emit appChanged();
    }
    Q_INVOKABLE void open(const QString& hostId, int terminalId);

signals:
    void appChanged();

private:
    QPointer<AppModel> app_;
};

} // namespace mgdesktop
