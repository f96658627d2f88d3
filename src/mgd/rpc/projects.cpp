#include "mgd/rpc/projects.hpp"

#include "mg_proto/domain/project.hpp"
#include "mgd/app/app.hpp"

namespace mgd::rpc::projects {

boost::asio::awaitable<mg_proto::json::Value> projects_list(Call& call) {
    // The upgrade of plain folders that became git repositories comes with the git subsystem and
    // runs before this read.
    co_return ok(call.app->store.all<mg_proto::domain::Project>(store::Table::Projects));
}

} // namespace mgd::rpc::projects
