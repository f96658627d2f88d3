#pragma once
// The ACP agent registry's catalogue as the daemon reads it, and the cache file of the last
// downloaded one (acp-catalog.json).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/json.hpp"

namespace mgd::agents::registry {

// A downloadable archive for one platform.
struct Binary {
    std::string archive;
    // The program inside the unpacked archive, relative to the installation folder.
    std::string cmd;
    // 64 hexadecimal digits; without it the agent is reported as unverified.
    std::optional<std::string> sha256;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;

    static constexpr std::string_view json_name = "Binary";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("archive", &Binary::archive), required("cmd", &Binary::cmd),
                          optional("sha256", &Binary::sha256), defaulted("args", &Binary::args),
                          defaulted("env", &Binary::env)};
    }
    friend bool operator==(const Binary&, const Binary&) = default;
};

// A package started through npx or uvx ("name@version", "name==version").
struct Package {
    std::string package;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;

    static constexpr std::string_view json_name = "Package";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("package", &Package::package), defaulted("args", &Package::args),
                          defaulted("env", &Package::env)};
    }
    friend bool operator==(const Package&, const Package&) = default;
};

struct Distribution {
    // By platform key ("darwin-aarch64", "linux-x86_64", ...).
    std::optional<std::map<std::string, Binary>> binary;
    std::optional<Package> npx;
    std::optional<Package> uvx;

    static constexpr std::string_view json_name = "Distribution";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{optional("binary", &Distribution::binary), optional("npx", &Distribution::npx),
                          optional("uvx", &Distribution::uvx)};
    }
    friend bool operator==(const Distribution&, const Distribution&) = default;
};

struct CatalogAgent {
    std::string id;
    std::string name;
    std::string version;
    std::string description;
    Distribution distribution;

    static constexpr std::string_view json_name = "CatalogAgent";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("id", &CatalogAgent::id), required("name", &CatalogAgent::name),
                          required("version", &CatalogAgent::version),
                          required("description", &CatalogAgent::description),
                          required("distribution", &CatalogAgent::distribution)};
    }
    friend bool operator==(const CatalogAgent&, const CatalogAgent&) = default;
};

// The catalogue document; its other members ("version", "extensions") are skipped.
struct Catalog {
    std::vector<CatalogAgent> agents;

    static constexpr std::string_view json_name = "Catalog";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("agents", &Catalog::agents)};
    }
    friend bool operator==(const Catalog&, const Catalog&) = default;
};

// acp-catalog.json: the downloaded document kept whole, with when it was fetched.
struct CachedCatalog {
    std::int64_t fetchedAt = 0; // ms since the Unix epoch
    mg_proto::json::Value registry;

    static constexpr std::string_view json_name = "CachedCatalog";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("fetchedAt", &CachedCatalog::fetchedAt),
                          required("registry", &CachedCatalog::registry)};
    }
    friend bool operator==(const CachedCatalog&, const CachedCatalog&) = default;
};

// The catalogue built into the daemon, and the moment it counts as fetched.
std::string_view builtin_catalog_text();
inline constexpr std::string_view builtin_catalog_moment = "2026-10-19T00:00:00Z";
inline constexpr std::int64_t builtin_catalog_fetched_at = 1792368000000; // builtin_catalog_moment in ms

// Text or bytes holding exactly one catalogue document; refusals carry line and column.
Catalog read_catalog(std::string_view text);
// The cache file's bytes: a cached catalogue, or none for the JSON value null.
std::optional<CachedCatalog> read_cached_catalog(std::string_view bytes);
// An already parsed catalogue document (the cache file's `registry`).
Catalog read_catalog_value(const mg_proto::json::Value& document);
// The cache file's bytes: compact {"fetchedAt":…,"registry":…}.
std::string write_cached_catalog(std::int64_t fetched_at, const mg_proto::json::Value& document);

// Every agent's id and version can name a folder (what a refresh demands of a download).
bool valid_for_refresh(const Catalog& catalog);

} // namespace mgd::agents::registry
