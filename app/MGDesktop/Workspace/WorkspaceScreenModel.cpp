/*
 * Derives what a workspace screen shows from its host's state and turns the user's actions into
 * requests to that host. A change of input or a host signal leads to refresh, which rebuilds the
 * tabs and the stored and visible layouts; relayout then computes the geometry, and syncPanes and
 * syncPanelRow bring the row models up to date. Actions do not edit that state directly: they copy
 * the stored layout, change the copy and send it to the host, and the screen follows at the next
 * refresh. Drags and divider moves enter this chain at its later steps.
 */
#include "MGDesktop/Workspace/WorkspaceScreenModel.hpp"

#include <algorithm>

#include <QDateTime>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Panels/PanelLinks.hpp"
#include "MGKit/ChatTabs/ChatTabBarModel.hpp"
#include "MGKit/Layout/TabPlacement.hpp"
#include "MGKit/Panels/PanelMenu.hpp"
#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Model/TypingActivity.hpp"
#include "MGKit/Terminal/TerminalPanelModel.hpp"
#include "MGKit/Workspace/Perform.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Workspace/ArchivedChats.hpp"
#include "MGKit/Workspace/WorkspaceTabTexts.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgdesktop {

using mgkit::PaneDrop;
using mgkit::PanePlacement;
using mgkit::PanelKind;
using mgkit::WorkspaceLayout;
using Tab = mgkit::WorkspaceTab;

namespace {

using mgkit::qs;

bool listed(const std::vector<Tab>& tabs, const Tab& t) { return std::find(tabs.begin(), tabs.end(), t) != tabs.end(); }

// Gives nothing for a text that is no tab id, and the callers then do nothing.
std::optional<Tab> tabFrom(const QString& text) { return Tab::fromId(text.toStdString()); }

// An empty id means that no particular pane was asked for, which the layout calls receive as
// nullopt.
std::optional<std::string> paneFrom(const QString& id) {
    if (id.isEmpty()) return std::nullopt;
    return id.toStdString();
}

QString kindName(Tab::Kind kind) {
    switch (kind) {
    case Tab::Kind::session: return QStringLiteral("session");
    case Tab::Kind::terminal: return QStringLiteral("terminal");
    case Tab::Kind::panel: return QStringLiteral("panel");
    case Tab::Kind::agentPanel: return QStringLiteral("agentPanel");
    }
    return {};
}

// The history names a tab by kind and id text (a terminal's in decimal, a panel by its kind).
WorkspaceTab historyTab(const Tab& tab) {
    switch (tab.kind()) {
    case Tab::Kind::session: return {WorkspaceTab::Kind::session, tab.name()};
    case Tab::Kind::terminal: return {WorkspaceTab::Kind::terminal, std::to_string(tab.terminalId())};
    case Tab::Kind::panel: return {WorkspaceTab::Kind::panel, std::string(mgkit::rawValue(tab.panelKind()))};
    case Tab::Kind::agentPanel: return {WorkspaceTab::Kind::agentPanel, tab.name()};
    }
    return {};
}

QString edgeName(mgkit::PaneEdge edge) {
    switch (edge) {
    case mgkit::PaneEdge::left: return QStringLiteral("left");
    case mgkit::PaneEdge::right: return QStringLiteral("right");
    case mgkit::PaneEdge::top: return QStringLiteral("top");
    case mgkit::PaneEdge::bottom: return QStringLiteral("bottom");
    }
    return {};
}

// A negative number marks a chip without a known midpoint. It becomes an empty entry instead of
// being left out, so positions still match the chips: 40, -1, 200 gives 40, none, 200.
std::vector<std::optional<double>> midpointsFrom(const QVariantList& list) {
    std::vector<std::optional<double>> out;
    for (const auto& v : list) {
        const double m = v.toDouble();
        out.push_back(m < 0 ? std::nullopt : std::optional<double>(m));
    }
    return out;
}

// An entry of a chip's context menu: its action comes back as the chosen entry's id.
QVariantMap menuItem(const char* action, const char* title, const char* symbol = "") {
    return {{QStringLiteral("action"), QString::fromUtf8(action)},
            {QStringLiteral("id"), QString::fromUtf8(action)},
            {QStringLiteral("title"), QString::fromUtf8(title)},
            {QStringLiteral("symbol"), QString::fromUtf8(symbol)}};
}

// Rows carry their values by position, so these lists and the rows built in syncPanes, relayout,
// chipRow and refresh must keep the same order.
const QStringList paneRoles{"paneId",        "boxX",         "boxY",        "boxWidth", "boxHeight", "shown",
                            "isFocused",     "showsArchived", "hasShortcuts", "previewEdge", "tabs"};
const QStringList dividerRoles{"path", "horizontal", "boxX", "boxY", "boxWidth", "boxHeight"};
const QStringList chipRoles{"tabId",      "kind",       "title",      "symbol",     "closeSymbol",
                            "closeHelp",  "isSelected", "isVisible",  "openerLabel", "stateLabel",
                            "stateIcons", "indicator",  "menu",       "terminalIcon", "iconLabel"};
const QStringList archivedRoles{"sessionId", "title", "lastActivity"};

} // namespace

WorkspaceScreenModel::WorkspaceScreenModel(QObject* parent)
    : QObject(parent), panes_(new mgkit::RowList(paneRoles, this)), dividers_(new mgkit::RowList(dividerRoles, this)),
      archived_(new mgkit::RowList(archivedRoles, this)), panelRow_(new WorkspacePanelRowModel(chipRoles, this)) {
    // The dragged tab decides more than the drop preview: syncPanes also runs syncPanelRow, which
    // tells the panel row whether it could take the tab.
    connect(&drag_, &mgkit::TabDragModel::draggedTabChanged, this, [this] {
        syncPanes();
        emit dragChanged();
    });
    connect(&drag_, &mgkit::TabDragModel::dropChanged, this, &WorkspaceScreenModel::syncPanes);
}

// The base class drops connections only after this class's members are destroyed. Dropping them
// first keeps a host signal from reaching refresh in between.
WorkspaceScreenModel::~WorkspaceScreenModel() {
    for (auto& c : watches_) disconnect(c);
}

void WorkspaceScreenModel::setAppModel(AppModel* app) {
    if (app == app_) return;
    app_ = app;
    rewatch();
}

void WorkspaceScreenModel::setHostId(const QString& id) {
    if (id.toStdString() == hostId_) return;
    hostId_ = id.toStdString();
    rewatch();
}

void WorkspaceScreenModel::setWorkspaceId(const QString& id) {
    if (id.toStdString() == workspaceId_) return;
    workspaceId_ = id.toStdString();
    // Another workspace starts with fresh view state.
    held_.reset();
    panelToDelete_.reset();
    revealedFile_.reset();
    // Fractions are keyed by divider path, and a path such as the root's empty one recurs in other
    // workspaces, so old entries would resize the new workspace's splits.
    fractions_.clear();
    // The last chat is handed back to panelRowChat on each refresh, so one from the old workspace
    // must not be carried over.
    rowChat_.reset();
    rewatch();
}

// A new size needs only new geometry, so the host's state is not read again.
void WorkspaceScreenModel::setAreaWidth(double w) {
    if (w == width_) return;
    width_ = w;
    emit areaChanged();
    relayout();
}

void WorkspaceScreenModel::setAreaHeight(double h) {
    if (h == height_) return;
    height_ = h;
    emit areaChanged();
    relayout();
}

// A typing source given here takes precedence over the host's own: rewatch leaves it in place
// while the flag is set. Passing null clears the flag, and the next rewatch with a host takes that
// host's source.
void WorkspaceScreenModel::setTyping(mgkit::TypingActivity* typing) {
    typingGiven_ = typing != nullptr;
    watchTyping(typing);
}

// While keys are being typed, refresh works from a copy of the layout taken when typing began, so
// the host's layout changes do not move the panes under the user. When typing stops the copy is
// dropped, and the refresh that follows catches up with the host.
void WorkspaceScreenModel::watchTyping(mgkit::TypingActivity* typing) {
    if (typing_ == typing) return;
    // Without this the former source would go on setting and clearing the hold.
    if (typing_) disconnect(typing_, nullptr, this, nullptr);
    typing_ = typing;
    if (!typing) return;
    connect(typing, &mgkit::TypingActivity::isTypingChanged, this, [this] {
        if (typing_ && typing_->isTyping())
            held_ = stored_;
        else
            held_.reset();
        refresh();
    });
}

mgkit::HostModel* WorkspaceScreenModel::host() const { return host_; }

// Returns a copy, so callers can keep it across a wait without depending on the host's map. It is
// empty without a host or while the host does not list the workspace.
std::optional<mgkit::Workspace> WorkspaceScreenModel::workspace() const {
    if (!host_) return std::nullopt;
    auto it = host_->workspaces().find(workspaceId_);
    if (it == host_->workspaces().end()) return std::nullopt;
    return it->second;
}

QString WorkspaceScreenModel::worktreePath() const {
    auto w = workspace();
    return w ? qs(w->worktreePath) : QString();
}

QString WorkspaceScreenModel::browserURL() const { return qs(visible_.browserURL.value_or("")); }

QString WorkspaceScreenModel::selectedTabId() const { return visible_.selected ? qs(visible_.selected->id()) : QString(); }

QString WorkspaceScreenModel::newTabHelp() {
    return QStringLiteral("New Chat (Ctrl+T), New Terminal (Ctrl+Shift+T) or Panel");
}

QString WorkspaceScreenModel::archivedTitle() const { return mgkit::archivedChats::title(archivedCount()); }

void WorkspaceScreenModel::setActionError(const QString& e) {
    if (e == actionError_) return;
    actionError_ = e;
    emit actionErrorChanged();
}

QString WorkspaceScreenModel::deletePanelTitle() const {
    QString name;
    if (panelToDelete_ && host_)
        if (auto it = host_->panels().find(*panelToDelete_); it != host_->panels().end()) name = qs(it->second.title);
    return QStringLiteral("Delete ") + name + QStringLiteral("?");
}

// Gives null for a pane without a list and, unlike tabsOf, never creates one.
mgkit::RecordListModel* WorkspaceScreenModel::paneTabs(const std::string& paneId) const {
    auto it = paneTabs_.find(paneId);
    return it == paneTabs_.end() ? nullptr : it->second;
}

// ---- deriving ----

void WorkspaceScreenModel::rewatch() {
    // The former host's connections go first, or its signals would still refresh a screen that
    // shows another host.
    for (auto& c : watches_) disconnect(c);
    watches_.clear();
    host_ = app_ && !hostId_.empty() ? app_->hosts()->host(hostId_) : nullptr;
    emit inputsChanged();
    if (host_) {
        // The signals can stand in one braced list because they share a single signature. Each
        // leads to a full refresh, so no part of the derived state has to track which signal
        // touches it.
        for (auto signal : {&mgkit::HostModel::sessionsChanged, &mgkit::HostModel::terminalsChanged,
                            &mgkit::HostModel::panelsChanged, &mgkit::HostModel::layoutsChanged,
                            &mgkit::HostModel::projectsChanged, &mgkit::HostModel::workspacesChanged,
                            &mgkit::HostModel::infoChanged})
            watches_.push_back(connect(host_, signal, this, &WorkspaceScreenModel::refresh));
        // Keys typed in a composer or terminal of this host hold the panes where they are.
        if (!typingGiven_) watchTyping(&mgkit::typingOf(*host_));
    }
    // What the host already knows is shown at once, before the requests below are sent. Signals
    // raised by their results come back through the connections made above.
    refresh();
    loadLayouts();
}

// Does nothing until the host lists the workspace.
void WorkspaceScreenModel::loadLayouts() {
    auto ws = workspace();
    if (!host_ || !ws) return;
    QPointer<mgkit::HostModel> host = host_;
    const auto workspaceId = ws->id;
    // The two requests run as separate tasks, so the layouts do not wait for the pull request.
    // Both hold the host weakly and their data by value, as either can outlive this call.
    mgkit::performQuietly([host, workspaceId]() -> QCoro::Task<void> {
        if (host) co_await host->refreshPullRequest(workspaceId);
    });
    const auto w = *ws;
    mgkit::performQuietly([host, w]() -> QCoro::Task<void> {
        if (host) co_await host->loadLayouts(w);
    });
}

// Rebuilds the derived state from nothing, in an order that matters: first the tabs, then the
// stored layout resolved against them, then the row's chat taken from its selection, then the
// visible layout, which hides panels by that chat. Without a host or workspace the layout is
// empty, the composer flag is set and the lists are cleared.
void WorkspaceScreenModel::refresh() {
    const auto ws = workspace();
    tabs_.clear();
    available_.clear();
    QString title, subtitle;
    bool composer = true;
    QVariantList items;
    std::vector<mgkit::RowList::Row> archivedRows;
    if (host_ && ws) {
        const auto project = host_->projects().find(ws->projectId);
        const bool isGit = project != host_->projects().end() && project->second.isGit;
        available_ = mgkit::availablePanels(isGit);
        const auto chats = host_->tabSessions(ws->id);
        const auto terminals = host_->terminalsIn(ws->id);
        // The order of these loops is the order of the tabs: chats, terminals, agent panels, then
        // the layout's own panels.
        for (const auto& s : chats) tabs_.push_back(Tab::session(s.id));
        for (const auto& t : terminals) tabs_.push_back(Tab::terminal(t.id));
        for (const auto& p : host_->panelsIn(ws->id)) tabs_.push_back(Tab::agentPanel(p.id));
        const auto hostLayout = host_->workspaceLayout(*ws);
        // A panel kind the project does not offer, or one already among the tabs, is passed over,
        // so it gets no tab even though the host's layout names it.
        for (auto kind : hostLayout.panels)
            if (std::find(available_.begin(), available_.end(), kind) != available_.end() &&
                !listed(tabs_, Tab::panel(kind)))
                tabs_.push_back(Tab::panel(kind));
        const auto hostSelected = host_->selectedTab(ws->id);
        // During typing the held copy is resolved against the new tabs and the host's selection is
        // not consulted. Otherwise the host's layout follows the host's selected tab.
        stored_ = held_ ? held_->resolved(tabs_) : hostLayout.following(hostSelected, tabs_);
        // Agent panels alone do not count as content: a workspace with one such panel and no chats
        // or terminals shows the composer, unless the host's selected tab is among the tabs.
        composer = chats.empty() && terminals.empty() && (!hostSelected || !listed(tabs_, *hostSelected));
        title = mgkit::title(*ws);
        if (project != host_->projects().end()) subtitle = mgkit::label(project->second);

        const auto defaultAgent = host_->defaultAgentId();
        // The default agent's entry alone carries the "newChat" shortcut; the other agents get an
        // empty one.
        for (const auto& a : host_->agents())
            items.push_back(QVariantMap{{"kind", "agent"},
                                        {"id", qs(a.id)},
                                        {"title", QStringLiteral("New ") + qs(a.name) + QStringLiteral(" Chat")},
                                        {"symbol", "sparkles"},
                                        {"isDefault", a.id == defaultAgent},
                                        {"shortcut", a.id == defaultAgent ? "newChat" : ""}});
        items.push_back(QVariantMap{{"kind", "terminal"}, {"id", ""}, {"title", "New Terminal"}, {"symbol", "terminal"},
                                    {"isDefault", false}, {"shortcut", "newTerminal"}});
        // Dividers before the panels and before keeping the tabs as the project's default.
        const QVariantMap divider{{"kind", "separator"}};
        items.push_back(divider);
        for (auto kind : available_)
            items.push_back(QVariantMap{{"kind", "panel"},
                                        {"id", QString::fromUtf8(mgkit::rawValue(kind))},
                                        {"title", QString::fromUtf8(mgkit::title(kind))},
                                        {"symbol", QString::fromUtf8(mgkit::symbol(kind))},
                                        {"isDefault", false},
                                        {"shortcut", ""}});
        items.push_back(divider);
        items.push_back(QVariantMap{{"kind", "template"}, {"id", ""}, {"title", "Use Tabs as Project Default"},
                                    {"symbol", ""}, {"isDefault", false}, {"shortcut", ""}});
        const auto now = QDateTime::currentMSecsSinceEpoch();
        for (const auto& s : host_->archivedSessions(ws->id))
            archivedRows.push_back({qs(s.id), {qs(s.id), qs(s.title), mgkit::archivedChats::lastActivity(s.lastActivityAt, now)}});
    } else {
        stored_ = WorkspaceLayout{};
    }
    // The row follows the chat in front, and stays on the last one while a terminal or panel is;
    // the panels of other chats leave the panes.
    rowChat_ = host_ && ws ? mgkit::panelRowChat(*host_, ws->id, stored_.selected, rowChat_) : std::nullopt;
    // The visible layout is for display and for judging drops. Edits start from the stored one, so
    // panels hidden here because their chat is not in front are not lost from what is written
    // back.
    visible_ = host_ && ws ? stored_.hiding(mgkit::hiddenPanelTabs(*host_, ws->id, rowChat_)) : stored_;
    archived_->sync(std::move(archivedRows));
    // A layout without a pane tree, or an empty workspace showing the composer, leaves this false,
    // and relayout then gives no pane geometry.
    const bool panes = !composer && visible_.panes.has_value();
    const double minWidth = visible_.panes ? mgkit::minWidth(*visible_.panes) : mgkit::paneMinWidth;
    title_ = title;
    subtitle_ = subtitle;
    showsNewChatComposer_ = composer;
    showsPanes_ = panes;
    minWidth_ = minWidth;
    newTabItems_ = items;
    // Runs before the signal, so whoever reads the model on changed finds rows and geometry that
    // fit the new layout.
    relayout();
    // The selection, the browser address and the counts follow the layout on every change.
    emit changed();
}

// Turns the visible tree, the area's size and the moved dividers into frames. It reads only state
// already derived, which makes it cheap enough for resizing and for dragging a divider.
void WorkspaceScreenModel::relayout() {
    geometry_ = showsPanes_ && visible_.panes ? mgkit::layoutPanes(*visible_.panes, width_, height_, fractions_)
                                              : mgkit::PaneGeometry{};
    std::vector<mgkit::RowList::Row> rows;
    for (const auto& d : geometry_.dividers) {
        // The row needs a name of its own even for the root split, whose path is empty. The path
        // value stays empty, as moveDivider compares against it.
        const auto id = qs(d.path.empty() ? std::string("root") : d.path);
        rows.push_back({id,
                        {qs(d.path), d.axis == mgkit::SplitAxis::horizontal, d.frame.x, d.frame.y, d.frame.width,
                         d.frame.height}});
    }
    dividers_->sync(std::move(rows));
    syncPanes();
}

// Keeps one list per pane id for as long as the pane exists, so a view bound to it sees its rows
// change instead of being given a new model at each sync. A new map entry starts out null and is
// filled here.
mgkit::RowList* WorkspaceScreenModel::tabsOf(const std::string& paneId) {
    auto& list = paneTabs_[paneId];
    if (!list) list = new mgkit::RowList(chipRoles, this);
    return list;
}

// Builds one row per pane frame, each carrying its own list of chips, then updates the panel row
// and drops lists of panes that are gone. It runs after a relayout and also straight from drag
// changes, where the frames stay as they are.
void WorkspaceScreenModel::syncPanes() {
    std::vector<mgkit::RowList::Row> rows;
    std::set<std::string> live;
    const auto& tree = visible_.panes;
    const bool isSplit = tree && tree->isSplit();
    std::optional<mgkit::Pane> selectedPane;
    if (tree && visible_.selected) selectedPane = tree->paneShowing(*visible_.selected);
    const std::string topTrailing = tree ? tree->topTrailingPane().id : std::string();
    const auto dragged = drag_.draggedTab();
    for (const auto& frame : geometry_.panes) {
        const auto pane = tree ? tree->pane(frame.paneId) : std::nullopt;
        // A frame whose pane the tree does not have gives no row, and as its id is not marked
        // live, its list is dropped below.
        if (!pane) continue;
        live.insert(pane->id);
        const auto shown = pane->shown();
        const auto preview = drag_.preview(pane->id);
        const bool mine = selectedPane && selectedPane->id == pane->id;

        std::vector<mgkit::RowList::Row> chips;
        for (std::size_t i = 0; i < pane->tabs.size(); ++i) {
            const auto& tab = pane->tabs[i];
            QString indicator;
            if (preview && preview->kind == PanePlacement::Case::tabBar) {
                // An insertion index lies between 0 and the number of tabs. With three tabs, index
                // 1 marks the second chip "before", while index 3 has no chip to stand before and
                // marks the last one "after".
                if (preview->index == i) indicator = QStringLiteral("before");
                else if (preview->index == pane->tabs.size() && i + 1 == pane->tabs.size()) indicator = QStringLiteral("after");
            }
            QVariantList menu;
            // Closing a pane makes sense only with another one beside it, so the entry needs a
            // split.
            if (isSplit && tree->paneContaining(tab)) menu << menuItem("closePane", "Close Pane");
            switch (tab.kind()) {
            // The default iterator used without a host is never compared, because the condition
            // tests host_ first.
            case Tab::Kind::session:
                // In a workspace with an orchestrator role, the chat can be (or stop being) its
                // orchestrator chat.
                if (auto s = host_ ? host_->sessions().find(tab.name()) : decltype(host_->sessions().end()){};
                    host_ && s != host_->sessions().end() && mgkit::canBeOrchestratorChat(*host_, s->second)) {
                    auto toggle = menuItem("orchestrator", "Orchestrator Chat", mgkit::orchestratorSymbol);
                    toggle[QStringLiteral("checkable")] = true;
                    toggle[QStringLiteral("checked")] = s->second.orchestrator;
                    toggle[QStringLiteral("objectName")] = QStringLiteral("chat-orchestrator");
                    menu << toggle;
                }
                {
                    // The action is "close" although the entry says archive: close decides by the
                    // kind of tab, and for a chat it archives the session.
                    auto archive = menuItem("close", "Archive Chat", mgkit::archivedChats::symbol);
                    archive[QStringLiteral("objectName")] = QStringLiteral("chat-archive");
                    menu << archive;
                }
                break;
            case Tab::Kind::agentPanel:
                // This takes the tab out of its pane and keeps the panel, unlike the "delete"
                // action, which leads to the question before removal.
                menu << menuItem("closeTab", "Close Tab");
                menu << panelMenu(tab.name());
                break;
            case Tab::Kind::terminal:
            case Tab::Kind::panel: menu << menuItem("close", "Close Tab"); break;
            }
            chips.push_back(chipRow(tab, std::move(menu), tree->shows(tab), indicator));
        }
        // Filled before the pane's row is made, so a view that receives the list through a new row
        // finds its chips there.
        auto* list = tabsOf(pane->id);
        list->sync(std::move(chips));

        QString shownName;
        switch (shown.kind()) {
        case Tab::Kind::session:
        case Tab::Kind::agentPanel: shownName = qs(shown.name()); break;
        case Tab::Kind::panel: shownName = QString::fromUtf8(mgkit::rawValue(shown.panelKind())); break;
        case Tab::Kind::terminal: shownName = QString::number(shown.terminalId()); break;
        }
        QString edge;
        // The edge is named only while a tab is really being dragged, so a preview left behind
        // shows nothing.
        if (preview && preview->kind == PanePlacement::Case::edge && dragged) edge = edgeName(preview->edge);
        // The pane with the selected tab has the shortcuts even when it is alone, but is marked
        // focused only in a split. The archived button goes to the top trailing pane alone, and
        // only if there are archived chats. A terminal value of -1 says the shown tab is no
        // terminal.
        rows.push_back({qs(pane->id),
                        {qs(pane->id), frame.frame.x, frame.frame.y, frame.frame.width, frame.frame.height,
                         QVariantMap{{"tab", qs(shown.id())},
                                     {"kind", kindName(shown.kind())},
                                     {"name", shownName},
                                     {"terminal", shown.kind() == Tab::Kind::terminal ? static_cast<qint64>(shown.terminalId())
                                                                                      : qint64(-1)},
                                     {"exists", host_ && mgkit::hasTab(*host_, shown)}},
                         isSplit && mine,
                         pane->id == topTrailing && archivedCount() > 0, mine, edge,
                         QVariant::fromValue<QObject*>(list)}});
    }
    panes_->sync(std::move(rows));
    syncPanelRow();
    // Lists of panes that went are dropped once the panes' rows no longer name them.
    for (auto it = paneTabs_.begin(); it != paneTabs_.end();) {
        if (live.contains(it->first)) {
            ++it;
            continue;
        }
        // Deletion waits for the event loop, so a view still finishing its update does not hold a
        // destroyed list.
        it->second->deleteLater();
        it = paneTabs_.erase(it);
    }
}

// Makes the chip for both the pane tab bars and the panel row, so both offer the same roles.
// Without a host the title, symbol and labels that come from it stay empty.
mgkit::RowList::Row WorkspaceScreenModel::chipRow(const Tab& tab, QVariantList menu, bool isVisible, QString indicator) const {
    const auto opener = host_ ? mgkit::openerLabel(*host_, tab) : std::nullopt;
    // A busy chat's chip cycles through its states, as its tab does outside the panes.
    QStringList states;
    if (host_ && tab.kind() == Tab::Kind::session)
        if (auto s = host_->sessions().find(tab.name()); s != host_->sessions().end()) states = mgkit::busyStateIcons(s->second);
    QString symbol = host_ ? qs(mgkit::tabSymbol(*host_, tab)) : QString();
    // A terminal's chip draws its activity: exited, an agent typing, a command running.
    int terminalIcon = -1;
    QString iconLabel;
    if (tab.kind() == Tab::Kind::terminal) {
        // Stays empty when the host no longer lists the terminal, and terminalTabIcon then chooses
        // the icon for that case. Chips of other kinds keep -1 and an empty label.
        std::optional<mgkit::TerminalInfo> terminal;
        if (host_)
            if (auto t = host_->terminals().find(tab.terminalId()); t != host_->terminals().end()) terminal = t->second;
        const auto icon = mgkit::terminalTabIcon(terminal);
        terminalIcon = int(icon.kind);
        symbol = icon.symbol;
        iconLabel = icon.label;
    }
    return {qs(tab.id()),
            {qs(tab.id()), kindName(tab.kind()), host_ ? mgkit::title(*host_, tab) : QString(), symbol,
             qs(mgkit::closeSymbol(tab)), mgkit::closeHelp(tab), visible_.selected == tab, isVisible, opener.value_or(QString()),
             host_ ? mgkit::stateLabel(*host_, tab) : QString(), states, std::move(indicator), std::move(menu), terminalIcon,
             iconLabel}};
}

// Takes the panels of the row's chat and of the project, less those a visible pane holds. A panel
// dropped back onto the row therefore returns as a chip once the layout no longer places it.
void WorkspaceScreenModel::syncPanelRow() {
    auto row = host_ && workspace() ? mgkit::panelRow(*host_, rowChat_, workspaceId_).placing(visible_.panes) : mgkit::PanelRow{};
    // The row's chips are of panels no pane holds: their menu has no Close Tab and no Close Pane.
    auto chips = [&](const std::vector<mgkit::AgentPanel>& panels) {
        std::vector<mgkit::RowList::Row> out;
        for (const auto& p : panels) out.push_back(chipRow(Tab::agentPanel(p.id), panelMenu(p.id), false, {}));
        return out;
    };
    // Both groups are built before the row itself is moved into update, which would leave its
    // panels unreadable here.
    auto chatRows = chips(row.chat);
    auto projectRows = chips(row.project);
    // The flat arrangement has no pane to sit under, which reaches QML as an empty pane id.
    const auto pane = showsPanes_ ? panelRowPane(visible_, rowChat_) : std::nullopt;
    panelRow_->update(std::move(row), pane, drag_.draggedPlacedPanel(visible_), std::move(chatRows), std::move(projectRows));
}

// ---- operations ----

void WorkspaceScreenModel::perform(std::function<QCoro::Task<void>()> action) {
    mgkit::performReporting<WorkspaceScreenModel>(this, std::move(action), &WorkspaceScreenModel::setActionError);
}

// Sends a whole layout to the host as the focused one. The typing hold ends first, since otherwise
// refresh would keep showing the held copy and the user's own change would not appear. The stored
// layout is not touched here; it changes when refresh next runs.
void WorkspaceScreenModel::writeLayout(WorkspaceLayout layout) {
    held_.reset();
    QPointer<mgkit::HostModel> host = host_;
    const auto id = workspaceId_;
    if (!host) return;
    perform([host, layout = std::move(layout), id]() -> QCoro::Task<void> {
        if (host) co_await host->focusWorkspaceLayout(layout, id);
    });
}

// Changes a copy of the stored layout, hidden panels included, and writes it. Two changes made
// before the next refresh both start from the same stored layout, so steps that belong together go
// into one call.
void WorkspaceScreenModel::updateLayout(const std::function<void(WorkspaceLayout&)>& change) {
    auto layout = stored_;
    change(layout);
    writeLayout(std::move(layout));
}

void WorkspaceScreenModel::recordInHistory(const Tab& tab) {
    // The screen writes its own layout (with the pane); the app's open() would write a second one.
    if (app_ && host_) app_->history().record(NavigationEntry{WorkspaceSelection{hostId_, workspaceId_}, historyTab(tab)});
}

// Selects the tab in the given pane, or wherever the layout puts it when the pane id is empty, and
// then records the visit in the history.
void WorkspaceScreenModel::select(const QString& text, const QString& paneId) {
    auto tab = tabFrom(text);
    if (!tab) return;
    auto layout = stored_;
    layout.select(*tab, paneFrom(paneId));
    writeLayout(std::move(layout));
    recordInHistory(*tab);
}

// What closing means depends on the kind of tab: a chat is archived, a terminal is closed on the
// host, a built-in panel leaves the layout, and an agent panel is only put up for deletion, to be
// removed by confirmDeletePanel.
void WorkspaceScreenModel::close(const QString& text) {
    auto tab = tabFrom(text);
    if (!tab || !host_) return;
    QPointer<mgkit::HostModel> host = host_;
    switch (tab->kind()) {
    case Tab::Kind::session:
        perform([host, id = tab->name()]() -> QCoro::Task<void> {
            if (host) co_await host->archiveSession(id);
        });
        return;
    case Tab::Kind::terminal:
        perform([host, id = tab->terminalId()]() -> QCoro::Task<void> {
            if (host) co_await host->closeTerminal(id);
        });
        return;
    case Tab::Kind::panel: {
        const auto kind = tab->panelKind();
        updateLayout([&](WorkspaceLayout& l) {
            // The kind has to leave the list as well as the panes, because refresh makes a tab for
            // each available kind the list still names.
            std::erase(l.panels, kind);
            l.removeTab(*tab);
        });
        return;
    }
    case Tab::Kind::agentPanel:
        // A panel the host no longer has clears the question instead of asking about something
        // that is gone.
        panelToDelete_ = host_->panels().contains(tab->name()) ? std::optional(tab->name()) : std::nullopt;
        emit panelToDeleteChanged();
        return;
    }
}

// Changes the layout and nothing else, so an agent panel closed this way still exists on the host.
void WorkspaceScreenModel::closeTab(const QString& text) {
    if (auto tab = tabFrom(text)) updateLayout([&](WorkspaceLayout& l) { l.removeTab(*tab); });
}

// The pane is found through one of its tabs, since a chip's menu knows its tab and not its pane.
// The stored tree is searched because that is the tree being changed.
void WorkspaceScreenModel::closePane(const QString& text) {
    auto tab = tabFrom(text);
    if (!tab || !stored_.panes) return;
    auto holder = stored_.panes->paneContaining(*tab);
    if (!holder) return;
    updateLayout([&](WorkspaceLayout& l) { l.closePane(holder->id); });
}

// The general actions are matched first, and what remains is passed on for agent panels alone. An
// action unknown for another kind of tab does nothing.
void WorkspaceScreenModel::menuAction(const QString& tab, const QString& action) {
    if (action == QLatin1String("closePane")) closePane(tab);
    else if (action == QLatin1String("closeTab")) closeTab(tab);
    else if (action == QLatin1String("close") || action == QLatin1String("delete")) close(tab);
    else if (action == QLatin1String("orchestrator")) toggleOrchestrator(tab);
    else if (auto parsed = tabFrom(tab); parsed && parsed->isAgentPanel()) panelMenuAction(parsed->name(), action);
}

// The wanted value is worked out now, as the opposite of what the menu showed, and not when the
// task runs. A change arriving in between therefore does not turn the choice around.
void WorkspaceScreenModel::toggleOrchestrator(const QString& tab) {
    auto parsed = tabFrom(tab);
    QPointer<mgkit::HostModel> host = host_;
    if (!host || !parsed || parsed->kind() != Tab::Kind::session) return;
    auto s = host->sessions().find(parsed->name());
    if (s == host->sessions().end()) return;
    perform([host, id = s->first, on = !s->second.orchestrator]() -> QCoro::Task<void> {
        if (host) co_await host->setOrchestrator(id, on);
    });
}

std::optional<mgkit::PanelScopeTargets> WorkspaceScreenModel::panelTargets() const {
    if (!host_) return std::nullopt;
    // The chat the panel row shows: it stays on the last chat while a terminal or panel is in front.
    return mgkit::panelScopeTargets(*host_, rowChat_, workspaceId_);
}

// Gives an empty menu when the host does not have the panel, so a chip can still be made for it.
QVariantList WorkspaceScreenModel::panelMenu(const std::string& panelId) const {
    if (!host_) return {};
    auto p = host_->panels().find(panelId);
    if (p == host_->panels().end()) return {};
    return mgkit::panelContextMenu(mgkit::panelMenuEntries(p->second, panelTargets(), false, true));
}

void WorkspaceScreenModel::panelMenuAction(const std::string& panelId, const QString& action) {
    QPointer<mgkit::HostModel> host = host_;
    if (!host) return;
    auto p = host->panels().find(panelId);
    if (p == host->panels().end()) return;
    // The panel, the targets and the action are copied as they stand at the click, so switching
    // chats afterwards does not redirect the request.
    perform([host, panel = p->second, targets = panelTargets(), action = action.toStdString()]() -> QCoro::Task<void> {
        if (!host) co_return;
        // An action that yields no request ends here without effect.
        if (auto request = mgkit::panelMenuRequest(*host, panel, targets, action)) co_await std::move(*request);
    });
}

// Adds the kind to the layout if it is missing, then selects it, both in one write. Opening a
// panel that is already there only brings it to the front, because the list must not name a kind
// twice.
void WorkspaceScreenModel::openPanel(const QString& kindText, const QString& paneId) {
    auto kind = mgkit::panelKind(kindText.toStdString());
    if (!kind) return;
    auto layout = stored_;
    if (std::find(layout.panels.begin(), layout.panels.end(), *kind) == layout.panels.end()) layout.panels.push_back(*kind);
    layout.select(Tab::panel(*kind), paneFrom(paneId));
    writeLayout(std::move(layout));
    recordInHistory(Tab::panel(*kind));
}

// Creates the chat first and edits the layout after the host answers. The layout is read at that
// point, so changes that arrived during the wait are kept.
void WorkspaceScreenModel::newChat(const QString& agentId, const QString& paneId) {
    QPointer<mgkit::HostModel> host = host_;
    if (!host) return;
    QPointer<WorkspaceScreenModel> self(this);
    const auto id = workspaceId_;
    perform([self, host, id, agent = agentId.toStdString(), paneId]() -> QCoro::Task<void> {
        if (!host) co_return;
        auto session = co_await host->createSession(id, agent, std::nullopt);
        // The screen may be gone or show another workspace by now. The chat then exists on the
        // host, but it must not be selected in a layout it does not belong to.
        if (!self || self->workspaceId_ != id) co_return;
        // In the pane that asked, though the host's news of the chat may have placed it already.
        const auto tab = Tab::session(session.id);
        self->updateLayout([&](WorkspaceLayout& l) { mgkit::selectMade(l, tab, paneFrom(paneId)); });
        self->recordInHistory(tab);
    });
}

// Goes the same way as newChat: create, check that the screen still shows this workspace, then
// select the new tab in the pane that asked and record it.
void WorkspaceScreenModel::newTerminal(const QString& paneId) {
    QPointer<mgkit::HostModel> host = host_;
    if (!host) return;
    QPointer<WorkspaceScreenModel> self(this);
    const auto id = workspaceId_;
    perform([self, host, id, paneId]() -> QCoro::Task<void> {
        if (!host) co_return;
        auto terminal = co_await host->createTerminal(id, 120, 32);
        if (!self || self->workspaceId_ != id) co_return;
        const auto tab = Tab::terminal(terminal.id);
        self->updateLayout([&](WorkspaceLayout& l) { mgkit::selectMade(l, tab, paneFrom(paneId)); });
        self->recordInHistory(tab);
    });
}

void WorkspaceScreenModel::saveBrowserURL(const QString& address) {
    QPointer<mgkit::HostModel> host = host_;
    if (!host) return;
    // Starts from the stored layout, so saving the address writes back the same panes and panels.
    // It goes past writeLayout on purpose of the hold and selection described below.
    auto layout = stored_;
    layout.browserURL = address.toStdString();
    // The typing hold stays, and the recorded selected tab does not move.
    perform([host, layout, id = workspaceId_]() -> QCoro::Task<void> {
        if (host) co_await host->saveWorkspaceLayout(layout, id);
    });
}

// The template takes the panels and the browser address of the visible layout; chats, terminals
// and the arrangement of panes are not part of it.
void WorkspaceScreenModel::saveAsProjectTemplate() {
    QPointer<mgkit::HostModel> host = host_;
    auto ws = workspace();
    if (!host || !ws) return;
    mgkit::ProjectTemplate t{visible_.panels, visible_.browserURL};
    perform([host, t, projectId = ws->projectId]() -> QCoro::Task<void> {
        if (host) co_await host->saveProjectTemplate(t, projectId);
    });
}

// Selects the tab the pane already shows. If that pane has the selected tab, nothing is written,
// so repeated clicks inside it cause neither requests nor history entries.
void WorkspaceScreenModel::focusPane(const QString& paneId) {
    const auto& tree = visible_.panes;
    if (!tree) return;
    auto pane = tree->pane(paneId.toStdString());
    if (!pane) return;
    if (visible_.selected)
        if (auto showing = tree->paneShowing(*visible_.selected); showing && showing->id == pane->id) return;
    select(qs(pane->shown().id()));
}

// Runs without setActionError, so this removal does not put a text into the screen's error.
void WorkspaceScreenModel::removeArchived(const QString& sessionId) {
    QPointer<mgkit::HostModel> host = host_;
    mgkit::performQuietly([host, id = sessionId.toStdString()]() -> QCoro::Task<void> {
        if (host) co_await host->removeSession(id);
    });
}

// The id is copied before the question is cleared, as clearing resets it. The question closes even
// if the host has gone and nothing can be removed.
void WorkspaceScreenModel::confirmDeletePanel() {
    auto id = panelToDelete_;
    cancelDeletePanel();
    QPointer<mgkit::HostModel> host = host_;
    if (!id || !host) return;
    perform([host, id = *id]() -> QCoro::Task<void> {
        if (host) co_await host->removePanel(id);
    });
}

void WorkspaceScreenModel::cancelDeletePanel() {
    if (!panelToDelete_) return;
    panelToDelete_.reset();
    emit panelToDeleteChanged();
}

// Remembers the divider's place in this screen alone, without a request to the host. The fraction
// outlasts later resizes, until another workspace is set.
void WorkspaceScreenModel::moveDivider(const QString& path, double position) {
    for (const auto& d : geometry_.dividers)
        if (qs(d.path) == path) {
            fractions_[d.path] = mgkit::dividerFraction(d, position);
            relayout();
            // The loop must end here: relayout has replaced geometry_, so the divider being looked
            // at no longer exists.
            return;
        }
}

// Shows a file in the files panel. An absolute path inside the worktree is made relative, while
// any other path is passed on unchanged.
void WorkspaceScreenModel::openFile(const QString& path) {
    auto p = path.toStdString();
    if (auto ws = workspace()) {
        // The slash keeps a sibling folder from matching: with the worktree "/w/app",
        // "/w/app/src/a.cpp" becomes "src/a.cpp" and "/w/app2/a.cpp" stays whole.
        const auto prefix = ws->worktreePath + "/";
        if (p.starts_with(prefix)) p = p.substr(prefix.size());
    }
    revealedFile_ = p;
    openPanel(QStringLiteral("files"));
    emit changed();
}

// The free function handles the link and returns a path when there is a file for this screen to
// open. Its namespace is spelled out because the method of the same name hides it.
void WorkspaceScreenModel::openPanelLink(const QVariantMap& link) {
    if (!app_ || !host_) return;
    if (auto path = mgdesktop::openPanelLink(*app_, host_->id(), link)) openFile(*path);
}

// ---- drags ----

void WorkspaceScreenModel::beginDrag(const QString& text) {
    if (auto tab = tabFrom(text)) drag_.begin(*tab);
}

// Ignored unless a tab of this screen is being dragged. The insertion index is worked out again on
// each move from the chip midpoints the view measured.
void WorkspaceScreenModel::hoverTabBar(const QString& paneId, const QVariantList& midpoints, double x) {
    if (!drag_.draggedTab()) return;
    drag_.hover(PaneDrop{paneId.toStdString(), PanePlacement::atIndex(mgkit::insertionIndex(midpointsFrom(midpoints), x))});
}

// Shared end of drops on a tab bar and on a pane's content. Returns false when there is nothing to
// drop or the split is refused, and the drag is then left unfinished.
bool WorkspaceScreenModel::drop(const PaneDrop& target, bool contentTarget) {
    const auto tab = drag_.draggedTab();
    if (!tab) return false;
    // Only a drop on content splits a pane, so a move into a tab bar skips this test.
    if (contentTarget && !visible_.canSplit(*tab, target.paneId)) return false;
    updateLayout([&](WorkspaceLayout& l) {
        if (target.placement.kind == PanePlacement::Case::tabBar)
            l.move(*tab, target.paneId, target.placement.index);
        else
            l.split(*tab, target.placement.edge, target.paneId);
    });
    drag_.finish();
    return true;
}

bool WorkspaceScreenModel::dropOnTabBar(const QString& paneId, const QVariantList& midpoints, double x) {
    return drop(PaneDrop{paneId.toStdString(), PanePlacement::atIndex(mgkit::insertionIndex(midpointsFrom(midpoints), x))},
                false);
}

// Uses the same test as drop, so a pane that previews an edge is one whose drop passes it in the
// same state.
bool WorkspaceScreenModel::acceptsContentDrop(const QString& paneId) const {
    const auto& tab = drag_.draggedTab();
    return tab && visible_.canSplit(*tab, paneId.toStdString());
}

void WorkspaceScreenModel::hoverContent(const QString& paneId, double x, double y, double width, double height) {
    if (!acceptsContentDrop(paneId)) return;
    drag_.hover(PaneDrop{paneId.toStdString(), PanePlacement::atEdge(mgkit::nearestEdge(x, y, width, height))});
}

bool WorkspaceScreenModel::dropOnContent(const QString& paneId, double x, double y, double width, double height) {
    return drop(PaneDrop{paneId.toStdString(), PanePlacement::atEdge(mgkit::nearestEdge(x, y, width, height))}, true);
}

// The kind goes along with the pane id because one pane has two targets, its tab bar and its
// content.
void WorkspaceScreenModel::exitTarget(const QString& paneId, bool tabBar) {
    drag_.exit(paneId.toStdString(), tabBar ? PanePlacement::Case::tabBar : PanePlacement::Case::edge);
}

// Puts a placed panel back into the row by taking its tab out of the panes. The highlight is
// cleared first, so it goes away even when the drop is refused.
bool WorkspaceScreenModel::dropOnPanelRow() {
    panelRow_->exit();
    const auto tab = drag_.draggedPlacedPanel(visible_);
    if (!tab) return false;
    updateLayout([&](WorkspaceLayout& l) { l.removeTab(*tab); });
    drag_.finish();
    return true;
}

} // namespace mgdesktop
