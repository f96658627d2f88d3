#pragma once
// The newest agent panel of the local host, for the panel window: it follows the host's
// panels, so a panel an agent creates while the window is open shows at once.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgdesktop {

class NewestPanel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(mgkit::HostModel* host READ host NOTIFY changed)
    Q_PROPERTY(QString panelId READ panelId NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)

public:
    explicit NewestPanel(QObject* parent = nullptr) : QObject(parent) {}

    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    mgkit::HostModel* host() const { return host_; }
    QString panelId() const { return panelId_; }
    static QString emptyText() { return QStringLiteral("No agent has made a panel on this computer yet."); }

    // Opens a panel's link: chats and workspaces in the main window, web addresses (http,
    // https and mail only) in the person's browser.
    Q_INVOKABLE void openLink(const QVariantMap& link);

signals:
    void appModelChanged();
    void changed();

private:
    void follow();
    void pick();

    QPointer<AppModel> app_;
    QPointer<mgkit::HostModel> host_;
    QMetaObject::Connection hostsConnection_, panelsConnection_;
    QString panelId_;
};

} // namespace mgdesktop
