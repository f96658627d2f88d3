#include "mgd/agents/process_groups.hpp"

#include <mutex>
#include <set>
#include <vector>

#include "mgd/os/exit_watch.hpp"
#include "mgd/os/process.hpp"

namespace mgd::agents::process_groups {

namespace {

std::mutex mutex;
std::set<pid_t>& listed() {
    static std::set<pid_t> groups;
    return groups;
}

} // namespace

void add(pid_t group) {
    std::lock_guard lock(mutex);
    listed().insert(group);
    os::exit_watch::add_group(group);
}

void remove(pid_t group) {
    std::lock_guard lock(mutex);
    listed().erase(group);
    os::exit_watch::remove_group(group);
}

void stop_all(std::chrono::milliseconds grace) {
    std::vector<pid_t> groups;
    {
        std::lock_guard lock(mutex);
        groups.assign(listed().begin(), listed().end());
    }
    os::process::stop_groups(groups, grace);
    std::lock_guard lock(mutex);
    for (pid_t g : listed())
        os::exit_watch::remove_group(g);
    listed().clear();
}

} // namespace mgd::agents::process_groups
