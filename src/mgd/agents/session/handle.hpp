#pragma once
// A running chat as the session table holds it: the way into its command channel and the flag
// that tells whether its agent can reload a saved conversation.

#include <atomic>
#include <memory>

#include "mgd/agents/session/command.hpp"

namespace mgd::agents::session {

struct SessionHandle {
    CommandSender sender;
    std::shared_ptr<std::atomic<bool>> resumable;

    // A handle whose task has ended counts as absent.
    bool open() const { return sender && !sender.closed(); }
};

} // namespace mgd::agents::session
