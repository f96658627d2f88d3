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

struct Plan {
    std::optional<std::int64_t> next;
    std::vector<std::string> wake;
    std::vector<std::string> sleep;
    std::vector<std::string> retry;

    void add_wake(const std::string& id);
    void add_next(std::int64_t at);
};

// What one pass looks at, read once.
struct Snapshot {
    std::vector<dom::AgentSession> chats;
    dom::HostSettings settings;
    bool settings_stored = false;
    std::set<std::string> awake, viewed, forget, unresumable, orchestrating;
    std::int64_t now = 0;
};

// Working, waiting for an answer or monitoring, or holding queued prompts, subagents or tasks.
bool engaged(const dom::AgentSession& chat);

Plan plan(const Snapshot& snapshot);

// Reads the store and the daemon's state, plans and carries the plan out; each chat's work on
// its own, so that one failing chat leaves the others' done. The time to look again.
std::optional<std::int64_t> evaluate(app::App& app);

} // namespace mgd::agents::sleep
