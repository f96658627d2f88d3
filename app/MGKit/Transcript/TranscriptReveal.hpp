#pragma once
// Requests from outside a chat's transcript into it: show this journal position (a search hit,
// a link to a message), open this subagent. One per window; the chat's transcript takes its
// request when it is shown and removes it before acting on it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <QObject>

namespace mgkit {

class TranscriptReveal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const std::map<std::string, std::int64_t>& pending() const noexcept { return pending_; }
    const std::map<std::string, std::string>& pendingSubagents() const noexcept { return pendingSubagents_; }

    // A later request for the same chat replaces the earlier one.
    void request(const std::string& sessionId, std::int64_t seq);
    void request(const std::string& sessionId, const std::string& subagentId);
    void clear(const std::string& sessionId);
    // Removes and returns a chat's pending requests.
    std::optional<std::int64_t> take(const std::string& sessionId);
    std::optional<std::string> takeSubagent(const std::string& sessionId);

signals:
    void changed();

private:
    std::map<std::string, std::int64_t> pending_;
    std::map<std::string, std::string> pendingSubagents_;
};

} // namespace mgkit
