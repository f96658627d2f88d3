#pragma once
// The host's agent panels: versioned documents in the "panels" table. Every stored change raises
// the version by one and goes out whole as "panelChanged"; a removal as "panelRemoved".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/panel/panel.hpp"
#include "mg_proto/panel/patch.hpp"

namespace mgd::app {
class App;
}

namespace mgd::panels {

using mg_proto::panel::AgentPanel;

// The most bytes a panel's title or purpose holds, as for inbox texts.
inline constexpr std::size_t max_text_bytes = 1 << 20;

// Load, edit, stamp and save one panel while holding that panel's lock, so two edits cannot both
// pass one version check. The edit may throw; nothing is stored then.
AgentPanel change(app::App& app, std::string_view panel_id, std::optional<std::uint64_t> expected_version,
                  const std::function<void(AgentPanel&)>& edit);
// Raises the version, sets updatedAt, stores and broadcasts.
void save(app::App& app, AgentPanel& panel);
AgentPanel load(app::App& app, std::string_view panel_id);

void require_scope(app::App& app, const mg_proto::panel::PanelScope& scope);

AgentPanel create(app::App& app, const mg_proto::panel::NewPanel& panel);
AgentPanel update(app::App& app, std::string_view panel_id, std::optional<std::uint64_t> expected_version,
                  const mg_proto::panel::PanelUpdate& update);
AgentPanel patch(app::App& app, std::string_view panel_id, std::optional<std::uint64_t> expected_version,
                 const std::vector<mg_proto::panel::PanelPatchOp>& ops);
AgentPanel adopt(app::App& app, std::string_view panel_id, const std::string& chat_id);
AgentPanel pin(app::App& app, std::string_view panel_id, bool pinned);
AgentPanel glance(app::App& app, std::string_view panel_id, bool glance);
AgentPanel set_scope(app::App& app, std::string_view panel_id, const mg_proto::panel::PanelScope& scope);
void remove(app::App& app, std::string_view panel_id);
void remove_scoped(app::App& app, const mg_proto::panel::PanelScope& scope);
void release_owner(app::App& app, std::string_view chat_id);
std::vector<AgentPanel> all(app::App& app);

} // namespace mgd::panels
