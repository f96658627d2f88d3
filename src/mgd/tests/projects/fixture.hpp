#pragma once
// Shared pieces of the project tests: real git repositories in temporary folders, and typed
// requests against the real daemon.

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../rpc/client.hpp"
#include "mg_proto/domain/folder.hpp"
#include "mg_proto/domain/git.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"

namespace mgd::projects_testing {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using rpc_testing::Client;
using rpc_testing::Host;
using rpc_testing::TempDir;
using K = mg_proto::messages::RequestKind;
using mg_proto::messages::Request;

// Runs a program to its end; fails the test's setup when it does not exit 0.
inline void run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + argv[0] + " " + (argv.size() > 1 ? argv[1] : ""));
}

inline void git(const fs::path& dir, std::vector<std::string> args) {
    std::vector<std::string> argv{"git", "-C", dir.string(), "-c", "user.name=Test", "-c", "user.email=test@example.com",
                                  "-c", "init.defaultBranch=main"};
    argv.insert(argv.end(), args.begin(), args.end());
    run(std::move(argv));
}

inline void write_file(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// A repository with one commit on "main".
inline fs::path make_repo(const fs::path& dir) {
    fs::create_directories(dir);
    git(dir, {"init", "-q"});
    write_file(dir / "README", "hello\n");
    git(dir, {"add", "README"});
    git(dir, {"commit", "-q", "-m", "first"});
    return dir;
}

template <class T>
T as(const mg_proto::json::Value& v) {
    return mg_proto::json::from_value<T>(v);
}

// Typed calls of the kinds these tests use.
struct Api {
    Client& c;

    dom::Project add(const fs::path& p) { return as<dom::Project>(c.call(Request::make<K::ProjectAdd>(req::ProjectAdd{p.string()}))); }
    std::vector<dom::Project> projects() { return as<std::vector<dom::Project>>(c.call(Request::make<K::ProjectsList>())); }
    std::vector<dom::Workspace> workspaces() {
        return as<std::vector<dom::Workspace>>(c.call(Request::make<K::WorkspacesList>()));
    }
    std::vector<dom::Folder> folders() { return as<std::vector<dom::Folder>>(c.call(Request::make<K::FoldersList>())); }
    Request create(std::string name, std::optional<std::string> parent = {}, std::optional<std::string> project = {}) {
        return Request::make<K::FolderCreate>(req::FolderCreate{std::move(name), std::move(parent), std::move(project)});
    }
    dom::Folder folder(std::string name, std::optional<std::string> parent = {}, std::optional<std::string> project = {}) {
        return as<dom::Folder>(c.call(create(std::move(name), std::move(parent), std::move(project))));
    }
    Request move_folder(const std::string& id, std::optional<std::string> parent) {
        return Request::make<K::FolderMove>(req::FolderMove{id, std::move(parent)});
    }
    Request move_project(const std::string& id, std::optional<std::string> folder) {
        return Request::make<K::ProjectMove>(req::ProjectMove{id, std::move(folder)});
    }
    Request move_workspace(const std::string& id, std::optional<std::string> folder) {
        return Request::make<K::WorkspaceMove>(req::WorkspaceMove{id, std::move(folder)});
    }
    Request remove_folder(const std::string& id) { return Request::make<K::FolderRemove>(req::FolderRef{id}); }
};

// A request whose only effect is a "layoutChanged" event: everything announced before it has
// arrived once it is seen.
inline Request sentinel() { return Request::make<K::LayoutSelect>(req::LayoutSelect{"sentinel", "end"}); }

// The names of the events up to the sentinel.
inline std::vector<std::string> event_names(Client& c) {
    c.call(sentinel());
    std::vector<std::string> names;
    for (auto& e : c.events_until("layoutChanged"))
        names.push_back(e.name());
    return names;
}

} // namespace mgd::projects_testing
