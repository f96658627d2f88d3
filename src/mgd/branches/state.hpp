#pragma once
// The App's share of branch tracking: the way into the running branch task.

#include <mutex>
#include <string>

#include "mg_client/channels.hpp"

namespace mgd::branches {

struct State {
    std::mutex mutex;
    // Workspace ids for the task to look at again; unset until the task runs.
    mg_client::channels::Sender<std::string> requests;
};

} // namespace mgd::branches
