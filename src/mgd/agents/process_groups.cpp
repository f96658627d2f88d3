#include "mgd/agents/process_groups.hpp"

#include "mgd/os/process.hpp"

namespace mgd::agents::process_groups {

namespace {

os::process::GroupList& listed() {
    static os::process::GroupList groups;
    return groups;
}

} // namespace

void add(pid_t group) { listed().add(group); }
void remove(pid_t group) { listed().remove(group); }
void stop_all(std::chrono::milliseconds grace) { listed().stop_all(grace); }

} // namespace mgd::agents::process_groups
