#pragma once
// The agents this host can run: the built-in Claude Code agent, the agents of the ACP registry's
// catalogue (installed, found on PATH, or run through npx/uvx), and the user's own commands; the
// user's settings per agent; and the launch spec of each.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/provider.hpp"
#include "mgd/agents/launch_spec.hpp"
#include "mgd/agents/registry/catalog.hpp"
#include "mgd/agents/registry/change_lock.hpp"
#include "mgd/core/paths.hpp"

namespace mgd::agents::registry {

using mg_proto::domain::AgentDefinition;
using mg_proto::domain::ProviderConfig;
using mg_proto::domain::ProviderInfo;

using ProviderMap = std::map<std::string, ProviderConfig>;

struct State {
    std::vector<CatalogAgent> catalog; // in catalogue order
    ProviderMap providers;             // the user's settings, by agent id
};

// What clients are told about an agent, and how to start it.
struct Resolution {
    ProviderInfo info;
    AgentSpec spec;
};

// The agent-dependent part of a registry agent's resolution.
struct Discovery {
    std::filesystem::path command;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string label;
    bool enabled = false;
    bool installable = false;
    bool unverified = false;
};

// Texts clients see.
inline constexpr std::string_view claude_name = "Claude Code";
inline constexpr std::string_view claude_description = "Claude Code through ACP";
inline constexpr std::string_view custom_description = "Custom ACP agent";
inline constexpr std::string_view label_bundled = "Bundled adapter";
inline constexpr std::string_view label_installed = "Installed by mossy.gecko";
inline constexpr std::string_view label_detected = "Detected on host";
inline constexpr std::string_view label_installation_required = "Installation required";
inline constexpr std::string_view label_no_distribution = "No distribution for this host";
inline constexpr std::string_view label_custom = "Custom command";
std::string label_first_use(std::string_view runner); // "Registry · npx (downloads on first use)"

// The catalogue's own Claude Code entry, which the built-in agent replaces in listings.
inline constexpr std::string_view catalog_claude_id = "claude-acp";

class AgentRegistry {
public:
    // The catalogue (the cached download when it is newer than the built-in one) and the user's
    // settings. Throws the file's I/O or JSON error; missing files are no error.
    static AgentRegistry load(const core::paths::Paths& paths, std::string default_agent);

    AgentRegistry(const AgentRegistry&) = delete;
    AgentRegistry& operator=(const AgentRegistry&) = delete;

    const std::filesystem::path data_dir;
    const std::filesystem::path providers_file;
    const std::string default_agent;
    // Serialises settings changes, catalogue refreshes and installs, each for its whole run.
    ChangeLock change_lock;

    // Every provider, the built-in Claude Code first, then by name ignoring letter case. Resolving
    // looks at PATH folders on disk, so a listing is reused for `listing_reuse` while the settings,
    // the catalogue and PATH stay the same.
    std::vector<ProviderInfo> list() const;
    static constexpr std::chrono::seconds listing_reuse{2};
    // Makes the next `list` resolve afresh, for changes on disk the registry itself made.
    void forget_listing();
    // The enabled and available providers of `list`: what new chats may start with.
    std::vector<AgentDefinition> definitions() const;
    // Whether the default agent is enabled under `state`, which the caller holds locked.
    bool default_enabled(const State& state) const;
    // Throws the text telling the user why no chat may start with `id`.
    void require_enabled(std::string_view id) const;
    // The launch spec; throws "Unknown agent {id}" when nothing can run it.
    AgentSpec spec(std::string_view id) const;

    // Never fails: an unknown id is a custom agent with no command.
    Resolution resolve(std::string_view id, const std::vector<CatalogAgent>& catalog,
                       const ProviderMap& providers) const;
    Discovery discover(const CatalogAgent& agent) const;
    // <data folder>/providers/<id>/<version>.
    std::filesystem::path install_dir(const CatalogAgent& agent) const;

    // Validated, then stored under its id in place of earlier settings (a custom agent when no
    // catalogue agent has the id).
    boost::asio::awaitable<void> set(ProviderConfig config);
    // Drops the settings of `id`; the agent falls back to its defaults.
    boost::asio::awaitable<void> reset(std::string id);
    // Waits for the change lock, applies `edit` to a copy of the settings, refuses to disable an
    // enabled default agent, writes the providers file, then swaps the copy in.
    boost::asio::awaitable<void> change(std::function<void(ProviderMap&)> edit);

    // A copy of the state, taken under its lock.
    State snapshot() const;
    // Replaces the catalogue (a refresh does it while holding the change lock).
    void replace_catalog(std::vector<CatalogAgent> catalog);

private:
    AgentRegistry(std::filesystem::path data_dir, std::filesystem::path providers_file, std::string default_agent,
                  State state);
    void commit(const std::function<void(ProviderMap&)>& edit);

    std::vector<ProviderInfo> resolve_all(const State& state) const;

    struct Listing {
        std::vector<ProviderInfo> providers;
        std::uint64_t generation = 0;
        std::string path;
        std::chrono::steady_clock::time_point at;
    };

    mutable std::mutex mutex_;
    State state_;
    std::uint64_t generation_ = 0; // bumped by every change of state_, under mutex_
    mutable std::optional<Listing> listing_;
};

// The first failed rule of a provider configuration, in the words the user sees; none when valid.
std::optional<std::string> validation_error(const ProviderConfig& config);

// "{name} is this host's default agent (…), so it stays enabled."
std::string default_agent_guard(std::string_view name);

} // namespace mgd::agents::registry
