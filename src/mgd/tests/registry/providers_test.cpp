// The provider kinds against the real daemon: listing, settings changes and their refusals,
// persistence across a restart, the catalogue cache read at start and the host's agents.
#include <sys/stat.h>

#include "daemon.hpp"
#include "mg_proto/domain/host.hpp"
#include "mg_proto/domain/providers_file.hpp"

namespace mgd::registry_testing {
namespace {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
namespace req = mg_proto::messages::requests;
using K = mg_proto::messages::RequestKind;
using Request = mg_proto::messages::Request;
using Strings = std::vector<std::string>;

// Keeps the order of the definitions, so comparisons with the result also check how the agents are
// sorted.
Strings ids_of(const std::vector<dom::AgentDefinition>& defs) {
    Strings out;
    for (const auto& d : defs)
        out.push_back(d.id);
    return out;
}

// Asks the daemon for its current offer. Tests hold it against the `agentsChanged` event, as both
// must tell the same story.
std::vector<dom::AgentDefinition> host_agents(Peer& peer) {
    return json::from_value<dom::HostInfo>(peer.call(Request::make<K::HostInfo>())).agents;
}

// Carries the complete configuration, not a difference: a caller that wants to change one field
// sends all the others along, as the tests do by copying a config first.
Request set(const dom::ProviderConfig& c) { return Request::make<K::ProviderSet>(req::ProviderSet{c}); }
Request reset(std::string id) { return Request::make<K::ProviderReset>(req::ProviderRef{std::move(id)}); }

dom::ProviderConfig scripted(const Daemon& d) {
    return dom::ProviderConfig{"scripted", "Scripted agent", true, "node",
                               Strings{(d.root() / "agent.mjs").string(), "--quiet"}, {{"MG_TEST_AGENT", "1"}}};
}

// The fixture does not start the daemon. Each test calls `start()` itself, after it has put any
// files the daemon should find into the data folder.
class Providers : public ::testing::Test {
protected:
    Providers() { write_program(daemon.root() / "adapter"); }
    // The Claude Code adapter is a program of the test's, so the built-in agent can be offered.
    bool start(std::vector<std::string> args = {}) {
        // The adapter variable is passed on each start, so a restarted daemon offers the same
        // built-in agent as before.
        return daemon.start(std::move(args), {"MG_CLAUDE_ACP=" + (daemon.root() / "adapter").string()});
    }
    // One object serves several starts within a test. Its data folder stays in place between
    // `stop()` and `start()`, which is what the restart test relies on.
    Daemon daemon;
};

TEST_F(Providers, TheListStartsWithTheBuiltInAgentAndIsAnnounced) {
    ASSERT_TRUE(start()) << daemon.process().err();
    Peer peer(daemon);
    auto list = providers(peer.call(Request::make<K::ProvidersList>()));
    ASSERT_FALSE(list.empty());
    const auto& claude = list.front();
    // Without settings the config holds no command and no arguments. What was resolved appears in
    // the provider's own `command`, checked below.
    EXPECT_EQ(claude.config, (dom::ProviderConfig{"claude", "Claude Code", true, std::nullopt, std::nullopt, {}}));
    EXPECT_EQ(claude.source, "Bundled adapter");
    EXPECT_EQ(claude.command, (daemon.root() / "adapter").string());
    EXPECT_TRUE(claude.available);
    EXPECT_TRUE(claude.hostDefault);
    EXPECT_FALSE(claude.overridden);
    // The catalogue has an entry `claude-acp`, but it is kept out of the list until the user has
    // settings for it.
    EXPECT_EQ(find(list, "claude-acp"), nullptr);

    // Registry agents run through npx are offered only once the user enables them.
    const auto* gemini = find(list, "gemini");
    // Must be fatal, as the next lines dereference the pointer.
    ASSERT_NE(gemini, nullptr);
    // The two escapes are the UTF-8 bytes of a middle dot. The space after them also ends the
    // second escape, which would otherwise swallow following hex digits.
    EXPECT_EQ(gemini->source, "Registry \xC2\xB7 npx (downloads on first use)");
    EXPECT_EQ(gemini->command, "npx");
    EXPECT_FALSE(gemini->config.enabled);

    // No setting was changed, yet an event arrives. It names only agents on offer, so the listed
    // but disabled `gemini` is not in it.
    auto announced = json::from_value<std::vector<dom::AgentDefinition>>(peer.next_event("agentsChanged"));
    EXPECT_EQ(announced, (std::vector<dom::AgentDefinition>{{"claude", "Claude Code"}}));
    EXPECT_EQ(host_agents(peer), announced);
}

TEST_F(Providers, ACustomAgentIsStoredListedAndKeptAcrossARestart) {
    ASSERT_TRUE(start()) << daemon.process().err();
    const auto config = scripted(daemon);
    {
        // The connection lives in an inner block so that it is closed before the daemon is stopped
        // further down.
        Peer peer(daemon);
        // The answer to a change is the complete new list, so no second request is needed to see
        // the effect.
        auto list = providers(peer.call(set(config)));
        const auto* mine = find(list, "scripted");
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->config, config);
        EXPECT_EQ(mine->source, "Custom command");
        EXPECT_EQ(mine->description, "Custom ACP agent");
        EXPECT_EQ(mine->command, "node");
        EXPECT_EQ(mine->args, *config.args);
        EXPECT_TRUE(mine->available);
        // True because a settings entry exists for the id, even though no catalogue entry lies
        // beneath it.
        EXPECT_TRUE(mine->overridden);
        EXPECT_FALSE(mine->installable);
        EXPECT_FALSE(mine->hostDefault);
        auto announced = json::from_value<std::vector<dom::AgentDefinition>>(peer.next_event("agentsChanged"));
        EXPECT_EQ(ids_of(announced), (Strings{"claude", "scripted"}));
        EXPECT_EQ(ids_of(host_agents(peer)), (Strings{"claude", "scripted"}));
    }
    const auto file = daemon.data() / "providers.json";
    // Compared byte for byte with the shared writer's output, so the file holds this one entry and
    // nothing about the built-in or catalogue agents.
    EXPECT_EQ(slurp(file), dom::write_providers_file({config}));
    // Readable and writable by the owner alone; the settings contain the environment values given
    // to agents.
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_FALSE(fs::exists(daemon.data() / "providers.tmp"));

    EXPECT_EQ(daemon.stop(), 0);
    // The second process starts with nothing in memory, so whatever it lists of the custom agent
    // was read back from `providers.json`.
    ASSERT_TRUE(start()) << daemon.process().err();
    {
        Peer peer(daemon);
        auto list = providers(peer.call(Request::make<K::ProvidersList>()));
        ASSERT_NE(find(list, "scripted"), nullptr);
        EXPECT_EQ(find(list, "scripted")->config, config);
        EXPECT_EQ(ids_of(host_agents(peer)), (Strings{"claude", "scripted"}));

        // Disabled, it stays listed but is no longer offered; reset, it is gone.
        auto off = config;
        off.enabled = false;
        // `find` points into the list it is given. The temporary list lives to the end of the full
        // expression, so the result has to be used right here and not stored.
        EXPECT_FALSE(find(providers(peer.call(set(off))), "scripted")->config.enabled);
        EXPECT_EQ(ids_of(host_agents(peer)), (Strings{"claude"}));
        // A custom agent consists of its settings only, so a reset removes it from the list
        // altogether.
        EXPECT_EQ(find(providers(peer.call(reset("scripted"))), "scripted"), nullptr);
        // The file stays, as an empty array, which reads as no settings at the next start.
        EXPECT_EQ(slurp(file), "[]");
    }
}

TEST_F(Providers, RefusedChangesLeaveTheSettingsAsTheyWere) {
    ASSERT_TRUE(start()) << daemon.process().err();
    Peer peer(daemon);
    // A valid entry is stored first, so the later comparisons have real content that a refused
    // change could damage.
    ASSERT_NO_THROW(peer.call(set(scripted(daemon))));
    const auto file = daemon.data() / "providers.json";
    const auto before = slurp(file);
    // Starts from a valid config and spoils one field, so the error can only concern that field.
    // The parameter is generic because each lambda passed in has its own type.
    auto with = [&](auto edit) {
        auto c = scripted(daemon);
        edit(c);
        return c;
    };
    struct Case {
        dom::ProviderConfig config;
        std::string error;
    };
    // Blank means spaces too, for names as well as commands. The id is also a folder name below
    // `providers`, where `..` would not name a folder of the agent's own. The last config is well
    // formed and is refused only because `claude` is the default agent.
    const Case cases[] = {
        {with([](auto& c) { c.id = "Scripted"; }), "The ID may only use lowercase letters, digits and hyphens"},
        {with([](auto& c) { c.id = ".."; }), "The ID may only use lowercase letters, digits and hyphens"},
        {with([](auto& c) { c.name = "   "; }), "A name is required"},
        {with([](auto& c) { c.command = "  "; }), "The command cannot be blank or contain NUL"},
        {with([](auto& c) { c.env = {{"A=B", "x"}}; }), "Invalid environment variable"},
        {dom::ProviderConfig{"claude", "Claude Code", false, std::nullopt, std::nullopt, {}},
         "Claude Code is this host's default agent (Inbox chats and delegated requests start on it), so it stays "
         "enabled."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(peer.failure(set(c.config)), c.error) << c.config.id;
    EXPECT_EQ(slurp(file), before);
    // The file was compared above; this asks the running daemon, whose state in memory must be
    // unchanged as well.
    EXPECT_EQ(find(providers(peer.call(Request::make<K::ProvidersList>())), "scripted")->config, scripted(daemon));
    // Other agents may be disabled.
    auto off = dom::ProviderConfig{"gemini", "Gemini CLI", false, std::nullopt, std::nullopt, {}};
    EXPECT_NO_THROW(peer.call(set(off)));
}

TEST_F(Providers, ADefaultAgentEnabledOnlyByTheUserCannotBeReset) {
    ASSERT_TRUE(start({"--default-agent", "gemini"})) << daemon.process().err();
    Peer peer(daemon);
    auto list = providers(peer.call(Request::make<K::ProvidersList>()));
    // The default agent is marked even while it is not enabled: the start succeeds with `gemini`
    // still off, since an npx agent needs the user's settings.
    EXPECT_TRUE(find(list, "gemini")->hostDefault);
    EXPECT_FALSE(find(list, "claude")->hostDefault);

    auto on = dom::ProviderConfig{"gemini", "Gemini", true, std::nullopt, std::nullopt, {}};
    EXPECT_TRUE(find(providers(peer.call(set(on))), "gemini")->config.enabled);
    // Only the stored entry enables `gemini`, so dropping it would switch the default agent off.
    // The refusal says "Gemini CLI", not the "Gemini" of the stored settings.
    EXPECT_EQ(peer.failure(reset("gemini")),
              "Gemini CLI is this host's default agent (Inbox chats and delegated requests start on it), so it "
              "stays enabled.");
    // A reset of an id without settings rewrites the file and succeeds.
    EXPECT_NO_THROW(peer.call(reset("nothing-here")));
    // The entry survived both the refused reset and the rewrite caused by the unrelated id.
    EXPECT_EQ(slurp(daemon.data() / "providers.json"), dom::write_providers_file({on}));
}

TEST_F(Providers, TheCatalogueCacheAndTheSettingsAreReadAtStart) {
    // Named like the package `cached-tool==3.1` without its version. With this program on the host
    // the agent is detected, instead of being run through uvx.
    write_program(daemon.bin() / "cached-tool");
    // Both files must exist before `start()`, because this test is about what the daemon reads
    // then. The stamp has to be newer than the built-in catalogue's or the cache would be ignored.
    write_file(daemon.data() / "acp-catalog.json",
               cached_catalog(1792368000001, R"({"id":"cached-agent","name":"Cached agent","version":"3.1",
                   "description":"From the cache","distribution":{"uvx":{"package":"cached-tool==3.1"}}})"));
    write_file(daemon.data() / "providers.json",
               R"([{"id":"cached-agent","name":"Renamed","enabled":true,"args":["--acp"],"env":{}}])");
    ASSERT_TRUE(start()) << daemon.process().err();
    Peer peer(daemon);
    auto list = providers(peer.call(Request::make<K::ProvidersList>()));
    Strings ids;
    for (const auto& p : list)
        ids.push_back(p.config.id);
    // The cache replaced the whole catalogue, so `gemini` is gone, while `claude` does not depend
    // on any catalogue.
    EXPECT_EQ(ids, (Strings{"claude", "cached-agent"}));
    const auto& cached = list.at(1);
    EXPECT_EQ(cached.source, "Detected on host");
    EXPECT_EQ(cached.description, "From the cache");
    EXPECT_EQ(cached.command, (daemon.bin() / "cached-tool").string());
    // The package declares no arguments; these come from the settings, as does the name, while the
    // description remains the catalogue's.
    EXPECT_EQ(cached.args, Strings{"--acp"});
    EXPECT_TRUE(cached.overridden);
    EXPECT_EQ(host_agents(peer), (std::vector<dom::AgentDefinition>{{"claude", "Claude Code"},
                                                                    {"cached-agent", "Renamed"}}));
}

TEST_F(Providers, UnreadableSettingsStopTheStart) {
    struct Case {
        std::string file, content, error;
    };
    // A damaged catalogue cache does not (downloads_test.cpp); the user's own settings do.
    const Case cases[] = {
        {"providers.json", R"({"id":"x"})", "invalid type: map, expected a sequence"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " " + c.content);
        fs::remove(daemon.data() / "acp-catalog.json");
        fs::remove(daemon.data() / "providers.json");
        write_file(daemon.data() / c.file, c.content);
        EXPECT_FALSE(start());
        // The process must end by itself with status 1, and the reason must be in its error
        // output.
        EXPECT_EQ(daemon.process().wait(), 1);
        EXPECT_NE(daemon.process().err().find(c.error), std::string::npos) << daemon.process().err();
    }
}

} // namespace
} // namespace mgd::registry_testing
