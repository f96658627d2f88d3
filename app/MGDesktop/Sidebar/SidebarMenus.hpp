#pragma once
// The context menus of the sidebar and of the search results: which entries a group, a
// workspace or a chat offers at this moment, in order, and what each asks before it runs (a
// name, a confirmation, an emoji). The entries are read from the directory each time a menu
// opens; running them is SidebarActions' work.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QString>
#include <QVariantList>

#include "MGKit/Directory/HostDirectory.hpp"

namespace mgdesktop {

// What the view asks before an entry runs; the answer goes back with the entry's id.
struct MenuPrompt {
    enum class Kind : std::uint8_t { none, name, confirm, emoji };
    Kind kind = Kind::none;
    QString title{}, message{}, confirm{}, initial{}, placeholder{};
    QString field{}; // the text field's identifier
    bool destructive = false;
    friend bool operator==(const MenuPrompt&, const MenuPrompt&) = default;
};

struct MenuEntry {
    QString id{};
    QString title{};
    QString symbol{};
    QString identifier{};
    bool enabled = true;
    bool destructive = false;
    bool separator = false;
    bool checkable = false, checked = false;
    std::vector<MenuEntry> children{}; // a submenu
    MenuPrompt prompt{};

    static MenuEntry divider() { return MenuEntry{.separator = true}; }
    // The entries that delete or remove what cannot be had back ("Delete Folder", "Remove
    // Workspace and Worktree…"): drawn in red, and their confirmation's button too. Archiving a
    // chat or dropping a role is undone from the app, so it is not one of them.
    static bool isDestructive(const QString& id);
    QVariantMap toVariant() const;
};
QVariantList toVariant(const std::vector<MenuEntry>& entries);

// Texts of the menus and their prompts.
struct SidebarMenuText {
    static inline const QString moveToFolder = QStringLiteral("Move to Folder");
    static inline const QString newFolder = QStringLiteral("New Folder\u2026");
    static inline const QString outOfFolders = QStringLiteral("Out of Folders");
    static inline const QString topLevel = QStringLiteral("Top Level");
    static inline const QString renameFolder = QStringLiteral("Rename Folder\u2026");
    static inline const QString deleteFolder = QStringLiteral("Delete Folder");
    static inline const QString pinProject = QStringLiteral("Pin Project");
    static inline const QString unpinProject = QStringLiteral("Unpin Project");
    static inline const QString renameProject = QStringLiteral("Rename\u2026");
    static inline const QString changeEmoji = QStringLiteral("Change Emoji\u2026");
    static inline const QString markAllDone = QStringLiteral("Mark All as Done");
    static inline const QString markDone = QStringLiteral("Mark as Done");
    static inline const QString openOrchestratorChat = QStringLiteral("Open Orchestrator Chat");
    static inline const QString fold = QStringLiteral("Fold");
    static inline const QString unfold = QStringLiteral("Unfold");
    static inline const QString reveal = QStringLiteral("Reveal in File Manager");
    static inline const QString removeWorkspace = QStringLiteral("Remove Workspace and Worktree\u2026");
    static inline const QString removeWorkspaceMessage =
        QStringLiteral("This stops its agents and terminals and deletes the worktree folder. The branch is kept.");
    static inline const QString archiveChat = QStringLiteral("Archive Chat");
    static inline const QString orchestratorChat = QStringLiteral("Orchestrator Chat");
    static inline const QString cloneFolders = QStringLiteral("Copy-on-write Folders\u2026");
    static inline const QString cancel = QStringLiteral("Cancel");
    // "Remove " and the branch, or the worktree folder's name without a branch, and "?".
    static QString removeWorkspaceTitle(const mgkit::Workspace& workspace);
};

// The project group the clone-folder entry edits: a git project of a known host.
bool offersCloneFolders(const mgkit::HostDirectory& directory, const mgkit::SidebarGroup& group);

// "Delete Folder" asks first and names how many hosts hold that folder.
QString deleteFolderQuestion(const mgkit::HostDirectory& directory, const mgkit::SidebarGroup& group);

// "Move to Folder" with its submenu: "New Folder…" (disabled past three levels), the places
// it may go (its own one disabled) and, when it is in a folder now, the way out.
MenuEntry moveToFolderMenu(const mgkit::HostDirectory& directory, const mgkit::FolderMember& member);

// A group header's menu: mark all as done, pin, the project's name and emoji, its clone
// folders, and a folder's or project's filing.
std::vector<MenuEntry> groupMenu(const mgkit::HostDirectory& directory, const mgkit::SidebarGroup& group);

// A workspace row's menu.
std::vector<MenuEntry> workspaceMenu(const mgkit::HostDirectory& directory, const mgkit::SidebarItem& item);

// A chat's menu from the search results: the orchestrator toggle where the workspace has a role,
// and archiving.
std::vector<MenuEntry> chatMenu(const mgkit::HostModel& host, const mgkit::AgentSession& session);

// A free chat's menu from the search results, as its row in the Chats section has it: moving
// it into a workspace (while it may move) and archiving.
std::vector<MenuEntry> freeChatMenu(const mgkit::FreeChatItem& item);

// The entry with that id, also inside submenus.
const MenuEntry* findEntry(const std::vector<MenuEntry>& entries, const QString& id);

} // namespace mgdesktop
