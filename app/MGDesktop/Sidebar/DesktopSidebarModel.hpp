#pragma once
// The desktop sidebar's state: the lines of every host's workspaces (updated in place), the
// app-wide search, the section buttons, the hosts that are not connected, and what a click,
// an arrow key, a menu entry or a lane drag on a row does. The view sets `appModel` and binds.
//
// Every request a row or menu sends reports its failure through the app model's commandError.

#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGKit/Search/SearchModel.hpp"
#include "MGKit/Sidebar/SidebarLinesModel.hpp"

namespace mgdesktop {

class AppModel;

class DesktopSidebarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(mgkit::SidebarLinesModel* lines READ lines CONSTANT)
    Q_PROPERTY(mgkit::SearchModel* search READ search NOTIFY appModelChanged)
    // {id, title, symbol, shortcut, badge, attention, selected} of Chats, Schedules, Inbox, Friends.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    // {id, name, status} of the hosts not connected, local first.
    Q_PROPERTY(QVariantList unhealthyHosts READ unhealthyHosts NOTIFY hostsStatusChanged)
    Q_PROPERTY(bool canAddWorkspace READ canAddWorkspace NOTIFY sectionsChanged)
    Q_PROPERTY(QString searchPrompt READ searchPrompt CONSTANT)
    Q_PROPERTY(QString searchShortcut READ searchShortcut CONSTANT)

public:
    explicit DesktopSidebarModel(QObject* parent = nullptr);
    ~DesktopSidebarModel() override;

    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    mgkit::SidebarLinesModel* lines() const { return lines_; }
    mgkit::SearchModel* search() const { return search_; }
    QVariantList sections() const;
    QVariantList unhealthyHosts() const;
    bool canAddWorkspace() const;
    QString searchPrompt() const { return QStringLiteral("Search"); }
    QString searchShortcut() const { return QStringLiteral("Ctrl+F"); }

    // A click on a row: a workspace is selected, a chat or panel opens its tab, a sub-agent
    // opens its chat, a group folds or unfolds.
    Q_INVOKABLE void activate(int row);
    // The fold button of a workspace's tree or a group.
    Q_INVOKABLE void toggleFold(int row);
    // Up (-1) and down (+1) move the selection among workspace rows only; false when there is none.
    Q_INVOKABLE bool moveSelection(int step);
    // The row's context menu: {id, title, symbol, enabled, destructive, separator} entries.
    Q_INVOKABLE QVariantList menu(int row) const;
    Q_INVOKABLE void trigger(int row, const QString& action);
    // "Delete Folder" asks first: the question names the hosts that hold the folder.
    Q_INVOKABLE QString confirmation(int row, const QString& action) const;

    // ---- search: a keyboard move highlights, a click or Return opens and ends the search ----
    Q_INVOKABLE void selectResult(const QString& resultId, bool byClick);
    Q_INVOKABLE void openHighlighted();
    Q_INVOKABLE void openResult(const QString& resultId);

    // ---- lane drag of a top-level status lane's header ----
    Q_INVOKABLE bool canDragLane(int row) const;
    Q_INVOKABLE void dragLane(int row, double translation);
    Q_INVOKABLE void dropLane();

    Q_INVOKABLE void showSection(const QString& id);

signals:
    void appModelChanged();
    void sectionsChanged();
    void hostsStatusChanged();

private:
    mgkit::HostDirectory* directory() const;
    void syncSelection();
    QCoro::Task<void> run(QString failurePrefix, std::function<QCoro::Task<void>()> work);
    std::optional<mgkit::SidebarGroup> groupAt(int row) const;
    std::optional<mgkit::SidebarItem> itemAt(int row) const;

    QPointer<AppModel> app_;
    mgkit::SidebarLinesModel* lines_;
    mgkit::SearchModel* search_ = nullptr;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace mgdesktop
