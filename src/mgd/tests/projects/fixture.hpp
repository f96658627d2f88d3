#pragma once
// Shared pieces of the project tests: typed requests against the real daemon, a test that starts
// with one, and (from tests/workspaces/repo.hpp) real git repositories in temporary folders.

#include <optional>
#include <string>
#include <vector>

#include "../workspaces/repo.hpp"
#include "mg_proto/domain/folder.hpp"
#include "mg_proto/domain/git.hpp"
#include "mg_proto/domain/host_settings.hpp"

namespace mgd::projects_testing {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using rpc_testing::Client;
using rpc_testing::Host;
using rpc_testing::TempDir;
using K = mg_proto::messages::RequestKind;
using mg_proto::messages::Request;
using workspaces_testing::git;
using workspaces_testing::make_repo;
using workspaces_testing::sentinel;
using workspaces_testing::write_file;

template <class T>
T as(const mg_proto::json::Value& v) {
    return mg_proto::json::from_value<T>(v);
}

// Typed calls of the kinds these tests use.
struct Api {
    Client& c;

    dom::Project add(const fs::path& p) { return workspaces_testing::add_project(c, p); }
    std::vector<dom::Project> projects() { return as<std::vector<dom::Project>>(c.call(Request::make<K::ProjectsList>())); }
    std::vector<dom::Workspace> workspaces() { return workspaces_testing::list_workspaces(c); }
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

// The names of the events up to the sentinel.
inline std::vector<std::string> event_names(Client& c) {
    c.call(sentinel());
    std::vector<std::string> names;
    for (auto& e : c.events_until("layoutChanged"))
        names.push_back(e.name());
    return names;
}

// The emoji picker would change projects while a test looks at them; off, it only picks the
// projects queued by projectAutoEmoji.
inline void hold_emoji_picker(Client& c) {
    dom::HostSettings settings;
    settings.pickProjectEmojis = false;
    c.call(Request::make<K::HostSettingsSet>(req::HostSettingsSet{settings}));
    event_names(c);
}

// A daemon, a client of it and a folder for the test's files.
class OnDaemon : public ::testing::Test {
protected:
    OnDaemon() { hold_emoji_picker(client); }
    Host host;
    Client client{host, host.token()};
    Api api{client};
    TempDir dir;
};

} // namespace mgd::projects_testing
