/*
 * Downloads the catalogue, checks it, writes it to the cache file and then swaps it into the
 * registry, all under the change lock. A failure at any step throws before the swap, so the
 * catalogue in memory stays as it was.
 */
#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "mgd/agents/install/redirects.hpp"
#include "mgd/agents/registry/changes.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/store/store.hpp"

namespace mgd::agents::registry {

namespace json = mg_proto::json;

namespace {

constexpr std::chrono::seconds request_limit{30};

[[noreturn]] void fail(std::string_view message) { throw std::runtime_error(std::string(message)); }

std::string fetch_catalog(const std::string& url) {
    std::string body;
    updates::http::Body sink;
    sink.declared = [](std::optional<std::uint64_t> length) {
        if (length && *length > max_catalog_bytes)
            fail(catalog_too_large);
    };
    sink.chunk = [&](std::string_view chunk) {
        // Counted for each chunk too, since a response may declare no length; checking before the
        // append keeps body within the limit.
        if (body.size() + chunk.size() > max_catalog_bytes)
            fail(catalog_too_large);
        body.append(chunk);
    };
    auto response = install::https_get(url, request_limit, sink);
    if (!response.success())
        throw std::runtime_error(updates::http::status_error(response));
    return body;
}

} // namespace

std::string catalog_url() {
    const char* url = std::getenv(std::string(catalog_url_variable).c_str());
    // A variable set to the empty string counts as unset.
    return url && *url ? std::string(url) : std::string(default_catalog_url);
}

boost::asio::awaitable<void> refresh(AgentRegistry& registry) {
    auto permit = co_await registry.change_lock.acquire();
    auto job = [url = catalog_url(), cache = registry.data_dir / "acp-catalog.json"] {
        std::string body = fetch_catalog(url);
        Catalog catalog = read_catalog(body);
        if (catalog.agents.empty() || !valid_for_refresh(catalog))
            fail(catalog_invalid);
        // Kept whole, with the keys the reader skips, for the next start.
        json::Value document = json::parse(body);
        // Written only after the checks above, so a download that fails them leaves the earlier
        // cache file alone.
        write_atomically(cache, write_cached_catalog(store::now(), document));
        return catalog;
    };
    Catalog catalog = co_await os::offload::run(std::move(job));
    registry.replace_catalog(std::move(catalog.agents));
}

} // namespace mgd::agents::registry
