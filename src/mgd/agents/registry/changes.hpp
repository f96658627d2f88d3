#pragma once
// The registry's two downloads: the catalogue refresh and the installation of one agent. Each
// holds the registry's change lock for its whole run.

#include <cstddef>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "mgd/agents/registry/registry.hpp"

namespace mgd::agents::registry {

// The public ACP registry's catalogue, or the URL in MG_ACP_REGISTRY_URL (a mirror, or a test's).
inline constexpr std::string_view default_catalog_url =
    "https://cdn.agentclientprotocol.com/registry/v1/latest/registry.json";
inline constexpr std::string_view catalog_url_variable = "MG_ACP_REGISTRY_URL";
std::string catalog_url();

// Largest catalogue document accepted.
inline constexpr std::size_t max_catalog_bytes = 4194304;
inline constexpr std::string_view catalog_too_large = "The registry is too large";
inline constexpr std::string_view catalog_invalid = "The registry is invalid";

// Downloads the catalogue from catalog_url(), checks it, stores it as the cache file and swaps it
// in; on any failure the running catalogue and the cache stay as they were.
boost::asio::awaitable<void> refresh(AgentRegistry& registry);

// Installs the binary of the catalogue agent `id`, then removes its other versions.
boost::asio::awaitable<void> install(AgentRegistry& registry, std::string id, bool allow_unverified = false);

} // namespace mgd::agents::registry
