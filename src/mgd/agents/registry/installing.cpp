/*
 * Installs one catalogue agent while holding the change lock. The entry is taken from a snapshot,
 * its folder names are checked, the disk work goes through the offload helper, and the kept
 * listing is dropped so the next one sees the new program.
 */
#include <stdexcept>

#include "mgd/agents/install/install.hpp"
#include "mgd/agents/registry/changes.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/os/offload.hpp"

namespace mgd::agents::registry {

boost::asio::awaitable<void> install(AgentRegistry& registry, std::string id, bool allow_unverified) {
    auto permit = co_await registry.change_lock.acquire();
    std::optional<CatalogAgent> agent;
    State state = registry.snapshot();
    for (auto& a : state.catalog)
        if (a.id == id) {
            agent = std::move(a);
            break;
        }
    if (!agent)
        throw std::runtime_error("The catalog has no agent " + id);
    // The catalogue's id and version become folder names.
    if (!valid_component(agent->id) || !valid_component(agent->version))
        throw std::runtime_error(std::string(catalog_invalid));
    // Captures are initialised left to right, so the folder is computed before the agent is moved
    // from.
    auto job = [dir = registry.install_dir(*agent), agent = std::move(*agent), allow_unverified] {
        install::install(agent, dir, allow_unverified);
        // Reached only when the install did not throw, so a failed one leaves the earlier versions
        // in place.
        remove_other_versions(dir);
    };
    co_await os::offload::run(std::move(job));
    registry.forget_listing();
}

} // namespace mgd::agents::registry
