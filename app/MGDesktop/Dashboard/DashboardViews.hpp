#pragma once
// What the Dashboard's views bind to: the sidebar card's rows (every pinned panel of every host,
// oldest first) and one panel's card, shown in the popover or the side panel. Each follows the
// hosts' panels in place; the views set `appModel` (and the card its panel) and bind.

#include <algorithm>
#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGDesktop/Hosts/HostsWatch.hpp"
#include "MGKit/Records/RowList.hpp"

#include <qcoro/qcorotask.h>

namespace mgdesktop {

class AppModel;

class DashboardSection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    // {itemId, hostId, panelId, title, symbol, location, glance, glanceValue}
    Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY changed)
    // Up to four rows show whole; more scroll.
    Q_PROPERTY(int listHeight READ listHeight NOTIFY changed)
    Q_PROPERTY(int rowHeight READ rowHeight CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString titleSymbol READ titleSymbol CONSTANT)
    Q_PROPERTY(QString glanceTitle READ glanceTitle CONSTANT)
    Q_PROPERTY(QString glanceSymbol READ glanceSymbol CONSTANT)

public:
    explicit DashboardSection(QObject* parent = nullptr);
    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    QAbstractListModel* rows() const { return rows_; }
    bool hasItems() const { return rows_->count() > 0; }
    int listHeight() const { return std::min(rows_->count(), 4) * rowHeight(); }
    static int rowHeight() { return 38; }
    QString title() const { return mgkit::DashboardText::title; }
    QString titleSymbol() const { return mgkit::DashboardText::titleSymbol; }
    QString glanceTitle() const;
    QString glanceSymbol() const;

    // A click on a row shows its panel in the popover (switching from another one).
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE QVariantList menu(int row) const;
    Q_INVOKABLE void trigger(int row, const QString& id);

signals:
    void appModelChanged();
    void changed();

private:
    void refresh();
    std::optional<mgkit::DashboardItem> itemAt(int row) const;

    QPointer<AppModel> app_;
    mgkit::RowList* rows_;
    HostsWatch watch_;
};

// One pinned panel at full size: its header (symbol, title, where it lives or the last failure of
// its pin button), the way to its workspace, the pin button, and the host and panel the panel
// view inside draws.
class DashboardPanelCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(QString hostId READ hostId WRITE setHostId NOTIFY appModelChanged)
    Q_PROPERTY(QString panelId READ panelId WRITE setPanelId NOTIFY appModelChanged)
    Q_PROPERTY(bool found READ found NOTIFY changed)
    Q_PROPERTY(mgkit::HostModel* host READ host NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    // The card's last failure in place of the location, else the location.
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(bool locationIsError READ locationIsError NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canGoToWorkspace READ canGoToWorkspace NOTIFY changed)
    Q_PROPERTY(QString goToWorkspaceTitle READ goToWorkspaceTitle CONSTANT)
    Q_PROPERTY(QString goToWorkspaceSymbol READ goToWorkspaceSymbol CONSTANT)
    Q_PROPERTY(QString pinTitle READ pinTitle NOTIFY changed)
    Q_PROPERTY(QString pinSymbol READ pinSymbol NOTIFY changed)
    Q_PROPERTY(QString pinIdentifier READ pinIdentifier NOTIFY changed)
    Q_PROPERTY(QString dashboardTitle READ dashboardTitle CONSTANT)
    Q_PROPERTY(QString dashboardSymbol READ dashboardSymbol CONSTANT)
    Q_PROPERTY(QString detachTitle READ detachTitle CONSTANT)
    Q_PROPERTY(QString closeTitle READ closeTitle CONSTANT)
    // The shared panel view that draws the panel's nodes; empty while the app has none.

public:
    explicit DashboardPanelCard(QObject* parent = nullptr);
    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    QString hostId() const { return hostId_; }
    void setHostId(const QString& id);
    QString panelId() const { return panelId_; }
    void setPanelId(const QString& id);

    bool found() const { return item_.has_value(); }
    mgkit::HostModel* host() const { return item_ ? item_->host : nullptr; }
    QString title() const;
    QString symbol() const;
    QString location() const;
    bool locationIsError() const { return !error_.isEmpty(); }
    QString error() const { return error_; }
    bool canGoToWorkspace() const;
    QString goToWorkspaceTitle() const { return mgkit::DashboardText::goToWorkspace; }
    QString goToWorkspaceSymbol() const { return mgkit::DashboardText::goToWorkspaceSymbol; }
    QString pinTitle() const;
    QString pinSymbol() const;
    QString pinIdentifier() const;
    QString dashboardTitle() const { return mgkit::DashboardText::title; }
    QString dashboardSymbol() const { return mgkit::DashboardText::titleSymbol; }
    static QString detachTitle() { return QStringLiteral("Open in Side Panel"); }
    static QString closeTitle() { return QStringLiteral("Close Side Panel"); }

    // Sends the opposite of the state shown; the failure shows in the location line until a
    // later press succeeds.
    QCoro::Task<void> togglePinned();
    Q_INVOKABLE void togglePin() { togglePinned(); }
    Q_INVOKABLE void goToWorkspace();
    // "Open in Side Panel" from the popover.
    Q_INVOKABLE void detach();
    // A link as the panel view reports it.
    Q_INVOKABLE void openLink(const QVariantMap& link);
    Q_INVOKABLE QVariantList menu() const;
    Q_INVOKABLE void trigger(const QString& id);

signals:
    void appModelChanged();
    void changed();

private:
    void refresh();
    QCoro::Task<void> reporting(QCoro::Task<void> request);

    QPointer<AppModel> app_;
    QString hostId_, panelId_, error_;
    std::optional<mgkit::DashboardItem> item_;
    HostsWatch watch_;
};

} // namespace mgdesktop
