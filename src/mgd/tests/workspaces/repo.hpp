#pragma once
// Real git repositories in temporary folders, built with the git program through a shell (test
// set-up only), plus small file helpers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::workspaces_testing {

namespace fs = std::filesystem;

// Commits made by the tests carry a fixed identity and no user configuration.
inline void use_test_git_identity() {
    ::setenv("GIT_AUTHOR_NAME", "Test", 1);
    ::setenv("GIT_AUTHOR_EMAIL", "test@example.com", 1);
    ::setenv("GIT_COMMITTER_NAME", "Test", 1);
    ::setenv("GIT_COMMITTER_EMAIL", "test@example.com", 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
}

inline std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

// Runs a shell command in `dir`; its standard output; throws when it exits non-zero.
inline std::string sh(const fs::path& dir, const std::string& command) {
    std::string full = "cd " + quote(dir.string()) + " && { " + command + " ; } 2>&1";
    FILE* p = ::popen(full.c_str(), "r");
    if (!p) throw std::runtime_error("popen failed");
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int rc = ::pclose(p);
    if (rc != 0) throw std::runtime_error("command failed: " + command + "\n" + out);
    return out;
}

inline void write_file(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << content;
}

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A repository on branch "main" at root/name with one commit holding `files`.
inline fs::path make_repo(const fs::path& root, const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& files = {{"README.md", "hello\n"}}) {
    fs::path repo = root / name;
    fs::create_directories(repo);
    sh(repo, "git init -q -b main");
    for (const auto& [path, content] : files) write_file(repo / path, content);
    if (!files.empty()) sh(repo, "git add -A && git commit -q -m initial");
    return repo;
}

// Polls `done` for up to 20 s.
inline bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 400; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

struct GitIdentity : ::testing::Environment {
    void SetUp() override { use_test_git_identity(); }
};

} // namespace mgd::workspaces_testing
