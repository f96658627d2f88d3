#include "mgd/rpc/sidebar.hpp"

#include "mg_proto/domain/folder.hpp"
#include "mgd/app/app.hpp"
#include "mgd/folders/folders.hpp"

namespace mgd::rpc::sidebar {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using mg_proto::json::Value;

asio::awaitable<Value> folders_list(Call& call) {
    co_return ok(call.app->store.all<dom::Folder>(store::Table::Folders));
}

asio::awaitable<Value> folder_create(Call& call) {
    const auto& p = call.params<RequestKind::FolderCreate>();
    co_return ok(mgd::folders::create(*call.app, p.name, p.parentId, p.projectId));
}

asio::awaitable<Value> folder_rename(Call& call) {
    const auto& p = call.params<RequestKind::FolderRename>();
    co_return ok(mgd::folders::rename(*call.app, p.folderId, p.name));
}

asio::awaitable<Value> folder_move(Call& call) {
    const auto& p = call.params<RequestKind::FolderMove>();
    co_return ok(mgd::folders::move_folder(*call.app, p.folderId, p.parentId));
}

asio::awaitable<Value> folder_remove(Call& call) {
    mgd::folders::remove(*call.app, call.params<RequestKind::FolderRemove>().folderId);
    co_return none();
}

} // namespace mgd::rpc::sidebar
