#pragma once
// The live connections the dispatch has seen, by device key, so that revoking a device can end
// the connections it still holds open.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "mgd/server/handler.hpp"

namespace mgd::server::connections {

// Remembers the connection (weakly: it ends on its own); cheap when already known.
void track(const server::ConnectionPtr& connection);

// The admission hook: tracks the connection, and closes it at once when its device was revoked
// between the hello and now (a revoke that ran before the tracking could not see it).
void admitted(app::App& app, const server::ConnectionPtr& connection);

// Closes every tracked live connection of `key` but the one with id `except`; returns how many.
std::size_t close_device(std::string_view key, std::optional<std::uint64_t> except, std::string_view reason);

// Closes every tracked live connection of the friend's host(s) of `handle`; returns how many.
std::size_t close_friend(std::string_view handle, std::string_view reason);

// Live tracked connections (tests).
std::size_t live();

} // namespace mgd::server::connections
