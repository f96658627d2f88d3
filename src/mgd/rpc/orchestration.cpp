#include "mgd/rpc/orchestration.hpp"

#include "mgd/app/app.hpp"
#include "mgd/orchestration/orchestration.hpp"
#include "mgd/orchestrator_roles/requests.hpp"
#include "mgd/orchestrator_roles/roles.hpp"

namespace mgd::rpc::orchestration {

namespace asio = boost::asio;
using mg_proto::json::Value;
using K = RequestKind;

asio::awaitable<Value> workspace_orchestrate(Call& call) {
    const auto& p = call.params<K::WorkspaceOrchestrate>();
    co_return ok(mgd::orchestration::set(*call.app, p.workspaceId, p.sessionId));
}

asio::awaitable<Value> workspace_set_orchestrator_role(Call& call) {
    const auto& p = call.params<K::WorkspaceSetOrchestratorRole>();
    co_return ok(orchestrator_roles::set(*call.app, p.workspaceId, p.role, p.bySessionId));
}

asio::awaitable<Value> project_delegate(Call& call) {
    const auto& p = call.params<K::ProjectDelegate>();
    auto delegation = co_await orchestrator_roles::delegate(call.app, p.projectId, p.request, p.to, p.origin);
    co_return ok(delegation);
}

} // namespace mgd::rpc::orchestration
