#pragma once
// Where a tab the user just made opens: in the pane whose menu made it. The host's news of the
// new chat or terminal may reach the screen before the creation's reply, and reconciling then
// puts the tab beside the selection, in another pane.

#include <optional>
#include <string>

#include "MGKit/Layout/WorkspaceLayout.hpp"

namespace mgkit {

// Selects the tab in that pane, moving it there from wherever reconciling put it; without a
// pane, or with one that is gone, it is selected where it stands.
void selectMade(WorkspaceLayout& layout, const WorkspaceTab& tab, const std::optional<std::string>& paneId);

} // namespace mgkit
