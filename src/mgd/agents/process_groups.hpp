#pragma once
// The process groups of the agents that are running or being stopped, so that the daemon's exit
// can end every one of them, and the exit watch when the daemon dies without an exit: nothing a
// chat started outlives the daemon.

#include <chrono>
#include <sys/types.h>

#include "mgd/os/process.hpp"

namespace mgd::agents::process_groups {

// An agent about to start: its environment carries the entry (os::process::starting), by which
// the exit watch finds its group should the daemon die before add().
os::process::Starting starting();
// The agent of `starting` started as `group` (0: it did not start).
void add(pid_t group, const os::process::Starting& starting);
void remove(pid_t group);

// SIGTERM to every listed group, then SIGKILL to each that still has a member once `grace` has
// passed (sooner when all are gone). Blocks; for the daemon's exit.
void stop_all(std::chrono::milliseconds grace);

} // namespace mgd::agents::process_groups
