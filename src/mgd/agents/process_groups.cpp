#include "mgd/agents/process_groups.hpp"

#include <cerrno>
#include <mutex>
#include <set>
#include <signal.h>
#include <thread>
#include <vector>

namespace mgd::agents::process_groups {

namespace {

std::mutex mutex;
std::set<pid_t>& listed() {
    static std::set<pid_t> groups;
    return groups;
}

bool has_members(pid_t group) { return ::kill(-group, 0) == 0 || errno == EPERM; }

} // namespace

void add(pid_t group) {
    std::lock_guard lock(mutex);
    listed().insert(group);
}

void remove(pid_t group) {
    std::lock_guard lock(mutex);
    listed().erase(group);
}

void stop_all(std::chrono::milliseconds grace) {
    std::vector<pid_t> groups;
    {
        std::lock_guard lock(mutex);
        groups.assign(listed().begin(), listed().end());
    }
    std::erase_if(groups, [](pid_t g) { return ::kill(-g, SIGTERM) != 0 && errno == ESRCH; });
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!groups.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::erase_if(groups, [](pid_t g) { return !has_members(g); });
    }
    for (pid_t g : groups)
        ::kill(-g, SIGKILL);
    std::lock_guard lock(mutex);
    listed().clear();
}

} // namespace mgd::agents::process_groups
