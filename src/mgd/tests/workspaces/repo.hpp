#pragma once
// The set-up the git, worktree, branch, removal, pull-request and project tests share: real git
// repositories in temporary folders (git by argv, or a shell for longer set-up scripts), small
// file helpers, polling, and the typed requests that make projects and workspaces on a real
// daemon. Header-only: each test folder is a program of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/store/store.hpp"
#include "mgd/tests/rpc/client.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::workspaces_testing {

namespace fs = std::filesystem;

// ---- git and files

// Commits made by the tests carry a fixed identity and no user configuration.
inline void use_test_git_identity() {
    ::setenv("GIT_AUTHOR_NAME", "Test", 1);
    ::setenv("GIT_AUTHOR_EMAIL", "test@example.com", 1);
    ::setenv("GIT_COMMITTER_NAME", "Test", 1);
    ::setenv("GIT_COMMITTER_EMAIL", "test@example.com", 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
}

struct GitIdentity : ::testing::Environment {
    void SetUp() override { use_test_git_identity(); }
};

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

// Runs a shell command in `dir`; its output (standard error included); throws when it exits
// non-zero.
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

// Without its trailing line ends.
inline std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Runs git in `dir` with these arguments (each quoted: they mean nothing to the shell), as the
// test identity and with "main" for new repositories; its output without trailing line ends.
// Throws when git fails.
inline std::string git(const fs::path& dir, const std::vector<std::string>& args) {
    std::string command = "git -c user.name=Test -c user.email=test@example.com -c init.defaultBranch=main";
    for (const auto& a : args) command += " " + quote(a);
    return trimmed(sh(dir, command));
}

using mgd::testing::write_file;

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A repository on branch "main" at root/name with one commit holding `files` (none: no commit).
inline fs::path make_repo(const fs::path& root, const std::string& name,
                          const std::vector<std::pair<std::string, std::string>>& files = {{"README.md", "hello\n"}}) {
    fs::path repo = root / name;
    fs::create_directories(repo);
    git(repo, {"init", "-q", "-b", "main"});
    for (const auto& [path, content] : files) write_file(repo / path, content);
    if (!files.empty()) {
        git(repo, {"add", "-A"});
        git(repo, {"commit", "-q", "-m", "initial"});
    }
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

// ---- records and requests on a real daemon

// The record of a git project at `repo` on "main", named after its folder.
inline mg_proto::domain::Project git_project(const fs::path& repo, std::string id = "p1") {
    mg_proto::domain::Project p;
    p.id = std::move(id);
    p.name = repo.filename().string();
    p.repoPath = repo.string();
    p.isGit = true;
    p.defaultBranch = "main";
    return p;
}

// The daemon's store, opened beside it (records written here are the daemon's next reads).
inline store::Store host_store(const rpc_testing::Host& host) { return store::Store(host.data() / "mossygecko.sqlite"); }

// A request whose only effect is a "layoutChanged" event: everything announced before it has
// arrived once it is seen.
inline mg_proto::messages::Request sentinel() {
    namespace req = mg_proto::messages::requests;
    return mg_proto::messages::Request::make<mg_proto::messages::RequestKind::LayoutSelect>(
        req::LayoutSelect{"sentinel", "end"});
}

inline mg_proto::domain::Project add_project(rpc_testing::Client& c, const fs::path& folder) {
    namespace req = mg_proto::messages::requests;
    using K = mg_proto::messages::RequestKind;
    return mg_proto::json::from_value<mg_proto::domain::Project>(
        c.call(mg_proto::messages::Request::make<K::ProjectAdd>(req::ProjectAdd{folder.string()})));
}

inline mg_proto::domain::Workspace create_workspace(rpc_testing::Client& c, std::string project, std::string branch,
                                                    std::optional<std::string> base = std::nullopt,
                                                    std::optional<std::string> orchestrator = std::nullopt) {
    namespace req = mg_proto::messages::requests;
    using K = mg_proto::messages::RequestKind;
    req::WorkspaceCreate params{std::move(project), std::move(branch), std::move(base), std::move(orchestrator)};
    return mg_proto::json::from_value<mg_proto::domain::Workspace>(
        c.call(mg_proto::messages::Request::make<K::WorkspaceCreate>(params)));
}

inline std::vector<mg_proto::domain::Workspace> list_workspaces(rpc_testing::Client& c) {
    using K = mg_proto::messages::RequestKind;
    return mg_proto::json::from_value<std::vector<mg_proto::domain::Workspace>>(
        c.call(mg_proto::messages::Request::make<K::WorkspacesList>()));
}

} // namespace mgd::workspaces_testing
