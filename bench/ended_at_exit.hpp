#pragma once
// Processes a benchmark starts that would outlive it (the daemon the app starts): each is ended
// when the benchmark ends, however it ends (main returning early, std::exit), as a static
// object's destructor runs on both.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <thread>
#include <vector>

namespace ended_at_exit {

class Ender {
public:
    void add(pid_t pid) { pids_.push_back(pid); }
    ~Ender() {
        for (pid_t pid : pids_) ::kill(pid, SIGTERM);
        // The daemon ends its agents first; what is still there after its own bound is killed.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        for (pid_t pid : pids_) {
            while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::kill(pid, SIGKILL);
        }
    }

private:
    std::vector<pid_t> pids_;
};

// Ends `pid` when the benchmark ends.
inline void end(pid_t pid) {
    static Ender ender;
    if (pid > 0) ender.add(pid);
}

} // namespace ended_at_exit
