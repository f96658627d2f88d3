/*
 * Forwards every call to one process-wide GroupList, built on first use, so that stop_all()
 * reaches whatever add() listed and remove() has not taken off.
 */
#include "mgd/agents/process_groups.hpp"

namespace mgd::agents::process_groups {

namespace {

os::process::GroupList& listed() {
    static os::process::GroupList groups;
    return groups;
}

} // namespace

os::process::Starting starting() { return os::process::starting(); }
void add(pid_t group, const os::process::Starting& starting) { listed().add(group, starting); }
void remove(pid_t group) { listed().remove(group); }
void stop_all(std::chrono::milliseconds grace) { listed().stop_all(grace); }

} // namespace mgd::agents::process_groups
