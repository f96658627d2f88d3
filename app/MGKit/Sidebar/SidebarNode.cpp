/*
 * Resolves the lane of a status group from its text value and gathers the items below a group
 * depth first, so they come out in display order.
 */
#include "MGKit/Sidebar/SidebarNode.hpp"

namespace mgkit {

std::optional<WorkspaceStatus> laneNamed(std::string_view value) {
    return mg_proto::json::enum_from_text<WorkspaceStatus>(value);
}

std::optional<WorkspaceStatus> SidebarGroup::lane() const {
    // Without this check, a tag group whose value spells a lane name would count as that lane.
    if (key != GroupKey::status) return std::nullopt;
    return laneNamed(value);
}

std::vector<SidebarItem> SidebarGroup::items() const {
    std::vector<SidebarItem> out;
    for (const auto& child : children) {
        if (const auto* i = child.item()) {
            out.push_back(*i);
        } else {
            auto inner = child.group()->items();
            out.insert(out.end(), std::make_move_iterator(inner.begin()), std::make_move_iterator(inner.end()));
        }
    }
    return out;
}

} // namespace mgkit
