#pragma once
// A panel body on its own: lookups by id, patch operations applied in place, and the checks every
// body an agent sends must pass.

#include <cstddef>
#include <string_view>

#include "mg_proto/panel/node.hpp"
#include "mg_proto/panel/patch.hpp"

namespace mgd::app {
class App;
}

namespace mgd::panels {

inline constexpr std::size_t max_body_bytes = 262144;

// Depth first in document order; the buttons of list items count as nodes, the items do not.
mg_proto::panel::PanelNode* find_node(mg_proto::panel::PanelNode& body, std::string_view id);
mg_proto::panel::PanelListItem* find_item(mg_proto::panel::PanelNode& body, std::string_view id);

// Removes the node or list item with that id below the root; false when none was found.
bool remove_id(mg_proto::panel::PanelNode& body, std::string_view id);

// Applies one operation to `body` or throws its message; the caller works on a copy.
void apply(mg_proto::panel::PanelNode& body, const mg_proto::panel::PanelPatchOp& op);

// Size, nesting depth, unique ids and the rules of each kind; throws the first failure.
void validate(app::App& app, const mg_proto::panel::PanelNode& body);

} // namespace mgd::panels
