/*
 * Stores, lists and uses links to other hosts through mgd::host_links. Forwarding rejects a nested
 * forward before anything is sent, then waits for the other host's answer.
 */
#include "mgd/rpc/host_links.hpp"

#include "mgd/host_links/host_links.hpp"
#include "mgd/rpc/errors.hpp"

namespace mgd::rpc::host_links {

namespace asio = boost::asio;
namespace links = mgd::host_links;
using mg_proto::json::Value;

asio::awaitable<Value> host_link_add(Call& call) {
    links::add(*call.app, call.params<RequestKind::HostLinkAdd>().link);
    co_return none();
}

asio::awaitable<Value> host_links_list(Call& call) {
    auto listed = co_await links::list(call.app);
    co_return ok(listed);
}

asio::awaitable<Value> host_link_forward(Call& call) {
    const auto& p = call.params<RequestKind::HostLinkForward>();
    // One hop only: a chain of forwards could loop between linked hosts for ever.
    if (p.request.kind() == RequestKind::HostLinkForward) throw RequestError(std::string(no_nested_forward));
    // The result is returned as it comes, without ok(), since it already is the reply value.
    co_return co_await links::forward(call.app, p.host, p.request);
}

} // namespace mgd::rpc::host_links
