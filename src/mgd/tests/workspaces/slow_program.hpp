#pragma once
// Programs that hold the daemon's work where a test wants it: each notes its pid and its parent's,
// then waits on a FIFO the test holds closed, so the test waits on the note, never on time.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "repo.hpp"

namespace mgd::workspaces_testing {

// A program that notes its pid and its parent's in `pids`, then waits for the gate unless the
// file `open` is there, then runs `then`. Writing one line into the gate lets one waiter on.
inline fs::path slow_program(const fs::path& dir, const std::string& name, const std::string& then) {
    fs::create_directories(dir);
    if (!fs::exists(dir / "gate") && ::mkfifo((dir / "gate").c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed");
    auto path = dir / name;
    std::ofstream(path) << "#!/bin/sh\n"
                        << "echo \"$$ $PPID\" >> " << quote((dir / "pids").string()) << "\n"
                        << "[ -e " << quote((dir / "open").string()) << " ] || read _ < " << quote((dir / "gate").string())
                        << "\n"
                        << then << "\n";
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// How a slow program's wait is made: by the program itself, by a child of it in a process group
// of its own, or by a child that holds its output after it has ended.
struct Holding {
    const char* name;
    std::string (*program)(const fs::path& hold);
};

inline const std::vector<Holding>& holdings() {
    static const std::vector<Holding> all{
        {"itself", [](const fs::path& hold) { return quote(hold.string()); }},
        {"a child in a group of its own",
         [](const fs::path& hold) { return "perl -e 'setpgrp(0, 0); exec @ARGV or die' " + quote(hold.string()); }},
        {"a child holding its output", [](const fs::path& hold) { return quote(hold.string()) + " &"; }},
    };
    return all;
}

// The pids a slow program noted, its parent's beside each.
inline std::vector<int> pids_in(const fs::path& file) {
    std::ifstream in(file);
    std::vector<int> out;
    for (int pid; in >> pid;) out.push_back(pid);
    return out;
}

} // namespace mgd::workspaces_testing
