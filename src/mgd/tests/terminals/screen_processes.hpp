/*
 * Scans /proc afresh on each call, matching the parent pid and command name in each stat line, so
 * that tests can compare two snapshots.
 */
#pragma once
// The screen processes ("mgd-screen") a program runs, by pid.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace mgd::terminals_testing {

inline std::set<int> screen_processes(int parent) {
    std::set<int> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        // A process can end between the listing and this read; it is skipped.
        if (!std::getline(in, stat)) continue;
        // The name may itself hold parentheses, so it ends at the last one: "42 (mgd-screen) S 7"
        // gives 3 and 14, and the state starts at 16.
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        // A zombie keeps its /proc entry until reaped, but does not count as running.
        if (ppid == parent && state != 'Z' && stat.substr(open + 1, close - open - 1) == "mgd-screen")
            out.insert(std::stoi(name));
    }
    return out;
}

} // namespace mgd::terminals_testing
