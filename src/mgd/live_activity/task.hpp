#pragma once
// The live-activity task: follows the daemon's events into its own copy of the host, recomputes
// and announces the state, pushes chat alerts and drives both channels. After a failure it logs,
// waits and starts over, so the phones do not go quiet for the daemon's life.

#include <map>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/live_activity/state.hpp"
#include "mg_proto/panel/panel.hpp"
#include "mgd/core/events.hpp"

namespace mgd::app {
class App;
}

namespace mgd::live_activity {

inline constexpr std::int64_t restart_delay_ms = 30'000;

struct Snapshot {
    std::map<std::string, mg_proto::domain::AgentSession> sessions;
    std::map<std::string, mg_proto::domain::Workspace> workspaces;
    std::map<std::string, mg_proto::domain::Project> projects;
    std::map<std::string, mg_proto::panel::AgentPanel> panels;

    static Snapshot load(app::App& app);
    // True when the snapshot changed.
    bool apply(const core::events::Event& event);
    mg_proto::live_activity::LiveActivityState state(const std::vector<mg_proto::live_activity::LiveActivityEntry>& ended) const;
};

boost::asio::awaitable<void> run(std::shared_ptr<app::App> app);

} // namespace mgd::live_activity
