#pragma once
// One request on its way through the dispatch: the host, the connection it came on and the
// request itself, and what an arm of the dispatch looks like.

#include <boost/asio/awaitable.hpp>

#include "mg_proto/json.hpp"
#include "mg_proto/messages/request.hpp"
#include "mgd/server/handler.hpp"

namespace mgd::rpc {

using mg_proto::messages::RequestKind;

struct Call {
    server::AppPtr app;
    server::ConnectionPtr connection;
    mg_proto::messages::Request request;

    template <RequestKind K>
    const mg_proto::messages::ParamsOf<K>& params() const {
        return request.params<K>();
    }
};

// The code that answers one kind: the reply's result, or throws.
using Arm = boost::asio::awaitable<mg_proto::json::Value> (*)(Call&);

// A handler's record as the reply value; a writer failure becomes the request's error.
template <class T>
mg_proto::json::Value ok(const T& value) {
    return mg_proto::json::to_value(value);
}

// A reply of JSON null: kinds whose operation has no result.
inline mg_proto::json::Value none() { return mg_proto::json::Value{}; }

} // namespace mgd::rpc
