#pragma once
// The friends account: a handle at the relay and an X25519 key pair whose secret stays in
// "account.key". Registered or imported, signed in after every registration of the host with the
// relay, fed by the relay's friends pushes, and broadcast to clients as the friends state.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mg_crypto/keys.hpp"
#include "mg_proto/friends/account.hpp"
#include "mg_proto/friends/state.hpp"
#include "mg_proto/relay/request.hpp"

namespace mgd::app {
class App;
}

namespace mgd::friends {

using AppPtr = std::shared_ptr<app::App>;

inline constexpr std::string_view no_relay = "this host uses no relay, which friends need";
inline constexpr std::string_view no_account = "this host has no friends account; create or import one first";
inline constexpr std::string_view export_here_only = "the account key can only be exported on this host";

// The handle as stored: without leading "@", lower case. Throws for a handle outside the relay's
// form ([a-z0-9_-]), since handles end up in branch and folder names.
std::string normal_handle(std::string_view handle);

mg_crypto::KeyPair account_keys(app::App& app);
mg_proto::friends::Account require_account(app::App& app);
// Writes the key file, then the account and the relay's state; broadcasts the new state.
mg_proto::friends::Account adopt(app::App& app, const mg_crypto::KeyPair& keys, const mg_proto::friends::RelayFriends& relay);
mg_proto::friends::AccountSecret export_account(app::App& app);
// Removes the key file and the documents; nothing goes to the relay. A missing key file counts as
// removed already.
void forget_account(app::App& app);

mg_proto::friends::FriendsState state(app::App& app);
// "friendsChanged" with the state; a failure to read it is logged.
void emit_state(app::App& app);

// A relay request whose result is empty.
boost::asio::awaitable<void> request(AppPtr app, mg_proto::relay::RelayRequest request);
// A relay request and the relay's result as it came.
boost::asio::awaitable<mg_proto::json::Value> request_value(AppPtr app, mg_proto::relay::RelayRequest request);
boost::asio::awaitable<mg_proto::friends::RelayFriends> sign_in_with(AppPtr app, const mg_crypto::KeyPair& keys);
// After each registration with the relay; failures are logged.
boost::asio::awaitable<void> sign_in(AppPtr app);
// Alerts the phones of new incoming requests, stores the new state, broadcasts it.
void on_relay_friends(app::App& app, const mg_proto::friends::RelayFriends& relay);
void on_account_deleted(app::App& app, const std::string& handle);

boost::asio::awaitable<mg_proto::friends::Account> create_account(AppPtr app, std::string handle,
                                                                  std::optional<std::string> email);
boost::asio::awaitable<mg_proto::friends::Account> import_account(AppPtr app, mg_proto::friends::AccountSecret secret);
boost::asio::awaitable<void> remove_account(AppPtr app);
boost::asio::awaitable<void> delete_account(AppPtr app);

// Hands the relay client's registrations, pushes and losses to the account. Before the relay
// task starts.
void install(const AppPtr& app, boost::asio::any_io_executor ex);

} // namespace mgd::friends
