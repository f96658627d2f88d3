#pragma once
// Arms of the attachment kinds, and the upload frames of a connection.

#include <cstdint>
#include <string>
#include <vector>

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::attachments {

boost::asio::awaitable<mg_proto::json::Value> attachment_create(Call& call);
boost::asio::awaitable<mg_proto::json::Value> attachment_received(Call& call);
boost::asio::awaitable<mg_proto::json::Value> attachment_delete(Call& call);
boost::asio::awaitable<mg_proto::json::Value> attachment_get(Call& call);
boost::asio::awaitable<mg_proto::json::Value> attachment_read(Call& call);

// One data frame, written on the blocking pool; the new length.
boost::asio::awaitable<std::uint64_t> write_upload(server::AppPtr app, std::string attachment_id,
                                                   std::uint64_t offset, std::vector<std::uint8_t> data);

} // namespace mgd::rpc::attachments
