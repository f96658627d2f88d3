#include "mgd/rpc/pull_requests.hpp"

#include <string>

#include "mg_proto/domain/workspace.hpp"
#include "mgd/app/app.hpp"
#include "mgd/pull_requests/lookup.hpp"

namespace mgd::rpc::pull_requests {

namespace dom = mg_proto::domain;
using K = RequestKind;

boost::asio::awaitable<mg_proto::json::Value> workspace_pull_request(Call& call) {
    const auto& params = call.params<K::WorkspacePullRequest>();
    std::string workspace_id = params.workspaceId;
    std::optional<dom::PullRequest> pr;
    if (params.refresh) {
        auto app = call.app;
        // A forge that cannot be asked leaves the stored request, which is the answer then too.
        auto found = co_await mgd::pull_requests::look_up(std::move(app), std::move(workspace_id),
                                                          mgd::pull_requests::Trigger::Refresh);
        pr = std::move(found.pullRequest);
    } else {
        pr = call.app->store.require<dom::Workspace>(store::Table::Workspaces, workspace_id).pullRequest;
    }
    co_return pr ? ok(*pr) : none();
}

} // namespace mgd::rpc::pull_requests
