/*
 * Serves workspace files and host folders by handing each call's parameters to the listing,
 * reading and creating functions and wrapping what they return in ok(). File requests start from
 * the checkout path stored for their workspace, while folder requests bring their own path and
 * look up no workspace. None of the arms suspends, so each finishes in a single run.
 */
#include "mgd/rpc/folders.hpp"

#include "mg_proto/domain/workspace.hpp"
#include "mgd/app/app.hpp"
#include "mgd/os/directories.hpp"
#include "mgd/os/files.hpp"

namespace mgd::rpc::folders {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using mg_proto::json::Value;

namespace {

// Unknown workspaces fail before any file is touched.
std::string checkout_of(app::App& app, const std::string& workspace_id) {
    return app.store.require<dom::Workspace>(store::Table::Workspaces, workspace_id).worktreePath;
}

} // namespace

asio::awaitable<Value> file_list(Call& call) {
    const auto& p = call.params<RequestKind::FileList>();
    co_return ok(os::files::list(checkout_of(*call.app, p.workspaceId), p.path));
}

asio::awaitable<Value> file_read(Call& call) {
    const auto& p = call.params<RequestKind::FileRead>();
    // The checkout is resolved while the arguments are evaluated, so a failed lookup throws before
    // read is entered.
    co_return ok(os::files::read(checkout_of(*call.app, p.workspaceId), p.path, p.offset, p.length));
}

asio::awaitable<Value> directory_list(Call& call) {
    const auto& p = call.params<RequestKind::DirectoryList>();
    co_return ok(directories::list(p.path, p.includeHidden));
}

asio::awaitable<Value> directory_create(Call& call) {
    const auto& p = call.params<RequestKind::DirectoryCreate>();
    co_return ok(directories::create(p.path, p.name));
}

} // namespace mgd::rpc::folders
