#pragma once
// Where a state mark sorts among the status lanes, and the colours of the marks that stand
// without an icon at hand (a merged or removed workspace, an orchestrator's crown).

#include <optional>

#include "MGKit/Records/StateIcon.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace mgkit {

// Working and monitoring are doing; review and done their own lanes; none for the marks of no
// lane (needs input, failed, idle, ...).
std::optional<mg_proto::domain::WorkspaceStatus> lane(StateIcon icon);

inline constexpr PaletteColor mergedColor = PaletteColor::purple;
inline constexpr PaletteColor removedColor = PaletteColor::gray;
inline constexpr PaletteColor orchestratorColor = PaletteColor::amber;

} // namespace mgkit
