#pragma once
// A running chat as the session table holds it: the way into its command channel, the flag that
// tells whether its agent can reload a saved conversation, and the task's shared state, through
// which a stop reaches an agent that is still starting.

#include <atomic>
#include <memory>

#include "mgd/agents/session/command.hpp"

namespace mgd::agents::session {

struct SharedState;

struct SessionHandle {
    CommandSender sender;
    std::shared_ptr<std::atomic<bool>> resumable;
    std::shared_ptr<SharedState> shared;

    // A handle whose task has ended counts as absent.
    bool open() const { return sender && !sender.closed(); }
};

} // namespace mgd::agents::session
