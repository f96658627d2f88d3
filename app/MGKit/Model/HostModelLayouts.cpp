// Workspace layouts and project templates read from and saved to the host's layout records,
// and the split of a workspace's chats into tabs and archived chats.
#include <algorithm>

#include <QLoggingCategory>

#include "MGKit/Layout/WorkspaceLayout.hpp"
#include "MGKit/Model/HostModel.hpp"

namespace mgkit {

namespace {
// Reads layouts out of the records in layouts_ and saves them back as layout documents. Workspaces
// and project templates share that one map and are told apart by their scope key. A workspace
// without a readable layout of its own starts from its project's template, and a project without
// one from a template with just the changes panel. Saves of whole layouts pass through
// saveLayoutRetrying. The selected tab stored with a workspace's layout also decides how its
// archived chats are split between the tabs and the archive list.
Q_LOGGING_CATEGORY(layoutLog, "orvel.mossy.gecko.layout")

// Built outside the coroutines: g++ 12 mishandles temporaries of a braced initialiser there.
LayoutDocument document(std::string scope, const mg_proto::json::Value& layout, const std::optional<WorkspaceTab>& tab) {
    LayoutDocument doc;
    doc.scopeId = std::move(scope);
    doc.layout = layout;
    if (tab) doc.selectedTab = tab->id();
    return doc;
}

// The pointer looks into the map, so it is good only while that entry stays; the callers use it at
// once and do not keep it.
const LayoutDocument* held(const std::map<std::string, LayoutDocument>& layouts, const std::string& scope) {
    auto it = layouts.find(scope);
    return it == layouts.end() ? nullptr : &it->second;
}
} // namespace

std::optional<WorkspaceTab> HostModel::selectedTab(const std::string& workspaceId) const {
    const auto* doc = held(layouts_, WorkspaceLayout::scope(workspaceId));
    // Null covers two cases alike: no record for the workspace, and a record that names no tab.
    if (!doc || !doc->selectedTab) return std::nullopt;
    return WorkspaceTab::fromId(*doc->selectedTab);
}

ProjectTemplate HostModel::projectTemplate(const std::string& projectId) const {
    if (const auto* doc = held(layouts_, ProjectTemplate::scope(projectId)))
        try {
            return ProjectTemplate::fromJson(doc->layout);
        } catch (const std::exception& e) {
            // A null layout falls back without a log line; only a layout that holds something and
            // still cannot be read is logged.
            if (!doc->layout.is_null()) qCInfo(layoutLog) << "project template not read:" << e.what();
        }
    return ProjectTemplate{{PanelKind::changes}, std::nullopt};
}

WorkspaceLayout HostModel::workspaceLayout(const Workspace& workspace) const {
    if (const auto* doc = held(layouts_, WorkspaceLayout::scope(workspace.id)))
        try {
            return WorkspaceLayout::fromJson(doc->layout);
        } catch (const std::exception& e) {
            if (!doc->layout.is_null()) qCInfo(layoutLog) << "workspace layout not read:" << e.what();
        }
    // Reached both when no record is held and when reading it threw, so the caller gets a usable
    // layout in either case.
    return projectTemplate(workspace.projectId).initialLayout();
}

QCoro::Task<void> HostModel::selectTab(WorkspaceTab tab, std::string workspaceId) {
    // The overload called here takes the scope first and the tab id second, the reverse of this
    // one's order. Both are strings, so swapping them would still compile.
    co_await selectTab(WorkspaceLayout::scope(workspaceId), tab.id());
}

QCoro::Task<void> HostModel::saveLayoutRetrying(LayoutDocument document) {
    // One retry: a save lost to a passing fault would otherwise revert the layout silently at
    // the next load. A second failure reaches the caller, who shows it.
    bool failed = false;
    QPointer<HostModel> self(this);
    // The document is passed as a copy because the second attempt needs it again.
    auto first = saveLayout(document);
    try {
        co_await first;
    } catch (const std::exception& e) {
        qCWarning(layoutLog) << "layout save failed, retrying:" << e.what();
        // C++ does not allow co_await inside a catch block, so the failure is only marked here and
        // the retry runs after it.
        failed = true;
    }
    // If the model was destroyed during the first attempt, there is no retry and the task ends
    // without an error.
    if (failed && self) co_await saveLayout(std::move(document));
}

QCoro::Task<void> HostModel::saveWorkspaceLayout(WorkspaceLayout layout, std::optional<WorkspaceTab> selecting,
                                                 std::string workspaceId) {
    co_await saveLayoutRetrying(document(WorkspaceLayout::scope(workspaceId), layout.json(), selecting));
}

QCoro::Task<void> HostModel::focusWorkspaceLayout(WorkspaceLayout layout, std::string workspaceId) {
    // Copied out first: layout is moved from in the next call, and the order in which arguments
    // are evaluated is not fixed.
    auto selecting = layout.selected;
    co_await saveWorkspaceLayout(std::move(layout), std::move(selecting), std::move(workspaceId));
}

QCoro::Task<void> HostModel::saveWorkspaceLayout(WorkspaceLayout layout, std::string workspaceId) {
    // Saves the layout with no selected tab in the document, even if layout.selected is set;
    // focusWorkspaceLayout is the one that passes it on.
    co_await saveWorkspaceLayout(std::move(layout), std::nullopt, std::move(workspaceId));
}

QCoro::Task<void> HostModel::saveProjectTemplate(ProjectTemplate layout, std::string projectId) {
    co_await saveLayoutRetrying(document(ProjectTemplate::scope(projectId), layout.json(), std::nullopt));
}

std::vector<AgentSession> HostModel::tabSessions(const std::string& workspaceId) const {
    const auto selected = selectedTab(workspaceId);
    std::vector<AgentSession> out;
    for (auto& s : sessionsIn(workspaceId))
        if (!s.archived || (selected && *selected == WorkspaceTab::session(s.id))) out.push_back(std::move(s));
    return out;
}

std::vector<AgentSession> HostModel::archivedSessions(const std::string& workspaceId) const {
    const auto selected = selectedTab(workspaceId);
    std::vector<AgentSession> out;
    for (auto& s : sessionsIn(workspaceId))
        if (s.archived && !(selected && *selected == WorkspaceTab::session(s.id))) out.push_back(std::move(s));
    std::stable_sort(out.begin(), out.end(),
                     [](const AgentSession& a, const AgentSession& b) { return a.lastActivityAt > b.lastActivityAt; });
    return out;
}

} // namespace mgkit
