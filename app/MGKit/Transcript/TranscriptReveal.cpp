/*
 * Two independent maps hold at most one waiting journal position and one waiting subagent per
 * session id. Each take erases its entry before emitting `changed`, so a slot that takes again
 * from inside the signal finds nothing and cannot act on one request twice.
 */
#include "MGKit/Transcript/TranscriptReveal.hpp"

namespace mgkit {

void TranscriptReveal::request(const std::string& sessionId, std::int64_t seq) {
    pending_[sessionId] = seq;
    emit changed();
}

void TranscriptReveal::request(const std::string& sessionId, const std::string& subagentId) {
    pendingSubagents_[sessionId] = subagentId;
    emit changed();
}

void TranscriptReveal::clear(const std::string& sessionId) {
    pending_.erase(sessionId);
    emit changed();
}

std::optional<std::int64_t> TranscriptReveal::take(const std::string& sessionId) {
    auto it = pending_.find(sessionId);
    if (it == pending_.end()) return std::nullopt;
    // Copied out before the erase, which invalidates the iterator.
    const auto seq = it->second;
    pending_.erase(it);
    emit changed();
    return seq;
}

std::optional<std::string> TranscriptReveal::takeSubagent(const std::string& sessionId) {
    auto it = pendingSubagents_.find(sessionId);
    if (it == pendingSubagents_.end()) return std::nullopt;
    auto id = std::move(it->second);
    pendingSubagents_.erase(it);
    emit changed();
    return id;
}

} // namespace mgkit
