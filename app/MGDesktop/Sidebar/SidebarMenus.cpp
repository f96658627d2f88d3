/*
 * Builds the context menus of the sidebar's groups, workspaces, chats and free chats as trees of
 * MenuEntry values, read from the directory and host at the moment of the call. No action is
 * carried out here: an entry's id names the action, and its prompt says what has to be asked
 * first. toVariant turns a tree into nested maps for the view, and findEntry finds an entry in
 * such a tree by its id. The functions share no state, so a menu built earlier does not follow
 * later changes and has to be built again.
 */
#include "MGDesktop/Sidebar/SidebarMenus.hpp"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Model/UnityControlsModel.hpp"
#include "MGUI/Settings/OrchestratorRoleViews.hpp"

namespace mgdesktop {

namespace {

using mgkit::qs;

MenuEntry button(QString id, QString title, QString symbol, QString identifier = {}) {
    // Read before the id is moved into the entry below; after the move the string's content is no
    // longer reliable.
    const bool destructive = MenuEntry::isDestructive(id);
    return MenuEntry{.id = std::move(id),
                     .title = std::move(title),
                     .symbol = std::move(symbol),
                     .identifier = std::move(identifier),
                     .destructive = destructive};
}

// All the parameters are strings, so two swapped arguments still compile. The order is not that of
// the struct: message comes last, with an empty default, and of the callers here only the project
// rename passes one.
MenuPrompt namePrompt(QString title, QString confirm, QString initial, QString placeholder, QString field, QString message = {}) {
    return MenuPrompt{.kind = MenuPrompt::Kind::name,
                      .title = std::move(title),
                      .message = std::move(message),
                      .confirm = std::move(confirm),
                      .initial = std::move(initial),
                      .placeholder = std::move(placeholder),
                      .field = std::move(field)};
}

} // namespace

// Empty when the group has no folder or no host.
QString deleteFolderQuestion(const mgkit::HostDirectory& directory, const mgkit::SidebarGroup& group) {
    if (!group.folder || !group.hostId) return {};
    // Only a project folder on a known host counts its copies, found by the folder's path;
    // otherwise the count stays 1. Three copies read "on 3 hosts", while an empty answer is raised
    // to 1 and reads "on 1 host".
    int hosts = 1;
    if (auto* h = directory.host(*group.hostId); h && mgkit::kind(*group.folder) == mgkit::FolderKind::project)
        hosts = std::max(1, static_cast<int>(directory.projectFolderCopies(h->folderPath(*group.folder), *group.hostId).size()));
    return QStringLiteral("Delete the folder \u201c%1\u201d on %2 %3? What it holds moves up a level.")
        .arg(qs(group.folder->name))
        .arg(hosts)
        .arg(hosts == 1 ? QStringLiteral("host") : QStringLiteral("hosts"));
}

// The one place that decides this from an id: button() asks it for each entry, and the
// confirmations of deleting a folder and removing a workspace take the flag over from their entry.
// An id not listed here gives an ordinary entry.
bool MenuEntry::isDestructive(const QString& id) {
    return id == QLatin1String("deleteFolder") || id == QLatin1String("removeWorkspace");
}

QVariantMap MenuEntry::toVariant() const {
    // A kind that is none of these three becomes an empty string, which marks an entry that runs
    // without asking.
    QVariantMap p{{"kind", prompt.kind == MenuPrompt::Kind::name      ? "name"
                               : prompt.kind == MenuPrompt::Kind::confirm ? "confirm"
                               : prompt.kind == MenuPrompt::Kind::emoji   ? "emoji"
                                                                          : ""},
                       {"title", prompt.title},
                       {"message", prompt.message},
                       {"confirm", prompt.confirm},
                       {"initial", prompt.initial},
                       {"placeholder", prompt.placeholder},
                       {"field", prompt.field},
                       {"destructive", prompt.destructive}};
    // The children need the qualified name: inside this member a plain toVariant would find the
    // member itself, which takes no arguments.
    return {{"id", id},
            {"title", title},
            {"symbol", symbol},
            {"objectName", identifier},
            {"enabled", enabled},
            {"destructive", destructive},
            {"separator", separator},
            {"checkable", checkable},
            {"checked", checked},
            {"children", mgdesktop::toVariant(children)},
            {"prompt", p}};
}

// Works in turns with the member function, which calls back here for its children, so a submenu
// becomes a list inside its parent's map. The recursion ends at an entry without children, whose
// list is empty.
QVariantList toVariant(const std::vector<MenuEntry>& entries) {
    QVariantList out;
    for (const auto& e : entries) out << e.toVariant();
    return out;
}

QString SidebarMenuText::removeWorkspaceTitle(const mgkit::Workspace& workspace) {
    // A missing or empty branch falls back to the last part of the worktree path. cleanPath drops
    // a trailing slash first, since fileName of "/work/app/" would be empty, while "/work/app"
    // gives "app".
    const QString name = workspace.branch && !workspace.branch->empty()
                             ? qs(*workspace.branch)
                             : QFileInfo(QDir::cleanPath(qs(workspace.worktreePath))).fileName();
    return QStringLiteral("Remove ") + name + QStringLiteral("?");
}

// Both ids are needed to look the project up; a project the directory does not find gives false,
// as does one without git.
bool offersCloneFolders(const mgkit::HostDirectory& directory, const mgkit::SidebarGroup& group) {
    if (group.key != mgkit::GroupKey::project || !group.hostId || !group.projectId) return false;
    const auto project = directory.project(*group.hostId, *group.projectId);
    return project && project->isGit;
}

// Always holds the new folder entry; the existing targets and the way out each follow behind their
// own divider, added only when there is something to put after it.
MenuEntry moveToFolderMenu(const mgkit::HostDirectory& directory, const mgkit::FolderMember& member) {
    auto menu = button(QStringLiteral("moveToFolder"), SidebarMenuText::moveToFolder, QStringLiteral("folder"), QStringLiteral("move-to-folder"));
    auto create = button(QStringLiteral("newFolder"), SidebarMenuText::newFolder, QStringLiteral("folder.badge.plus"), QStringLiteral("new-folder"));
    create.enabled = directory.canMoveToNewFolder(member);
    create.prompt = namePrompt(QStringLiteral("New Folder"), QStringLiteral("Create"), {}, QStringLiteral("Name"), QStringLiteral("folder-name-field"));
    menu.children.push_back(std::move(create));
    const auto targets = directory.moveTargets(member);
    if (!targets.empty()) {
        menu.children.push_back(MenuEntry::divider());
        for (const auto& t : targets) {
            // The target travels in the action's id: a target with the id "f1" gives "moveTo:f1",
            // so whoever runs the entry has to split the prefix off.
            auto e = button(QStringLiteral("moveTo:") + t.id(), t.title(), {}, QStringLiteral("move-to-") + t.title());
            // The folder that holds the member now stays in the list but cannot be chosen.
            e.enabled = !t.isCurrent;
            menu.children.push_back(std::move(e));
        }
    }
    if (directory.containingFolderId(member)) {
        menu.children.push_back(MenuEntry::divider());
        menu.children.push_back(button(QStringLiteral("moveOut"),
                                       directory.scope(member) ? SidebarMenuText::outOfFolders : SidebarMenuText::topLevel,
                                       QStringLiteral("arrow.up.to.line"), QStringLiteral("move-out")));
    }
    return menu;
}

std::vector<MenuEntry> groupMenu(const mgkit::HostDirectory& directory, const mgkit::SidebarGroup& group) {
    std::vector<MenuEntry> out;
    const auto items = group.items();
    // One workspace in review is enough. The divider is added under the same condition, so the
    // menu does not begin with one.
    if (std::any_of(items.begin(), items.end(), [](const mgkit::SidebarItem& i) { return i.workspace.status == mgkit::WorkspaceStatus::Review; })) {
        out.push_back(button(QStringLiteral("markAllDone"), SidebarMenuText::markAllDone, QStringLiteral("checkmark.circle"), QStringLiteral("mark-all-done")));
        out.push_back(MenuEntry::divider());
    }
    if (group.key == mgkit::GroupKey::project) {
        out.push_back(group.projectPinned
                          ? button(QStringLiteral("unpinProject"), SidebarMenuText::unpinProject, QStringLiteral("pin.slash"), QStringLiteral("unpin-project"))
                          : button(QStringLiteral("pinProject"), SidebarMenuText::pinProject, QStringLiteral("pin"), QStringLiteral("pin-project")));
        auto rename = button(QStringLiteral("renameProject"), SidebarMenuText::renameProject, QStringLiteral("pencil"), QStringLiteral("rename-project"));
        // Stays empty when an id is missing or the directory does not find the project. Renaming
        // is offered even then, with an empty placeholder, but the emoji entry is disabled.
        std::optional<mgkit::Project> project;
        if (group.hostId && group.projectId) project = directory.project(*group.hostId, *group.projectId);
        // The field starts with the title shown now, and the project's own name stands behind it
        // as the placeholder.
        rename.prompt = namePrompt(QStringLiteral("Rename Project"), QStringLiteral("Rename"), group.title,
                                   project ? qs(project->name) : QString(), QStringLiteral("project-name-field"),
                                   QStringLiteral("Leave empty to show the folder name."));
        out.push_back(std::move(rename));
        auto emoji = button(QStringLiteral("changeEmoji"), SidebarMenuText::changeEmoji, QStringLiteral("face.smiling"), QStringLiteral("change-project-emoji"));
        emoji.prompt.kind = MenuPrompt::Kind::emoji;
        emoji.enabled = project.has_value();
        out.push_back(std::move(emoji));
        if (offersCloneFolders(directory, group))
            out.push_back(button(QStringLiteral("cloneFolders"), SidebarMenuText::cloneFolders, QStringLiteral("square.on.square"), QStringLiteral("edit-clone-folders")));
    }
    const auto member = mgkit::FolderMember::of(group);
    // A group that cannot be a folder member ends here with the entries gathered so far. The code
    // below dereferences the member and relies on this return.
    if (!member) return out;
    // A folder can be renamed, moved and deleted; a project group can only be moved, its renaming
    // being added above.
    if (group.folder && group.hostId) {
        auto rename = button(QStringLiteral("renameFolder"), SidebarMenuText::renameFolder, QStringLiteral("pencil"), QStringLiteral("rename-folder"));
        rename.prompt = namePrompt(QStringLiteral("Rename Folder"), QStringLiteral("Rename"), qs(group.folder->name),
                                   QStringLiteral("Name"), QStringLiteral("folder-name-field"));
        out.push_back(std::move(rename));
        out.push_back(moveToFolderMenu(directory, *member));
        out.push_back(MenuEntry::divider());
        auto remove = button(QStringLiteral("deleteFolder"), SidebarMenuText::deleteFolder, QStringLiteral("trash"), QStringLiteral("delete-folder"));
        remove.prompt = MenuPrompt{.kind = MenuPrompt::Kind::confirm,
                                   .title = SidebarMenuText::deleteFolder,
                                   .message = deleteFolderQuestion(directory, group),
                                   .confirm = QStringLiteral("Delete"),
                                   .destructive = remove.destructive};
        out.push_back(std::move(remove));
    } else if (group.key == mgkit::GroupKey::project) {
        out.push_back(moveToFolderMenu(directory, *member));
    }
    return out;
}

// The host may be unknown to the directory, so the entries that need it are guarded; the others
// come from the item, its workspace and the directory.
std::vector<MenuEntry> workspaceMenu(const mgkit::HostDirectory& directory, const mgkit::SidebarItem& item) {
    std::vector<MenuEntry> out;
    const auto& w = item.workspace;
    auto* host = directory.host(item.hostId);
    if (w.status == mgkit::WorkspaceStatus::Review)
        out.push_back(button(QStringLiteral("markDone"), SidebarMenuText::markDone, QStringLiteral("checkmark.circle"), QStringLiteral("mark-done")));
    if (host) {
        // Also for an orchestrator that runs as a free chat.
        if (mgkit::orchestrator(*host, w))
            out.push_back(button(QStringLiteral("openOrchestratorChat"), SidebarMenuText::openOrchestratorChat,
                                 QStringLiteral("arrow.turn.left.up"), QStringLiteral("open-orchestrator-chat")));
    }
    // Making and editing share one action id and differ only in title and object name; removing is
    // offered only once there is a role.
    if (!w.orchestratorRole) {
        out.push_back(button(QStringLiteral("editOrchestrator"), mgui::OrchestratorRoleText::make, QStringLiteral("crown.fill"), QStringLiteral("make-orchestrator")));
    } else {
        out.push_back(button(QStringLiteral("editOrchestrator"), mgui::OrchestratorRoleText::edit, QStringLiteral("crown.fill"), QStringLiteral("edit-orchestrator")));
        out.push_back(button(QStringLiteral("removeOrchestrator"), mgui::OrchestratorRoleText::remove, QStringLiteral("crown.fill"), QStringLiteral("remove-orchestrator")));
    }
    if (item.hasTree())
        out.push_back(button(QStringLiteral("toggleTree"), directory.isTreeFolded(item) ? SidebarMenuText::unfold : SidebarMenuText::fold,
                             QStringLiteral("chevron.right"), QStringLiteral("toggle-tree")));
    out.push_back(moveToFolderMenu(directory, mgkit::FolderMember::workspace(item.selection())));
    out.push_back(MenuEntry::divider());
    auto reveal = button(QStringLiteral("reveal"), SidebarMenuText::reveal, QStringLiteral("folder"), QStringLiteral("reveal-worktree"));
    // The worktree path belongs to the workspace's host, so the entry is enabled only for the host
    // "local", and only while the directory has it. Elsewhere it stays visible but disabled.
    reveal.enabled = item.hostId == "local" && directory.host("local") != nullptr;
    out.push_back(std::move(reveal));
    if (host) {
        // A workspace without Unity controls gets no entry; one whose controls have no action at
        // the moment gets a disabled entry that still shows the title.
        if (auto controls = host->unityControls(w)) {
            const auto unity = mgkit::UnityControlsModel::make(*controls);
            auto e = button(QStringLiteral("unity"), qs(unity.editorTitle()), QString::fromLatin1(mgkit::UnityControlsModel::editorSymbol), QStringLiteral("unity-editor"));
            e.enabled = unity.editorAction().has_value();
            out.push_back(std::move(e));
        }
    }
    // The main workspace is never offered for removal.
    if (!w.isMain) {
        auto remove = button(QStringLiteral("removeWorkspace"), SidebarMenuText::removeWorkspace, QStringLiteral("trash"), QStringLiteral("remove-workspace"));
        remove.prompt = MenuPrompt{.kind = MenuPrompt::Kind::confirm,
                                   .title = SidebarMenuText::removeWorkspaceTitle(w),
                                   .message = SidebarMenuText::removeWorkspaceMessage,
                                   .confirm = QStringLiteral("Remove"),
                                   .destructive = remove.destructive};
        out.push_back(std::move(remove));
    }
    return out;
}

std::vector<MenuEntry> chatMenu(const mgkit::HostModel& host, const mgkit::AgentSession& session) {
    std::vector<MenuEntry> out;
    // The entry is left out, not disabled, for a chat that cannot take the part; its check mark is
    // the session's flag when the menu was built.
    if (mgkit::canBeOrchestratorChat(host, session)) {
        auto e = button(QStringLiteral("toggleOrchestratorChat"), SidebarMenuText::orchestratorChat, QString::fromLatin1(mgkit::orchestratorSymbol),
                        QStringLiteral("chat-orchestrator"));
        e.checkable = true;
        e.checked = session.orchestrator;
        out.push_back(std::move(e));
    }
    out.push_back(button(QStringLiteral("archiveChat"), SidebarMenuText::archiveChat, QStringLiteral("archivebox"), QStringLiteral("chat-archive")));
    return out;
}

std::vector<MenuEntry> freeChatMenu(const mgkit::FreeChatItem& item) {
    auto move = button(QStringLiteral("moveFreeChat"), mgkit::FreeChatText::moveToWorkspace, QStringLiteral("arrow.up.forward.square"),
                       QStringLiteral("free-chat-move"));
    // Set before the entry is moved into the list below. A chat that cannot be moved keeps the
    // entry, disabled.
    move.enabled = mgkit::isMovable(item.session);
    return {std::move(move), MenuEntry::divider(),
            button(QStringLiteral("archiveFreeChat"), mgkit::FreeChatText::archive, QStringLiteral("archivebox"), QStringLiteral("free-chat-archive"))};
}

// Searches depth first and returns the first match, so "newFolder" is found inside "moveToFolder".
// Dividers never match. The pointer leads into the given vector and is valid only while that
// vector lives unchanged, so a menu built for the lookup has to be kept in a variable. Null means
// no such entry; a disabled entry is returned like the others, so enabled is for the caller to
// check.
const MenuEntry* findEntry(const std::vector<MenuEntry>& entries, const QString& id) {
    for (const auto& e : entries) {
        if (!e.separator && e.id == id) return &e;
        if (const auto* inner = findEntry(e.children, id)) return inner;
    }
    return nullptr;
}

} // namespace mgdesktop
