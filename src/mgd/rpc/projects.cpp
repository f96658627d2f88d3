#include "mgd/rpc/projects.hpp"

#include "mg_proto/domain/folder.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/app/app.hpp"
#include "mgd/folders/folders.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/imports/imports.hpp"
#include "mgd/panels/store.hpp"
#include "mgd/projects/edits.hpp"
#include "mgd/projects/projects.hpp"
#include "mgd/rpc/workspace_removal.hpp"
#include "mgd/schedules/removal.hpp"
#include "mgd/text/client_text.hpp"
#include "mgd/text/text.hpp"

namespace mgd::rpc {

boost::asio::awaitable<void> remove_project(app::App& app, std::string project_id) {
    namespace dom = mg_proto::domain;
    using store::Table;
    for (auto& w : app.store.all<dom::Workspace>(Table::Workspaces))
        if (w.projectId == project_id)
            co_await forget_workspace(app, std::move(w), false);
    for (const auto& f : app.store.all<dom::Folder>(Table::Folders))
        if (f.projectId == project_id)
            mgd::folders::delete_folder(app, f.id);
    mgd::schedules::forget_where(app, [&](const mg_proto::schedule::Schedule& s) { return s.settings.projectId == project_id; });
    mgd::panels::remove_scoped(app, mg_proto::panel::ProjectScope{project_id});
    auto project = app.store.get<dom::Project>(Table::Projects, project_id);
    if (!project)
        throw store::NotFound(Table::Projects, project_id);
    app.store.remove(Table::Projects, project_id);
    app.emit(core::events::Event{"projectRemoved", mg_proto::json::Value::object({{"projectId", project_id}})});
    mgd::folders::prune(app, project->folderId);
}

} // namespace mgd::rpc

namespace mgd::rpc::projects {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
namespace proj = mgd::projects;
using mg_proto::json::Value;

asio::awaitable<Value> project_remove(Call& call) {
    std::string id = call.params<RequestKind::ProjectRemove>().projectId;
    co_await remove_project(*call.app, std::move(id));
    co_return none();
}

asio::awaitable<Value> projects_list(Call& call) {
    co_await proj::upgrade_all(*call.app);
    co_return ok(call.app->store.all<dom::Project>(store::Table::Projects));
}

asio::awaitable<Value> project_add(Call& call) {
    std::string path = call.params<RequestKind::ProjectAdd>().path;
    text::require_no_nul(path, "the project path");
    dom::Project project = co_await proj::add(*call.app, std::move(path));
    co_return ok(project);
}

asio::awaitable<Value> project_move(Call& call) {
    const auto& p = call.params<RequestKind::ProjectMove>();
    co_return ok(mgd::folders::move_project(*call.app, p.projectId, p.folderId));
}

asio::awaitable<Value> project_pin(Call& call) {
    const auto& p = call.params<RequestKind::ProjectPin>();
    co_return ok(proj::pin(*call.app, p.projectId, p.pinned));
}

asio::awaitable<Value> project_rename(Call& call) {
    const auto& p = call.params<RequestKind::ProjectRename>();
    co_return ok(proj::rename(*call.app, p.projectId, p.displayName));
}

asio::awaitable<Value> project_set_emoji(Call& call) {
    const auto& p = call.params<RequestKind::ProjectSetEmoji>();
    co_return ok(proj::set_emoji(*call.app, p.projectId, p.emoji));
}

asio::awaitable<Value> project_auto_emoji(Call& call) {
    co_return ok(proj::auto_emoji(*call.app, call.params<RequestKind::ProjectAutoEmoji>().projectId));
}

asio::awaitable<Value> project_set_clone_folders(Call& call) {
    const auto& p = call.params<RequestKind::ProjectSetCloneFolders>();
    co_return ok(proj::set_clone_folders(*call.app, p.projectId, p.cloneFolders));
}

asio::awaitable<Value> project_branches(Call& call) {
    std::string id = call.params<RequestKind::ProjectBranches>().projectId;
    dom::Project project = co_await proj::require_git(*call.app, std::move(id), "listing branches");
    std::vector<dom::GitBranch> branches = co_await git::branches(project.repoPath);
    co_return ok(branches);
}

asio::awaitable<Value> projects_import(Call& call) {
    const auto& p = call.params<RequestKind::ProjectsImport>();
    dom::ImportReport report = co_await imports::run(*call.app, p.source, p.dryRun);
    co_return ok(report);
}

} // namespace mgd::rpc::projects
