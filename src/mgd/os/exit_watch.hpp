#pragma once
// A small process of the daemon's own that ends the daemon's agents and shells when the daemon
// ends without doing so itself (a SIGKILL, a crash). It is forked before the daemon's first
// thread and holds one end of a socket pair whose other end only the daemon holds: the daemon
// tells it each process group and shell session as it starts and once it is reaped, and the end
// of the socket tells it that the daemon is gone.

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace mgd::os::exit_watch {

// Starts the watcher, which on the daemon's end sends SIGTERM to every listed group and tool
// session and to where each process carrying this start's entry runs, SIGKILL to what is left
// of them after `grace`, and SIGKILL to every process of a listed shell session. Only while the process has a single thread; later calls do nothing. Throws std::system_error when it
// cannot be started. Without it the calls below do nothing (tests' in-process daemons).
void start(std::chrono::milliseconds grace);

// A process group whose leader's pid is `group`; told again when it no longer needs ending.
void add_group(pid_t group);
void remove_group(pid_t group);
// A session led by `leader`; removed before the leader is reaped, so that its id cannot have
// gone to another process by the time the watcher acts.
void add_session(pid_t leader);
void remove_session(pid_t leader);
// A program's session (a tool's): SIGTERM to every process in it, SIGKILL to what is left after
// `grace`. The daemon keeps the leader unreaped, and so the id the session's, while it is listed.
void add_tool_session(pid_t leader);
void remove_tool_session(pid_t leader);
// The environment entry of a tool (or an agent) the daemon starts: this daemon start's own part
// (start_entry_prefix), then `token`. Should the daemon die, the watcher ends every process that
// carries this start's part, wherever it went (a session of its own, through setsid).
std::string tool_start_entry(std::uint32_t token);
// The part of every entry of this daemon start, random for each: "MGD_TOOL_START=<hex>-". Made
// by start(), before the watcher is forked, so that both have the same.
const std::string& start_entry_prefix();

} // namespace mgd::os::exit_watch
