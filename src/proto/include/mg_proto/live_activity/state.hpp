#pragma once
// What a paired phone shows on its lock screen about one host: counts of chats by state, a few
// notable chats, and the glances of agent panels.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/json.hpp"
#include "mg_proto/panel/glance.hpp"

namespace mg_proto::live_activity {

enum class LiveActivityEntryState : std::uint8_t { NeedsInput, Failed, Working, Monitoring, Review, Merged, Removed };
enum class LiveActivityPlace : std::uint8_t { Workspace, Schedules, Friends, Chats };
// Which of a host's two live activities: the chats, or the panels' glances.
enum class LiveActivityKind : std::uint8_t { Agents, Panels };

struct LiveActivityEntry {
    std::optional<std::string> workspaceId;
    std::optional<std::string> projectId;
    std::optional<std::string> sessionId;
    std::string workspace;
    std::string chat;
    std::string project;
    LiveActivityEntryState state = LiveActivityEntryState::Working;
    std::int64_t since = 0; // ms since the epoch
    LiveActivityPlace place = LiveActivityPlace::Workspace;

    static constexpr std::string_view json_name = "LiveActivityEntry";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{optional("workspaceId", &LiveActivityEntry::workspaceId),
                          optional("projectId", &LiveActivityEntry::projectId),
                          optional("sessionId", &LiveActivityEntry::sessionId),
                          required("workspace", &LiveActivityEntry::workspace),
                          required("chat", &LiveActivityEntry::chat),
                          required("project", &LiveActivityEntry::project),
                          required("state", &LiveActivityEntry::state),
                          required("since", &LiveActivityEntry::since),
                          required("place", &LiveActivityEntry::place)};
    }
    friend bool operator==(const LiveActivityEntry&, const LiveActivityEntry&) = default;
};

struct LiveActivityGlance {
    std::string panelId;
    std::string title;
    std::optional<std::string> symbol;
    std::string status;
    std::optional<double> progress;
    std::vector<panel::GlanceItem> items;

    static constexpr std::string_view json_name = "LiveActivityGlance";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("panelId", &LiveActivityGlance::panelId), required("title", &LiveActivityGlance::title),
                          optional("symbol", &LiveActivityGlance::symbol), required("status", &LiveActivityGlance::status),
                          optional("progress", &LiveActivityGlance::progress), required("items", &LiveActivityGlance::items)};
    }
    friend bool operator==(const LiveActivityGlance&, const LiveActivityGlance&) = default;
};

// The counts are taken over all of a host's chats, the entries are only the first few, so the
// counts may add up to more than the entries listed.
struct LiveActivityState {
    std::uint32_t running = 0; // needsInput and working
    std::uint32_t failed = 0;
    std::uint32_t monitoring = 0;
    std::uint32_t review = 0;
    std::uint32_t merged = 0;
    std::uint32_t removed = 0;
    std::vector<LiveActivityEntry> entries;
    std::vector<LiveActivityGlance> glances;

    static constexpr std::string_view json_name = "LiveActivityState";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("running", &LiveActivityState::running),
                          required("failed", &LiveActivityState::failed),
                          required("monitoring", &LiveActivityState::monitoring),
                          required("review", &LiveActivityState::review),
                          required("merged", &LiveActivityState::merged),
                          required("removed", &LiveActivityState::removed),
                          required("entries", &LiveActivityState::entries),
                          required("glances", &LiveActivityState::glances)};
    }
    friend bool operator==(const LiveActivityState&, const LiveActivityState&) = default;

    // What the live activity of `kind` shows: agents keep the counts and entries, panels only
    // the glances.
    LiveActivityState content(LiveActivityKind kind) const;
};

} // namespace mg_proto::live_activity

MG_JSON_ENUM(mg_proto::live_activity::LiveActivityEntryState, "needsInput", "failed", "working", "monitoring", "review",
             "merged", "removed");
MG_JSON_ENUM(mg_proto::live_activity::LiveActivityPlace, "workspace", "schedules", "friends", "chats");
MG_JSON_ENUM(mg_proto::live_activity::LiveActivityKind, "agents", "panels");
