/*
 * Settles, under one mutex, whether a chat's start ends open or abandoned. `open` and `abandon`
 * each refuse once the other has won, and `attach` serves an end asked for too early by closing
 * the connection on arrival. The connection is held weakly, so this state does not keep it alive.
 */
#include "mgd/agents/session/startup.hpp"

#include "mgd/agents/acp/connection.hpp"

namespace mgd::agents::session {

void Startup::attach(const std::shared_ptr<acp::Connection>& connection) {
    std::optional<std::string> reason;
    {
        // Storing the connection and reading the reason under one lock leaves no gap: abandon
        // either finds the connection and closes it, or has left its reason for this call.
        std::lock_guard lock(mutex_);
        connection_ = connection;
        reason = reason_;
    }
    if (reason)
        connection->close(*reason);
}

std::shared_ptr<acp::Connection> Startup::connection() const {
    std::lock_guard lock(mutex_);
    return connection_.lock();
}

bool Startup::open() {
    std::lock_guard lock(mutex_);
    if (reason_)
        return false;
    open_ = true;
    return true;
}

bool Startup::is_open() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool Startup::abandon(const std::string& reason) {
    std::shared_ptr<acp::Connection> connection;
    {
        std::lock_guard lock(mutex_);
        if (open_ || reason_)
            return false;
        reason_ = reason;
        connection = connection_.lock();
    }
    // Outside the lock: closing stops the process group and fails what waits on the connection.
    if (connection)
        connection->close(reason);
    return true;
}

std::optional<std::string> Startup::abandoned() const {
    std::lock_guard lock(mutex_);
    return reason_;
}

} // namespace mgd::agents::session
