#include "mgd/rpc/chat_search.hpp"

#include <string>

#include "mgd/os/offload.hpp"
#include "mgd/search/search.hpp"

namespace mgd::rpc::chat_search {

boost::asio::awaitable<mg_proto::json::Value> chat_search(Call& call) {
    const auto& p = call.params<RequestKind::ChatSearch>();
    auto app = call.app;
    std::string query = p.query;
    const auto offset = p.offset;
    const auto limit = p.limit;
    // Reads every chat's journal: off the runtime's threads. The function is named: g++ 12
    // mangles a capturing lambda that is a temporary of a co_await expression.
    auto find = [app, query, offset, limit] { return search::search(*app, query, offset, limit); };
    auto page = co_await os::offload::run(std::move(find));
    co_return ok(page);
}

} // namespace mgd::rpc::chat_search
