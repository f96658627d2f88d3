#pragma once
// Panel requests written as JSON text, the way agents send them.

#include "../rpc/client.hpp"

namespace mgd::panels_testing {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
namespace json = mg_proto::json;
namespace pnl = mg_proto::panel;
namespace fs = std::filesystem;
using rpc_testing::Client;
using rpc_testing::Host;
using rpc_testing::Request;
using K = mg_proto::messages::RequestKind;

template <K Kind>
Request make(const std::string& params) {
    return Request::make<Kind>(json::from_value<mg_proto::messages::ParamsOf<Kind>>(json::parse(params)));
}

// A JSON string.
inline std::string q(const std::string& s) { return json::to_text(json::Value(s)); }

} // namespace mgd::panels_testing
