/*
 * Filters the transcript's sub-agents through the remembered choices and words their state and
 * elapsed time. Nothing about a sub-agent is stored except its id and, for a dismissal, its start
 * time, so shown() must be called again whenever the entries or the choices change.
 */
#include "MGKit/Subagents/SubagentTrayModel.hpp"

#include <algorithm>

#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Transcript/DurationText.hpp"

namespace mgkit {

std::vector<SubagentEntry> SubagentTrayModel::shown(std::span<const ChatEntry> entries) const {
    std::set<std::string> candidates;
    for (const auto& s : ChatTranscript::traySubagents(entries)) candidates.insert(s.id);
    std::vector<SubagentEntry> out;
    for (const auto& e : entries) {
        const auto* s = e.subagent();
        if (!s) continue;
        if (!candidates.contains(s->id) && !openedIds_.contains(s->id)) continue;
        // The start time identifies the run: dismissed with startedAt 1000, a sub-agent stays
        // hidden while it reads 1000 and can show again once a new run makes it 5000.
        if (auto d = dismissedRuns_.find(s->id); d != dismissedRuns_.end() && d->second == s->startedAt) continue;
        out.push_back(*s);
    }
    return out;
}

void SubagentTrayModel::startTurn(std::span<const ChatEntry> entries) {
    // Cleared before shown() is asked, so a sub-agent visible only because it was opened last turn
    // also loses its expansion.
    openedIds_.clear();
    if (!expandedId_) return;
    const auto list = shown(entries);
    if (std::none_of(list.begin(), list.end(), [&](const SubagentEntry& s) { return s.id == *expandedId_; }))
        expandedId_.reset();
}

void SubagentTrayModel::open(const std::string& id) {
    openedIds_.insert(id);
    // Without this, shown() would still hide the run despite its opened id.
    dismissedRuns_.erase(id);
    expandedId_ = id;
}

void SubagentTrayModel::toggle(const std::string& id) {
    if (expandedId_ == id)
        expandedId_.reset();
    else
        expandedId_ = id;
}

void SubagentTrayModel::dismiss(const SubagentEntry& subagent) {
    dismissedRuns_[subagent.id] = subagent.startedAt;
    openedIds_.erase(subagent.id);
    if (expandedId_ == subagent.id) expandedId_.reset();
}

void SubagentTrayModel::reset() {
    expandedId_.reset();
    dismissedRuns_.clear();
    openedIds_.clear();
}

QString stateText(const SubagentEntry& s) {
    if (s.isRunning()) return QStringLiteral("Running");
    if (s.isFailed()) return QStringLiteral("Failed");
    if (s.isStopped()) return QStringLiteral("Stopped");
    return QStringLiteral("Done");
}

QString stateMark(const SubagentEntry& s) {
    if (s.isRunning()) return QStringLiteral("doing");
    if (s.isFailed()) return QStringLiteral("failed");
    if (s.isStopped()) return QStringLiteral("stopped");
    return QStringLiteral("done");
}

QString elapsedText(const SubagentEntry& s, std::int64_t nowMs) {
    if (s.finishedAt) return DurationText::format(double(*s.finishedAt - s.startedAt) / 1000.0);
    // Clamped because a start time ahead of nowMs would give a negative duration: start 5000 at
    // now 4000 gives 0, not -1 second.
    return DurationText::format(std::max(0.0, double(nowMs) / 1000.0 - double(s.startedAt) / 1000.0));
}

} // namespace mgkit
