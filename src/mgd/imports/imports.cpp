#include "mgd/imports/imports.hpp"

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

#include "mgd/app/app.hpp"
#include "mgd/imports/orca.hpp"
#include "mgd/imports/paseo.hpp"
#include "mgd/os/fs_error.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/projects/edits.hpp"
#include "mgd/projects/projects.hpp"
#include "mgd/text/text.hpp"
#include "mgd/workspaces/workspaces.hpp"

namespace mgd::imports {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using store::Table;

namespace {

bool something_at(const std::function<fs::path()>& locate) {
    try {
        std::error_code ec;
        return fs::exists(fs::symlink_status(locate(), ec));
    } catch (const std::exception&) {
        return false; // no home folder to look in
    }
}

} // namespace

std::vector<dom::ImportSource> available() {
    std::vector<dom::ImportSource> out;
    if (something_at([] { return orca::profile(); }))
        out.push_back(dom::ImportSource::Orca);
    if (something_at([] { return paseo::home() / "projects/projects.json"; }))
        out.push_back(dom::ImportSource::Paseo);
    return out;
}

std::vector<Candidate> read(dom::ImportSource source) {
    return source == dom::ImportSource::Orca ? orca::read(orca::profile()) : paseo::read();
}

asio::awaitable<dom::ImportReport> run(app::App& app, dom::ImportSource source, bool dry_run) {
    // Plain file and database reads, kept off the runtime's threads.
    auto reading = [source] { return read(source); };
    std::vector<Candidate> candidates = co_await os::offload::run(std::move(reading));
    std::set<std::string> known;
    for (auto& w : app.store.all<dom::Workspace>(Table::Workspaces))
        known.insert(std::move(w.worktreePath));

    dom::ImportReport report;
    for (auto& candidate : candidates) {
        std::string label = text::utf8_lossy(candidate.path.native());
        std::string resolved = text::utf8_lossy(os::canonical_or_throw(candidate.path).native());
        if (known.contains(resolved)) {
            report.existing.push_back(std::move(label));
            continue;
        }
        if (dry_run) {
            report.imported.push_back(std::move(label));
            continue;
        }
        try {
            co_await import(app, std::move(candidate));
            report.imported.push_back(std::move(label));
        } catch (const std::exception& e) {
            report.failed.push_back(dom::ImportFailure{std::move(label), e.what()});
        }
    }
    co_return report;
}

asio::awaitable<void> import(app::App& app, Candidate candidate) {
    dom::Project project = co_await imports::project(app, candidate);
    dom::Workspace workspace;
    if (project.isGit) {
        std::string folder = text::utf8_lossy(candidate.path.native());
        workspace = co_await adopt(app, project, std::move(folder));
    } else {
        workspace = folder_workspace(app, project);
    }
    // The lane the other tool had stands until the person or a chat of the workspace moves it;
    // the update then saves and announces it without touching it again.
    if (candidate.status) {
        const auto lane = *candidate.status;
        app.edit_workspace(workspace.id, [lane](dom::Workspace& w) {
            w.status = lane;
            w.statusIsManual = true;
        });
    }
    workspace = mgd::workspaces::update_workspace(app, workspace.id, dom::WorkspacePatch{});
    if (candidate.pinned)
        projects::pin(app, workspace.projectId, true);
}

asio::awaitable<dom::Project> project(app::App& app, const Candidate& candidate) {
    std::set<std::string> before;
    for (auto& p : app.store.all<dom::Project>(Table::Projects))
        before.insert(std::move(p.id));
    dom::Project project = co_await projects::add(app, text::utf8_lossy(candidate.repo.native()));
    if (candidate.name && !before.contains(project.id)) {
        const std::string name = *candidate.name;
        project = projects::edit(app, project.id, [&](dom::Project& p) { p.displayName = name; });
    }
    co_return project;
}

asio::awaitable<dom::Workspace> adopt(app::App& app, const dom::Project& project, std::string folder) {
    auto shared = app.shared_from_this();
    try {
        co_return co_await mgd::workspaces::adopt_workspace(shared, project.id, folder);
    } catch (const std::exception&) {
        // Not a worktree of this repository (a separate clone, say): a project of its own.
    }
    dom::Project own = co_await projects::add(app, folder);
    co_return co_await mgd::workspaces::adopt_workspace(shared, own.id, folder);
}

dom::Workspace folder_workspace(app::App& app, const dom::Project& project) {
    for (auto& w : app.store.all<dom::Workspace>(Table::Workspaces))
        if (w.projectId == project.id)
            return std::move(w);
    throw std::runtime_error(projects::message_name(project) + " has no workspace");
}

} // namespace mgd::imports
