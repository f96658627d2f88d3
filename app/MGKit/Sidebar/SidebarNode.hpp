#pragma once
// The nodes of the sidebar tree: groups made by the levels of the definition, and workspace
// items. A group's id is its path of "key=value" segments, the same from one build to the next.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QString>

#include "MGKit/Model/FolderPath.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Sidebar/SidebarDefinition.hpp"
#include "MGKit/Sidebar/SidebarItem.hpp"

namespace mgkit {

struct SidebarNode;

struct SidebarGroup {
    std::string id;
    GroupKey key = GroupKey::status;
    std::string value;
    QString title;
    std::optional<std::string> hostId;
    std::optional<std::string> hostName;
    std::optional<std::string> projectId;
    bool projectPinned = false;
    std::optional<std::string> emoji;
    std::optional<Folder> folder;
    std::optional<FolderPath> folderPath;
    std::vector<SidebarNode> children;

    // The lane of a status group whose value names one.
    std::optional<WorkspaceStatus> lane() const;
    bool isSection() const { return key == GroupKey::host; }
    // Every item of the subtree in display order, without the items' delegated workspaces.
    std::vector<SidebarItem> items() const;

    friend bool operator==(const SidebarGroup&, const SidebarGroup&);
};

struct SidebarNode {
    std::variant<SidebarGroup, SidebarItem> value;

    const SidebarItem* item() const { return std::get_if<SidebarItem>(&value); }
    const SidebarGroup* group() const { return std::get_if<SidebarGroup>(&value); }
    // "group:" and the group's id, or "item:" and the item's id.
    std::string id() const { return group() ? "group:" + group()->id : "item:" + item()->id(); }
    friend bool operator==(const SidebarNode&, const SidebarNode&) = default;
};

inline bool operator==(const SidebarGroup& a, const SidebarGroup& b) {
    return a.id == b.id && a.key == b.key && a.value == b.value && a.title == b.title && a.hostId == b.hostId &&
           a.hostName == b.hostName && a.projectId == b.projectId && a.projectPinned == b.projectPinned &&
           a.emoji == b.emoji && a.folder == b.folder && a.folderPath == b.folderPath && a.children == b.children;
}

// The lane whose raw value is `value`, if any.
std::optional<WorkspaceStatus> laneNamed(std::string_view value);

} // namespace mgkit
