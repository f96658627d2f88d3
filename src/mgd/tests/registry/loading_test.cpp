// Which catalogue and settings the registry starts with, and how catalogue documents read.
#include <set>

#include "registry_fixture.hpp"

namespace mgd::registry_testing {
namespace {

namespace json = mg_proto::json;

// Complete on purpose: an entry lacking a required field would make the cache unreadable, and the
// built-in catalogue would load for the wrong reason. The id must not occur in the built-in
// catalogue, because finding it is the proof that the cache was used.
const std::string one_agent = R"({"id":"cached-only","name":"Cached","version":"2","description":"d",
                                  "distribution":{"npx":{"package":"cached@2"}}})";

bool has_agent(const reg::State& s, std::string_view id) {
    for (const auto& a : s.catalog)
        if (a.id == id)
            return true;
    return false;
}

using LoadingTest = RegistryTest;

TEST_F(LoadingTest, TheCacheReplacesTheBuiltInCatalogueOnlyWhenNewer) {
    // The built-in catalogue's own stamp is the boundary. An equal or smaller `fetchedAt` loses to
    // it, and `moment + 1` is the smallest that wins.
    const auto moment = reg::builtin_catalog_fetched_at;
    struct Case {
        std::optional<std::string> cache; // none: no file
        bool cached;
    };
    const Case cases[] = {
        {std::nullopt, false},
        {"null", false},
        {" null\n", false},
        {cached_catalog(moment, one_agent), false},
        {cached_catalog(moment - 86400000, one_agent), false},
        {cached_catalog(moment + 1, one_agent), true},
        // The document is kept whole; members the daemon does not read are skipped.
        {R"({"fetchedAt":)" + std::to_string(moment + 1) + R"(,"registry":{"agents":[)" + one_agent +
             R"(],"future":{"x":[1,2]}},"note":"ignored"})",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cache.value_or("(no file)"));
        // Clears what the previous case wrote, so that the case without a cache really starts
        // without the file. Removing a file that does not exist is no error.
        fs::remove(data() / "acp-catalog.json");
        if (c.cache)
            write_file(data() / "acp-catalog.json", *c.cache);
        auto state = load().snapshot();
        EXPECT_EQ(has_agent(state, "cached-only"), c.cached);
        // Together with the check above, this shows replacement rather than merging: `gemini`
        // comes with the built-in catalogue and must vanish when the cache is taken.
        EXPECT_EQ(has_agent(state, "gemini"), !c.cached);
        if (c.cached) {
            EXPECT_EQ(state.catalog.size(), 1u);
        }
        EXPECT_TRUE(state.providers.empty());
    }
}

TEST_F(LoadingTest, ADamagedCacheCountsAsAbsentAndUnreadableSettingsStopTheStart) {
    // The stamp is newer than the built-in one, so the two documents that carry it are turned down
    // for their damage and not for their age.
    const auto newer = reg::builtin_catalog_fetched_at + 1;
    const auto builtin = reg::read_catalog(reg::builtin_catalog_text()).agents;
    // The cache only saves a refresh: when it cannot be read the built-in catalogue stands in.
    const std::string caches[] = {
        "{}",
        R"({"fetchedAt":)" + std::to_string(newer) + R"(,"registry":{"version":"1"}})",
        R"({"fetchedAt":)" + std::to_string(newer) + R"(,"registry":{"agents":[{"id":"a","name":"n",)" +
            R"("version":"1","distribution":{}}]}})",
        "null x",
    };
    for (const auto& cache : caches) {
        SCOPED_TRACE(cache);
        write_file(data() / "acp-catalog.json", cache);
        // Declared outside the lambda to outlive the call. Had `load()` thrown, it would stay
        // empty and differ from the built-in list as well.
        std::vector<reg::CatalogAgent> loaded;
        EXPECT_EQ(thrown([&] { loaded = load().snapshot().catalog; }), "");
        EXPECT_EQ(loaded, builtin);
    }
    struct Case {
        std::string settings, error;
    };
    // Messages are compared whole, position included. In the second text the closing brace of the
    // object is character 37, the point where `env` is known to be missing; the wrong outer type
    // is reported at column 0.
    const Case cases[] = {
        {"{}", "invalid type: map, expected a sequence at line 1 column 0"},
        {R"([{"id":"a","name":"A","enabled":true}])", "missing field `env` at line 1 column 37"},
    };
    // A `null` cache counts as no cache, so an error below can only come from the settings.
    write_file(data() / "acp-catalog.json", "null");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        write_settings(c.settings);
        EXPECT_EQ(thrown([&] { load(); }), c.error);
    }
    // A folder where a file should be is an I/O failure, not "no file".
    fs::remove(data() / "acp-catalog.json");
    // The loop left a regular file under this name, and a folder cannot be created until it is
    // gone.
    fs::remove(data() / "providers.json");
    fs::create_directories(data() / "providers.json");
    // The wording depends on the system, so the test only asks that something was thrown.
    EXPECT_NE(thrown([&] { load(); }), "");
}

TEST_F(LoadingTest, SettingsComeFromTheProvidersFileLaterEntriesWinning) {
    write_settings(R"([
      {"id": "a", "name": "First", "enabled": true, "env": {}},
      {"id": "b", "name": "Bee", "enabled": false, "command": "x", "args": [], "env": {"K": "v"}},
      {"id": "a", "name": "Second", "enabled": false, "env": {}}
    ])");
    auto state = load().snapshot();
    // Three entries with two distinct ids give two providers, because the second `a` replaces the
    // first.
    ASSERT_EQ(state.providers.size(), 2u);
    EXPECT_EQ(state.providers.at("a").name, "Second");
    // `args` is optional, and an empty list given in the file must not turn into an absent one:
    // absent keeps the agent's own arguments, empty replaces them.
    EXPECT_EQ(state.providers.at("b").args, std::vector<std::string>{});
    // An empty array is no settings; MG_PROVIDERS_FILE names another file.
    write_settings("[]");
    EXPECT_TRUE(load().snapshot().providers.empty());
    write_file(root() / "elsewhere.json", R"([{"id":"z","name":"Z","enabled":true,"env":{}}])");
    set_env("MG_PROVIDERS_FILE", (root() / "elsewhere.json").string());
    // The reference holds until the next `load()`, which destroys this registry and puts a new one
    // in its place.
    auto& registry = load();
    EXPECT_EQ(registry.providers_file, root() / "elsewhere.json");
    EXPECT_EQ(registry.snapshot().providers.count("z"), 1u);
}

TEST(CatalogDocuments, ReadByOneSetOfRules) {
    struct Case {
        std::string text, error; // empty error: reads
    };
    // A struct may be written as an object or as an array of its fields in order, so an agent can
    // be `[id, name, version, description, distribution]` and four elements are one short. The
    // duplicate `id` is reported ahead of the fields that entry also lacks, and the 200 nested
    // brackets are refused for their depth rather than for their type.
    const Case cases[] = {
        {R"({"agents":[]})", ""},
        {R"({"agents":[{"id":"a","name":"A","version":"1","description":"d","distribution":{}}]})", ""},
        {R"({"agents":[["a","A","1","d",[null,null,null]]]})", ""},
        {R"({"agents":[["a","A","1","d"]]})", "invalid length 4, expected struct CatalogAgent with 5 elements"},
        {R"([])", "invalid length 0, expected struct Catalog with 1 element"},
        {R"("agents")", "invalid type: string \"agents\", expected struct Catalog"},
        {R"({"agents":[{"id":"a","id":"b"}]})", "duplicate field `id`"},
        {R"({"agents":[{"id":"a","name":"A","version":"1","description":"d","distribution":[]}]})",
         "invalid length 0, expected struct Distribution with 3 elements"},
        {R"({"agents":[{"id":"a","name":"A","version":"1","description":"d","distribution":{"npx":{}}}]})",
         "missing field `package`"},
        {R"({"agents":[{"id":"a","name":"A","version":"1","description":"d","distribution":{"binary":{"k":5}}}]})",
         "invalid type: integer `5`, expected struct Binary"},
        {R"({"agents":[]} {})", "trailing characters"},
        {std::string(200, '[') + std::string(200, ']'), "recursion limit exceeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error = thrown([&] { reg::read_catalog(c.text); });
        // An empty expectation needs its own branch: as a prefix of length zero it would match
        // whatever error came back.
        if (c.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_EQ(error.substr(0, c.error.size()), c.error) << error;
    }
    // A binary entry with only its archive and command: unverified, no arguments, no variables;
    // a platform key given twice keeps the later entry.
    auto catalog = reg::read_catalog(
        R"({"agents":[{"id":"a","name":"A","version":"1","description":"d","distribution":{"binary":{
           "k":{"archive":"u1","cmd":"c1"},"k":{"archive":"u2","cmd":"c2"}}}}]})");
    const auto& binary = catalog.agents.at(0).distribution.binary->at("k");
    // The first entry's `u1` and `c1` must be gone entirely; the repeated key replaces the value
    // and does not merge fields.
    EXPECT_EQ(binary, (reg::Binary{"u2", "c2", std::nullopt, {}, {}}));
}

TEST(CatalogDocuments, TheCacheFileIsCompactAndReadsBack) {
    auto document = json::parse(R"({"version": "1.0.0", "agents": [], "extensions": {"a": 1}})");
    auto bytes = reg::write_cached_catalog(1792368000001, document);
    // Key order and the unknown `extensions` member survive, because the document is written from
    // its JSON value and not from the parsed `Catalog`.
    EXPECT_EQ(bytes, R"({"fetchedAt":1792368000001,"registry":{"version":"1.0.0","agents":[],"extensions":{"a":1}}})");
    auto cached = reg::read_cached_catalog(bytes);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->fetchedAt, 1792368000001);
    EXPECT_EQ(json::to_text(cached->registry), json::to_text(document));
    EXPECT_TRUE(reg::read_catalog_value(cached->registry).agents.empty());
    // `null` is a readable cache holding nothing, so the result is empty and no exception is
    // thrown.
    EXPECT_FALSE(reg::read_cached_catalog("null"));
}

TEST(CatalogDocuments, TheBuiltInCatalogueIsSound) {
    auto catalog = reg::read_catalog(reg::builtin_catalog_text());
    EXPECT_FALSE(catalog.agents.empty());
    EXPECT_TRUE(reg::valid_for_refresh(catalog));
    std::set<std::string> ids;
    for (const auto& a : catalog.agents)
        EXPECT_TRUE(ids.insert(a.id).second) << a.id;
    EXPECT_EQ(ids.count("claude-acp"), 1u);
    // The id `claude` belongs to the built-in agent, which would hide a catalogue entry of that
    // name.
    EXPECT_EQ(ids.count("claude"), 0u);
}

} // namespace
} // namespace mgd::registry_testing
