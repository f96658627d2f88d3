#pragma once
// The single entry of every request: checks the caller, routes the kind to the arm that owns it
// and hands back the reply's result, or throws (the failure's chain becomes the error message).

#include <array>

#include "mgd/rpc/call.hpp"
#include "mgd/server/handler.hpp"

namespace mgd::rpc {

boost::asio::awaitable<mg_proto::json::Value> handle(server::AppPtr app, server::ConnectionPtr connection,
                                                     mg_proto::messages::Request request);

// The arm per kind, in kind order; a null arm is a kind whose subsystem this host does not run
// yet, answered with not_available().
using ArmTable = std::array<Arm, mg_proto::messages::request_kind_count>;
const ArmTable& arms();

// Kinds whose arm never suspends and reads only memory and single store documents, so that they
// can be answered on the connection's strand between one frame and the next.
bool answers_at_once(RequestKind kind);

// The five kinds only friends' hosts send.
bool is_peer_kind(RequestKind kind);

// The hook set entry for server::Hooks::dispatch.
server::Hooks hooks();

} // namespace mgd::rpc
