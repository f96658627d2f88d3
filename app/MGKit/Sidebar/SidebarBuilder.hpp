#pragma once
// Turns the flat list of workspace items into the sidebar tree, level by level of the
// definition: each level splits the items into groups by a value, orders the groups and builds
// their content from the remaining levels; below the last level the items are ordered. Project
// and workspace folders and the pinned-first split are steps inside that recursion. Pure.

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "MGKit/Records/Projects.hpp"
#include "MGKit/Sidebar/SidebarDefinition.hpp"
#include "MGKit/Sidebar/SidebarNode.hpp"

namespace mgkit {

class SidebarBuilder {
public:
    // `folders`: the folder kinds the sidebar shows (project folders at a folder level,
    // workspace folders inside project groups).
    static std::vector<SidebarNode> build(const std::vector<SidebarItem>& items, const SidebarDefinition& definition,
                                          const std::vector<WorkspaceStatus>& laneOrder,
                                          const std::set<FolderKind>& folders);

    // The items in the definition's item order (a stable sort).
    static std::vector<SidebarItem> sortItems(std::vector<SidebarItem> items, const SidebarDefinition& definition);

private:
    struct Context {
        const SidebarDefinition& definition;
        const std::vector<WorkspaceStatus>& laneOrder;
        const std::set<FolderKind>& folders;
    };
    struct FolderLevel {
        GroupOrder order = GroupOrder::natural;
        std::size_t depth = 0;
        std::string basePath; // the path the folder level was reached with
        std::string path;     // the id of the folder group being filled
    };
    using Leaves = std::function<std::vector<SidebarNode>(std::vector<SidebarItem>, const std::string& path)>;

    // `level`: the index in the definition's levels of the first level still to apply.
    static std::vector<SidebarNode> build(std::vector<SidebarItem> items, std::size_t level, const Context& context,
                                          const std::string& path, bool splitsPins);
    static std::vector<SidebarNode> pinnedFirst(std::vector<SidebarItem> items, std::size_t level,
                                                const Context& context, const std::string& path);
    static std::vector<SidebarNode> projectFoldered(std::vector<SidebarItem> items, const FolderLevel& folder,
                                                    std::size_t level, const Context& context);
    static std::vector<SidebarNode> workspaceFoldered(std::vector<SidebarItem> items, std::size_t depth,
                                                      const std::string& path,
                                                      const std::optional<std::string>& leafPath,
                                                      const Leaves& leaves);
};

} // namespace mgkit
