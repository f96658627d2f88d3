#pragma once
// A chat's agent process until its ACP session is open. A stop or a cancel cannot wait behind the
// opening, since an agent may never answer (a download that stalls, a login prompt on its input):
// it ends the process instead, and the opening fails with the reason it was given.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace mgd::agents::acp {
class Connection;
}

namespace mgd::agents::session {

// The journal's text for a start ended that way.
inline constexpr const char* stopped_while_starting = "The agent was stopped while it was starting; it had not answered yet.";

class Startup {
public:
    // The task's connection once it is launched; an end asked for before acts now.
    void attach(const std::shared_ptr<acp::Connection>& connection);
    std::shared_ptr<acp::Connection> connection() const;
    // The session is open; false when the start was abandoned first.
    bool open();
    bool is_open() const;
    // Ends the agent with `reason` unless its session is open (or already abandoned); true when
    // this call did.
    bool abandon(const std::string& reason);
    std::optional<std::string> abandoned() const;

private:
    mutable std::mutex mutex_;
    std::weak_ptr<acp::Connection> connection_;
    bool open_ = false;
    std::optional<std::string> reason_;
};

} // namespace mgd::agents::session
