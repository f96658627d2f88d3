#pragma once
// The workspace screen of one workspace of one host: its tabs (chats, terminals, built-in and
// agent panels) flat above the new-chat composer or in split panes, each pane with its tab bar
// of chips, and every action that rearranges them. Everything is derived from the host model on
// each change of its tables; every arrangement change is written to the host at once as the
// workspace's layout document.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGKit/Layout/WorkspaceLayout.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/RowList.hpp"
#include "MGKit/Workspace/PaneGeometry.hpp"
#include "MGKit/Workspace/TabDrag.hpp"
#include "MGKit/Panels/PanelRow.hpp"
#include "MGDesktop/Workspace/WorkspacePanelRowModel.hpp"

namespace mgkit {
class TypingActivity;
}

namespace mgdesktop {

class AppModel;

class WorkspaceScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY inputsChanged)
    Q_PROPERTY(QString hostId READ hostId WRITE setHostId NOTIFY inputsChanged)
    Q_PROPERTY(QString workspaceId READ workspaceId WRITE setWorkspaceId NOTIFY inputsChanged)
    Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY areaChanged)
    Q_PROPERTY(double areaHeight READ areaHeight WRITE setAreaHeight NOTIFY areaChanged)
    Q_PROPERTY(mgkit::HostModel* host READ host NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString worktreePath READ worktreePath NOTIFY changed)
    Q_PROPERTY(bool showsPanes READ showsPanes NOTIFY changed)
    Q_PROPERTY(bool showsNewChatComposer READ showsNewChatComposer NOTIFY changed)
    Q_PROPERTY(double minWidth READ minWidth NOTIFY changed)
    Q_PROPERTY(QString browserURL READ browserURL NOTIFY changed)
    Q_PROPERTY(QString revealedFile READ revealedFile NOTIFY changed)
    Q_PROPERTY(QVariantList newTabItems READ newTabItems NOTIFY changed)
    Q_PROPERTY(QString newTabHelp READ newTabHelp CONSTANT)
    Q_PROPERTY(QString selectedTab READ selectedTabId NOTIFY changed)
    Q_PROPERTY(mgkit::RecordListModel* panes READ paneList CONSTANT)
    Q_PROPERTY(mgkit::RecordListModel* dividers READ dividerList CONSTANT)
    Q_PROPERTY(mgkit::RecordListModel* archived READ archivedList CONSTANT)
    Q_PROPERTY(mgdesktop::WorkspacePanelRowModel* panelRow READ panelRow CONSTANT)
    Q_PROPERTY(int archivedCount READ archivedCount NOTIFY changed)
    Q_PROPERTY(QString archivedTitle READ archivedTitle NOTIFY changed)
    Q_PROPERTY(QString draggedTab READ draggedTab NOTIFY dragChanged)
    Q_PROPERTY(QString actionError READ actionError WRITE setActionError NOTIFY actionErrorChanged)
    Q_PROPERTY(QString panelToDelete READ panelToDelete NOTIFY panelToDeleteChanged)
    Q_PROPERTY(QString deletePanelTitle READ deletePanelTitle NOTIFY panelToDeleteChanged)
    Q_PROPERTY(QString deletePanelMessage READ deletePanelMessage CONSTANT)

public:
    explicit WorkspaceScreenModel(QObject* parent = nullptr);
    ~WorkspaceScreenModel() override;

    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    QString hostId() const { return QString::fromStdString(hostId_); }
    void setHostId(const QString& id);
    QString workspaceId() const { return QString::fromStdString(workspaceId_); }
    void setWorkspaceId(const QString& id);
    double areaWidth() const noexcept { return width_; }
    void setAreaWidth(double w);
    double areaHeight() const noexcept { return height_; }
    void setAreaHeight(double h);
    // While the typing activity lasts, the layout shown is held. The host's own unless a test
    // gives another.
    void setTyping(mgkit::TypingActivity* typing);

    mgkit::HostModel* host() const;
    std::optional<mgkit::Workspace> workspace() const;
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    QString worktreePath() const;
    bool showsPanes() const noexcept { return showsPanes_; }
    bool showsNewChatComposer() const noexcept { return showsNewChatComposer_; }
    double minWidth() const noexcept { return minWidth_; }
    QString browserURL() const;
    QString revealedFile() const { return QString::fromStdString(revealedFile_.value_or("")); }
    QVariantList newTabItems() const { return newTabItems_; }
    static QString newTabHelp();
    QString selectedTabId() const;
    mgkit::RecordListModel* paneList() const { return panes_; }
    mgkit::RecordListModel* dividerList() const { return dividers_; }
    mgkit::RecordListModel* archivedList() const { return archived_; }
    WorkspacePanelRowModel* panelRow() const { return panelRow_; }
    // The chat whose panels the row shows.
    const std::optional<std::string>& rowChat() const noexcept { return rowChat_; }
    int archivedCount() const { return archived_->count(); }
    QString archivedTitle() const;
    QString draggedTab() const { return drag_.draggedTabId(); }
    mgkit::TabDragModel& drag() noexcept { return drag_; }
    QString actionError() const { return actionError_; }
    void setActionError(const QString& e);
    QString panelToDelete() const { return QString::fromStdString(panelToDelete_.value_or("")); }
    QString deletePanelTitle() const;
    static QString deletePanelMessage() { return QStringLiteral("The panel disappears from every workspace it shows in."); }

    // The derived layouts: the one the operations start from, and the one every view shows.
    const mgkit::WorkspaceLayout& storedLayout() const noexcept { return stored_; }
    const mgkit::WorkspaceLayout& visibleLayout() const noexcept { return visible_; }
    const std::vector<mgkit::WorkspaceTab>& tabs() const noexcept { return tabs_; }
    // The chips of a pane, by its id; null for no such pane.
    mgkit::RecordListModel* paneTabs(const std::string& paneId) const;

    // ---- operations (tabs by their id text, panes by id; an empty pane id is none) ----
    Q_INVOKABLE void select(const QString& tab, const QString& paneId = {});
    Q_INVOKABLE void close(const QString& tab);
    // Takes the tab out of its pane without closing what it shows.
    Q_INVOKABLE void closeTab(const QString& tab);
    Q_INVOKABLE void closePane(const QString& tab);
    // A tab's context menu item, by its action name.
    Q_INVOKABLE void menuAction(const QString& tab, const QString& action);
    // The menu of an agent panel shown in a pane, on its content (its actions go to menuAction).
    Q_INVOKABLE QVariantList panelContentMenu(const QString& panelId) const { return panelMenu(panelId.toStdString()); }
    Q_INVOKABLE void openPanel(const QString& kind, const QString& paneId = {});
    Q_INVOKABLE void newChat(const QString& agentId, const QString& paneId = {});
    Q_INVOKABLE void newTerminal(const QString& paneId = {});
    Q_INVOKABLE void saveBrowserURL(const QString& address);
    Q_INVOKABLE void saveAsProjectTemplate();
    // A click into a pane's content.
    Q_INVOKABLE void focusPane(const QString& paneId);
    Q_INVOKABLE void openArchived(const QString& sessionId) { select(QStringLiteral("session:") + sessionId); }
    Q_INVOKABLE void removeArchived(const QString& sessionId);
    Q_INVOKABLE void confirmDeletePanel();
    Q_INVOKABLE void cancelDeletePanel();
    Q_INVOKABLE void moveDivider(const QString& path, double position);
    // A file link from a panel: a path inside the worktree shows in the files panel.
    Q_INVOKABLE void openFile(const QString& path);
    // A link of an agent panel shown in this workspace.
    Q_INVOKABLE void openPanelLink(const QVariantMap& link);

    // ---- drags ----
    Q_INVOKABLE void beginDrag(const QString& tab);
    // Over a pane's tab bar at x, given the midpoints of its chips in tab order (a negative one
    // for a chip not laid out).
    Q_INVOKABLE void hoverTabBar(const QString& paneId, const QVariantList& midpoints, double x);
    Q_INVOKABLE bool dropOnTabBar(const QString& paneId, const QVariantList& midpoints, double x);
    // Over a pane's content at (x, y) of its size.
    Q_INVOKABLE bool acceptsContentDrop(const QString& paneId) const;
    Q_INVOKABLE void hoverContent(const QString& paneId, double x, double y, double width, double height);
    Q_INVOKABLE bool dropOnContent(const QString& paneId, double x, double y, double width, double height);
    Q_INVOKABLE void exitTarget(const QString& paneId, bool tabBar);
    // A panel dragged out of a pane onto the panel row leaves the panes.
    Q_INVOKABLE bool dropOnPanelRow();

    // Writes the layout with the change applied to the stored one; the hold ends.
    void updateLayout(const std::function<void(mgkit::WorkspaceLayout&)>& change);
    // Runs a host request; a failure goes to actionError.
    void perform(std::function<QCoro::Task<void>()> action);
    void toggleOrchestrator(const QString& tab);

signals:
    void inputsChanged();
    void areaChanged();
    void changed();
    void dragChanged();
    void actionErrorChanged();
    void panelToDeleteChanged();

private:
    // The menu of an agent panel's tab: pin, glance, the scopes it can move to, delete.
    std::optional<mgkit::PanelScopeTargets> panelTargets() const;
    QVariantList panelMenu(const std::string& panelId) const;
    void panelMenuAction(const std::string& panelId, const QString& action);
    void rewatch();
    void refresh();
    void relayout();
    void syncPanes();
    void syncPanelRow();
    mgkit::RowList::Row chipRow(const mgkit::WorkspaceTab& tab, QVariantList menu, bool isVisible, QString indicator) const;
    void writeLayout(mgkit::WorkspaceLayout layout);
    bool drop(const mgkit::PaneDrop& target, bool contentTarget);
    void recordInHistory(const mgkit::WorkspaceTab& tab);
    void loadLayouts();
    mgkit::RowList* tabsOf(const std::string& paneId);

    QPointer<AppModel> app_;
    std::string hostId_, workspaceId_;
    QPointer<mgkit::HostModel> host_;
    void watchTyping(mgkit::TypingActivity* typing);
    QPointer<mgkit::TypingActivity> typing_;
    bool typingGiven_ = false;
    std::vector<QMetaObject::Connection> watches_;
    double width_ = 0, height_ = 0;

    mgkit::TabDragModel drag_;
    std::optional<mgkit::WorkspaceLayout> held_;
    std::optional<std::string> panelToDelete_;
    std::optional<std::string> revealedFile_;
    QString actionError_;

    std::vector<mgkit::WorkspaceTab> tabs_;
    std::vector<mgkit::PanelKind> available_;
    mgkit::WorkspaceLayout stored_, visible_;
    QString title_, subtitle_;
    bool showsPanes_ = false, showsNewChatComposer_ = true;
    double minWidth_ = mgkit::paneMinWidth;
    QVariantList newTabItems_;
    std::map<std::string, double> fractions_;
    mgkit::PaneGeometry geometry_;

    mgkit::RowList* panes_;
    mgkit::RowList* dividers_;
    mgkit::RowList* archived_;
    WorkspacePanelRowModel* panelRow_;
    std::optional<std::string> rowChat_;
    std::map<std::string, mgkit::RowList*> paneTabs_;
    unsigned loadGeneration_ = 0;
};

} // namespace mgdesktop
