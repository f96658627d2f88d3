#pragma once
// Which sub-agents a chat's tray shows and which one is expanded. The sub-agents always come from
// the transcript's current top-level entries; the model only remembers the person's choices:
// what is expanded, what was opened this turn, and which runs (an id with its start time) were
// dismissed. A dismissed run stays gone until the id starts a new run or is opened again.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "MGKit/Chat/ChatEntry.hpp"

namespace mgkit {

class SubagentTrayModel {
public:
    const std::optional<std::string>& expandedId() const noexcept { return expandedId_; }
    void setExpandedId(std::optional<std::string> id) { expandedId_ = std::move(id); }

    std::vector<SubagentEntry> shown(std::span<const ChatEntry> entries) const;
    void startTurn(std::span<const ChatEntry> entries);
    void open(const std::string& id);
    void toggle(const std::string& id);
    void dismiss(const SubagentEntry& subagent);
    void reset();

private:
    std::optional<std::string> expandedId_;
    std::map<std::string, std::int64_t> dismissedRuns_;
    std::set<std::string> openedIds_;
};

// "Running", "Failed", "Stopped" or "Done".
QString stateText(const SubagentEntry& subagent);
// The state mark: "doing" while running, "failed" after an error, "stopped" once cancelled,
// else "done".
QString stateMark(const SubagentEntry& subagent);
// The elapsed time: finished − started once finished, else now − started (never negative).
QString elapsedText(const SubagentEntry& subagent, std::int64_t nowMs);

} // namespace mgkit
