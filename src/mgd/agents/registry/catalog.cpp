/*
 * Converts catalogue documents and their cache file between JSON and the registry's types, and
 * checks whether a catalogue may replace the running one.
 */
#include "mgd/agents/registry/catalog.hpp"

#include "mgd/agents/registry/files.hpp"

namespace mgd::agents::registry {

namespace json = mg_proto::json;

Catalog read_catalog(std::string_view text) { return json::from_text<Catalog>(text); }

std::optional<CachedCatalog> read_cached_catalog(std::string_view bytes) {
    return json::from_text<std::optional<CachedCatalog>>(bytes);
}

Catalog read_catalog_value(const json::Value& document) { return json::from_value<Catalog>(document); }

// Stores the document itself and not a Catalog, which would lose the members Catalog skips.
std::string write_cached_catalog(std::int64_t fetched_at, const json::Value& document) {
    CachedCatalog cached{fetched_at, document};
    return json::to_text(cached);
}

// One bad agent refuses the whole catalogue: a version "1/2" is enough. An empty list passes.
bool valid_for_refresh(const Catalog& catalog) {
    for (const auto& a : catalog.agents)
        if (!valid_component(a.id) || !valid_component(a.version))
            return false;
    return true;
}

} // namespace mgd::agents::registry
