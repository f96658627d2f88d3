#pragma once
// What the phones' live activity shows, computed from the host's chats, workspaces, projects and
// agent panels: the notable chats and workspaces as entries, their counts, and the glances.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/live_activity/state.hpp"
#include "mg_proto/panel/panel.hpp"

namespace mgd::live_activity {

namespace la = mg_proto::live_activity;

inline constexpr std::size_t max_entries = 6;
inline constexpr std::size_t max_glances = 2;

// At most `limit` characters: longer texts keep limit - 1 and end in an ellipsis.
std::string truncated(std::string_view text, std::size_t limit);

// The chats' entries, then the review entries of workspaces; unsorted.
std::vector<la::LiveActivityEntry> entries(std::span<const mg_proto::domain::AgentSession> chats,
                                           std::span<const mg_proto::domain::Workspace> workspaces,
                                           std::span<const mg_proto::domain::Project> projects);

// The whole state: entries combined with the ended ones, counted, ordered and cut, and the
// glances of the oldest glance panels.
la::LiveActivityState state_of(std::span<const mg_proto::domain::AgentSession> chats,
                               std::span<const mg_proto::domain::Workspace> workspaces,
                               std::span<const mg_proto::domain::Project> projects,
                               std::span<const mg_proto::panel::AgentPanel> panels,
                               std::span<const la::LiveActivityEntry> ended);

} // namespace mgd::live_activity
