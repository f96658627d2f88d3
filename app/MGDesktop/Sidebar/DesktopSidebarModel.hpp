#pragma once
// The desktop sidebar's state: the lines of every host's workspaces (updated in place), the
// app-wide search, the section buttons, the hosts that are not connected, and what a click,
// an arrow key, a menu entry or a lane drag on a row does. The view sets `appModel` and binds.
//
// Every request a row or menu sends reports its failure through the app model's commandError.

#include <chrono>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGDesktop/Sidebar/CloneFoldersSheetModel.hpp"
#include "MGDesktop/Sidebar/OrchestratorRoleSheetModel.hpp"
#include "MGKit/Directory/FolderMember.hpp"
#include "MGKit/Directory/SectionBadge.hpp"
#include "MGKit/Records/StateIcon.hpp"
#include "MGKit/Search/SearchModel.hpp"
#include "MGKit/Sidebar/SidebarLinesModel.hpp"

namespace mgdesktop {

class AppModel;
class SidebarSectionsModel;

// The section buttons' rows (role "section", the same keys) with only what sizes a button: the
// badge and the states as placeholders of their size, no selection. A count that keeps its
// digits, or states that stay states, tell it nothing, so the copies that measure each form of
// the buttons are not laid out again for them.
class SidebarSectionMeasuresModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{Qt::UserRole + 1, "section"}}; }

private:
    friend class SidebarSectionsModel;
    std::vector<QVariantMap> rows_;
};

// The section buttons, one row each (Chats, Schedules, Inbox, Friends) with the role "section":
// {id, title, symbol, shortcut, keys, help, badge, attention, badgeSummary, states, statesLabel,
// selected}. `update` reads the directory and the app again and tells only the rows that changed,
// so a button whose count or marks moved is redrawn and the others are left as they are.
// `measures` holds what the buttons' widths follow, for the copies that measure each form.
class SidebarSectionsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

public:
    enum Role { SectionRole = Qt::UserRole + 1 };
    explicit SidebarSectionsModel(QObject* parent = nullptr) : QAbstractListModel(parent), measures_(new SidebarSectionMeasuresModel(this)) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(rows_.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{SectionRole, "section"}}; }
    SidebarSectionMeasuresModel* measures() const { return measures_; }
    const std::vector<QVariantMap>& rows() const { return rows_; }
    // None without an app model.
    void update(const AppModel* app);

private:
    // What of a button follows its section.
    struct Shown {
        mgkit::SectionBadge badge;
        mgkit::StateStack states;
        bool selected = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    // As wide as `shown`: a count of as many digits, one state for any, not selected.
    static Shown widthOf(const Shown& shown);
    std::vector<Shown> shown_;
    std::vector<QVariantMap> rows_;
    SidebarSectionMeasuresModel* measures_;
};

class DesktopSidebarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY appModelChanged)
    Q_PROPERTY(mgkit::SidebarLinesModel* lines READ lines CONSTANT)
    Q_PROPERTY(mgkit::SearchModel* search READ search NOTIFY appModelChanged)
    // The section buttons, kept up to date as their sections change on any host.
    Q_PROPERTY(mgdesktop::SidebarSectionsModel* sections READ sectionsModel CONSTANT)
    // What the buttons' widths follow, for the copies that measure each form.
    Q_PROPERTY(mgdesktop::SidebarSectionMeasuresModel* sectionMeasures READ sectionMeasures CONSTANT)
    // {id, name, status, notice, failed, help} of the hosts not connected, local first.
    Q_PROPERTY(QVariantList unhealthyHosts READ unhealthyHosts NOTIFY hostsStatusChanged)
    Q_PROPERTY(bool canAddWorkspace READ canAddWorkspace NOTIFY canAddWorkspaceChanged)
    Q_PROPERTY(QString searchPrompt READ searchPrompt CONSTANT)
    Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder CONSTANT)
    Q_PROPERTY(QString searchShortcut READ searchShortcut CONSTANT)
    Q_PROPERTY(QString searchHelp READ searchHelp CONSTANT)
    Q_PROPERTY(QString clearTitle READ clearTitle CONSTANT)
    // The section buttons' forms, most first: {name, title, shortcut} (whether each shows).
    Q_PROPERTY(QVariantList sectionLayouts READ sectionLayouts CONSTANT)
    // The editor sheets the menus open; the window shows each while it is set.
    Q_PROPERTY(mgdesktop::CloneFoldersSheetModel* cloneFoldersEditor READ cloneFoldersEditor NOTIFY cloneFoldersEditorChanged)
    Q_PROPERTY(mgdesktop::OrchestratorRoleSheetModel* orchestratorRoleEditor READ orchestratorRoleEditor NOTIFY orchestratorRoleEditorChanged)

public:
    explicit DesktopSidebarModel(QObject* parent = nullptr);
    ~DesktopSidebarModel() override;

    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    mgkit::SidebarLinesModel* lines() const { return lines_; }
    mgkit::SearchModel* search() const { return search_; }
    SidebarSectionsModel* sectionsModel() const { return sections_; }
    SidebarSectionMeasuresModel* sectionMeasures() const { return sections_->measures(); }
    const std::vector<QVariantMap>& sections() const { return sections_->rows(); }
    QVariantList unhealthyHosts() const;
    bool canAddWorkspace() const;
    static QString searchPrompt();
    static QString searchPlaceholder() { return QStringLiteral("Search workspaces, chats, settings"); }
    // "Ctrl+F", and "Search (Ctrl+F)".
    static QString searchShortcut();
    static QString searchHelp();
    static QString clearTitle() { return QStringLiteral("Clear"); }
    static QVariantList sectionLayouts();
    // The index in `sectionLayouts` of the first form whose row, measured as `widths`, fits.
    Q_INVOKABLE static int fittingSectionLayout(const QVariantList& widths, double available);

    // A click on a row: a workspace is selected, a chat or panel opens its tab, a sub-agent
    // opens its chat, a group folds or unfolds.
    Q_INVOKABLE void activate(int row);
    // The fold button of a workspace's tree or a group.
    Q_INVOKABLE void toggleFold(int row);
    // Up (-1) and down (+1) move the selection among workspace rows only; false when there is none.
    Q_INVOKABLE bool moveSelection(int step);
    // ---- context menus ----
    // A menu's subject: "line:" and a line id, "result:" and a search result id, or
    // "resultGroup:" and the id of the first result under a search group heading.
    // Entries: {id, title, symbol, objectName, enabled, destructive, separator, checkable,
    // checked, children, prompt}; an entry whose prompt has a kind is run only after the view
    // asked (a name, a confirmation, an emoji) and with the answer.
    Q_INVOKABLE QVariantList menuOf(const QString& subject) const;
    Q_INVOKABLE void perform(const QString& subject, const QString& action, const QString& text = QString());
    // The project emoji a group's picker marks as the current one.
    Q_INVOKABLE QString emojiOf(const QString& subject) const;
    // The picker's choice: "emoji" with the emoji, "none" or "automatic".
    Q_INVOKABLE void chooseEmoji(const QString& subject, const QString& kind, const QString& emoji = QString());
    Q_INVOKABLE QString lineSubject(int row) const;
    // The row's menu, and running one of its entries.
    Q_INVOKABLE QVariantList menu(int row) const { return menuOf(lineSubject(row)); }
    Q_INVOKABLE void trigger(int row, const QString& action, const QString& text = QString()) {
        perform(lineSubject(row), action, text);
    }
    // ---- editor sheets: the model owns the shown one; it goes when its sheet closes ----
    CloneFoldersSheetModel* cloneFoldersEditor() const { return cloneFoldersEditor_; }
    void setCloneFoldersEditor(CloneFoldersSheetModel* editor);
    Q_INVOKABLE void closeCloneFoldersEditor() { setCloneFoldersEditor(nullptr); }
    OrchestratorRoleSheetModel* orchestratorRoleEditor() const { return orchestratorRoleEditor_; }
    void setOrchestratorRoleEditor(OrchestratorRoleSheetModel* editor);
    Q_INVOKABLE void closeOrchestratorRoleEditor() { setOrchestratorRoleEditor(nullptr); }

    // Shows the worktree folder in the file manager; tests watch it instead.
    std::function<void(const QString&)> reveal;

    // ---- search: a keyboard move highlights, a click or Return opens and ends the search ----
    Q_INVOKABLE void selectResult(const QString& resultId, bool byClick);
    Q_INVOKABLE void openHighlighted();
    Q_INVOKABLE void openResult(const QString& resultId);

    // ---- lane drag of a top-level status lane's header ----
    Q_INVOKABLE bool canDragLane(int row) const;
    Q_INVOKABLE void dragLane(int row, double translation);
    Q_INVOKABLE void dropLane();
    static constexpr std::chrono::milliseconds laneSettle{500};
    // Runs the settle after the pause; tests end the pause at once.
    std::function<void(std::chrono::milliseconds, std::function<void()>)> after;

    // ---- dragging workspaces, projects and folders onto rows and group headers ----
    // The row's drag text ("workspace:host/id" and the like), or empty when it cannot be dragged.
    Q_INVOKABLE QString dragPayload(int row) const;
    // A workspace row takes workspaces before itself under the manual order; a group header
    // takes the members it may hold. False when the drop is refused; a failed move reaches the
    // command error.
    Q_INVOKABLE bool drop(int row, const QStringList& payloads);

    // The host of a row, for the views that bind to a host model (the Unity badge).
    Q_INVOKABLE mgkit::HostModel* hostOf(const QString& hostId) const;

    Q_INVOKABLE void showSection(const QString& id);
    // A host header's update badge: the settings window on that host's update section.
    Q_INVOKABLE void openHostUpdate(const QString& hostId);
    // A workspace row's pull-request badge, clicked: its request in the browser. Only an http or
    // https address opens; false when there is none.
    Q_INVOKABLE bool openPullRequest(int row) const;

signals:
    void appModelChanged();
    void canAddWorkspaceChanged();
    void hostsStatusChanged();
    void cloneFoldersEditorChanged();
    void orchestratorRoleEditorChanged();

private:
    mgkit::HostDirectory* directory() const;
    const mgkit::AgentSession* sessionOf(const std::string& hostId, const std::string& sessionId) const;
    void syncSelection();
    void watchHosts();
    // The section buttons are read again once the current turn of the event loop is done, so a
    // burst of changes costs one reading.
    void scheduleSections();
    QCoro::Task<void> run(QString failurePrefix, std::function<QCoro::Task<void>()> work);
    std::optional<mgkit::SidebarGroup> groupAt(int row) const;
    std::optional<mgkit::SidebarItem> itemAt(int row) const;
    // What a menu subject stands for now.
    struct ChatSubject {
        QPointer<mgkit::HostModel> host;
        mgkit::AgentSession session;
    };
    using Subject = std::variant<std::monostate, mgkit::SidebarGroup, mgkit::SidebarItem, ChatSubject, mgkit::FreeChatItem>;
    Subject resolve(const QString& subject) const;
    std::optional<mgkit::SearchResult> result(const QString& id) const;
    void performOnGroup(const mgkit::SidebarGroup& group, const QString& action, const QString& text);
    void performOnItem(const mgkit::SidebarItem& item, const QString& action, const QString& text);
    void performOnChat(const ChatSubject& chat, const QString& action);
    void performOnFreeChat(const mgkit::FreeChatItem& item, const QString& action);
    void performFolderMove(const mgkit::FolderMember& member, const QString& action, const QString& text);

    QPointer<AppModel> app_;
    mgkit::SidebarLinesModel* lines_;
    mgkit::SearchModel* search_ = nullptr;
    std::vector<QMetaObject::Connection> connections_;
    std::vector<QMetaObject::Connection> hostConnections_;
    SidebarSectionsModel* sections_;
    bool sectionsScheduled_ = false;
    QPointer<CloneFoldersSheetModel> cloneFoldersEditor_;
    QPointer<OrchestratorRoleSheetModel> orchestratorRoleEditor_;
};

} // namespace mgdesktop
