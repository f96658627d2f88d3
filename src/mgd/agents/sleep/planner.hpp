#pragma once
// One pass of the agent sleep planner over every stored chat: which agents sleep, which wake,
// which usage-limit retries are due, and when to look again.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mg_proto/domain/host_settings.hpp"
#include "mg_proto/domain/session.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::sleep {

namespace dom = mg_proto::domain;

// A chat id and one of its alarm ids.
using AlarmRef = std::pair<std::string, std::string>;

struct Plan {
    std::optional<std::int64_t> next;
    std::vector<std::string> wake;
    std::vector<std::string> sleep;
    // Alarms the host prompts for now, and alarms whose time passed without a prompt from it.
    std::vector<AlarmRef> fire, advance;
    // Alarms whose cron expression no longer reads, with the reason: removed.
    std::vector<std::pair<AlarmRef, std::string>> broken;
    std::vector<std::string> retry;
    // Chats whose held reports are due.
    std::vector<std::string> deliver;
    // Chats an agent-held alarm needs awake now.
    std::set<std::string> keep_awake;

    void add_wake(const std::string& id);
    void add_next(std::int64_t at);
};

// What one pass looks at, read once.
struct Snapshot {
    std::vector<dom::AgentSession> chats;
    dom::HostSettings settings;
    bool settings_stored = false;
    std::set<std::string> awake, viewed, forget, unresumable, orchestrating;
    // Chat id and reset time of every chat's held reports.
    std::vector<std::pair<std::string, std::int64_t>> held;
    std::int64_t now = 0;
};

// A durable alarm is kept awake from this long before its time.
inline constexpr std::int64_t durable_lead_ms = 60'000;
// ... and after it, a tenth of the gap to its next time, at most this long.
inline constexpr std::int64_t durable_trail_ms = 900'000;

// Working, waiting for an answer or monitoring, or holding queued prompts, subagents or tasks.
bool engaged(const dom::AgentSession& chat);

Plan plan(const Snapshot& snapshot);

// Reads the store and the daemon's state, plans and carries the plan out; each chat's work on
// its own, so that one failing chat leaves the others' done. The time to look again.
std::optional<std::int64_t> evaluate(app::App& app);

} // namespace mgd::agents::sleep
