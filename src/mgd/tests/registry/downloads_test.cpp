// Catalogue refresh and agent installation through the real daemon against a local HTTPS
// registry: the cache written whole and used at the next start, refused catalogues that change
// nothing, an installed agent listed as such with its other versions gone, and a damaged cache
// that does not stop the daemon.
#include <gtest/gtest.h>

#include <thread>

#include "../acp/agent.hpp"
#include "archives.hpp"
#include "daemon.hpp"
#include "https_server.hpp"
#include "mgd/tests/support/beside_program.hpp"
#include "mg_proto/domain/provider.hpp"
#include "mg_proto/domain/session.hpp"
#include "mgd/agents/registry/catalog.hpp"

namespace mgd::registry_testing {
namespace {

namespace dom = mg_proto::domain;
namespace json = mg_proto::json;
namespace req = mg_proto::messages::requests;
using K = mg_proto::messages::RequestKind;
using Request = mg_proto::messages::Request;

// `agents` is the bare inside of the array: objects joined by commas, or empty. The "extensions"
// member is there so that a test can see it survive in the cache.
std::string catalog(const std::string& agents) {
    return R"({"version":"1.0.0","agents":[)" + agents + R"(],"extensions":[{"id":"x"}]})";
}

// Pairs one daemon with one HTTPS server. The server keeps its TLS files under the daemon's root,
// so `daemon` must be declared first: it is then built before the server and destroyed after it.
class Downloads : public ::testing::Test {
protected:
    Downloads() : server(daemon.root() / "tls") {}

    // Points the daemon at the test's registry and at the certificate it needs to accept that
    // server. Tests may lay out files in the data folder before calling this, and may call it
    // again after a stop.
    bool start() {
        return daemon.start({}, {"MG_ACP_REGISTRY_URL=" + server.url("/registry.json"),
                                 "MG_CA_FILE=" + server.certificate().string()});
    }
    // A catalogue offering "demo" at `version` as a gzip tar holding bin/agent.
    void publish(const std::string& version, std::string extra_agents = "") {
        // The digest is taken from the very bytes that are served, so an install of this version
        // passes the checksum test. `extra_agents` follows the demo object directly and must start
        // with a comma if it is not empty.
        auto bytes = make_archive(Format::tar_gzip, {{"bin/agent", agent_script}});
        std::string target = "/demo-" + version + ".tar.gz";
        server.route(target, Reply{200, bytes, {}, false});
        std::string agent = binary_agent("demo", version, server.url(target), "bin/agent",
                                         R"(,"sha256":")" + sha256_hex(bytes) + R"(")");
        server.route("/registry.json", Reply{200, catalog(agent + extra_agents), {}, false});
    }
    fs::path agent_folder() const { return daemon.data() / "providers" / "demo"; }

    Daemon daemon;
    HttpsServer server;
};

TEST_F(Downloads, ARefreshIsCachedWholeAndUsedAtTheNextStart) {
    ASSERT_TRUE(start()) << daemon.process().err();
    {
        // The inner scope closes this connection before the daemon is stopped further down.
        Peer peer(daemon);
        // The refresh below is what brings the agent in: before it, demo is not in the list.
        EXPECT_EQ(find(providers(peer.call(Request::make<K::ProvidersList>())), "demo"), nullptr);
        publish("1.0");
        auto list = providers(peer.call(Request::make<K::ProvidersRefresh>()));
        const auto* demo = find(list, "demo");
        ASSERT_NE(demo, nullptr);
        EXPECT_EQ(demo->source, "Installation required");
        EXPECT_TRUE(demo->installable);
        // The built-in catalogue's agents are gone with it.
        EXPECT_EQ(find(list, "gemini"), nullptr);
        // The peer subscribed to events when it connected, before the refresh, so the event cannot
        // have been missed. next_event blocks until one with this name arrives.
        peer.next_event("agentsChanged");
    }
    auto cached = json::parse(slurp(daemon.data() / "acp-catalog.json"));
    // Keys the reader skips are kept for the next reader.
    EXPECT_NE(cached.find("registry")->find("extensions"), nullptr);
    // The cached copy has to carry a later fetch time than the built-in catalogue.
    EXPECT_GT(json::from_value<std::int64_t>(*cached.find("fetchedAt")), mgd::agents::registry::builtin_catalog_fetched_at);
    // No temporary file may be left beside the finished cache.
    EXPECT_FALSE(fs::exists(daemon.data() / "acp-catalog.tmp"));

    EXPECT_EQ(daemon.stop(), 0);
    // Same data folder, new process. The test asks for no refresh this time and only lists the
    // providers, yet demo must be there.
    ASSERT_TRUE(start()) << daemon.process().err();
    Peer peer(daemon);
    EXPECT_NE(find(providers(peer.call(Request::make<K::ProvidersList>())), "demo"), nullptr);
}

TEST_F(Downloads, ARefusedCatalogueChangesNothing) {
    ASSERT_TRUE(start()) << daemon.process().err();
    Peer peer(daemon);
    publish("1.0");
    peer.call(Request::make<K::ProvidersRefresh>());
    // The cache bytes and the provider list after a good refresh are the baseline; each refused
    // reply below must leave both exactly as they are.
    const auto cache = slurp(daemon.data() / "acp-catalog.json");
    const auto before = providers(peer.call(Request::make<K::ProvidersList>()));

    const std::string other = binary_agent("other", "2.0", "https://127.0.0.1:1/o.tgz", "o", "");
    // An agent's files live in a folder named after its id, as agent_folder() shows for demo, so
    // the id ".." would lead out of the providers folder.
    const std::string climbing = binary_agent("..", "2.0", "https://127.0.0.1:1/o.tgz", "o", "");
    std::string oversize = catalog(other);
    // Brings the text to 4194305 bytes, one over the limit. JSON allows trailing spaces, so the
    // size is the only reason left to refuse it.
    oversize.append(4194304 - oversize.size() + 1, ' ');
    struct Case {
        std::string label;
        Reply reply;
        std::string expected;
    };
    // In the second case the first agent is valid, which shows that one bad id refuses the whole
    // catalogue and not just that agent. An empty agents array counts as invalid too.
    const std::vector<Case> cases{
        {"no agents", Reply{200, catalog(""), {}, false}, "The registry is invalid"},
        {"second agent's id climbs", Reply{200, catalog(other + "," + climbing), {}, false}, "The registry is invalid"},
        {"one byte too large", Reply{200, oversize, {}, true}, "The registry is too large"},
        {"not JSON", Reply{200, "{\"agents\":", {}, false}, "line 1"},
        {"redirect to http", redirect_to("http://127.0.0.1:1/registry.json"), "Registry downloads must use HTTPS"},
        {"server error", Reply{500, "down", {}, false}, "HTTP status 500"},
    };
    for (const auto& c : cases) {
        server.route("/registry.json", c.reply);
        auto message = peer.failure(Request::make<K::ProvidersRefresh>());
        // `expected` is only a part of the message, so the text around it may change without
        // breaking the case.
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.label << ": " << message;
        EXPECT_EQ(slurp(daemon.data() / "acp-catalog.json"), cache) << c.label;
        EXPECT_EQ(providers(peer.call(Request::make<K::ProvidersList>())), before) << c.label;
    }

    // Exactly the limit is still accepted.
    std::string exact = catalog(other);
    // Exactly 4194304 bytes this time. Together with the refused case above, this pins the limit
    // to the byte.
    exact.append(4194304 - exact.size(), ' ');
    server.route("/registry.json", Reply{200, exact, {}, true});
    EXPECT_NE(find(providers(peer.call(Request::make<K::ProvidersRefresh>())), "other"), nullptr);
}

TEST_F(Downloads, AnInstalledAgentIsListedAndItsOtherVersionsGo) {
    // An older version is put in place before the daemon starts, so that the install has something
    // to remove.
    write_program(agent_folder() / "0.9" / "bin" / "agent");
    ASSERT_TRUE(start()) << daemon.process().err();
    Peer peer(daemon);
    publish("1.0");
    peer.call(Request::make<K::ProvidersRefresh>());

    auto list = providers(peer.call(Request::make<K::ProviderInstall>(req::ProviderInstall{"demo", std::nullopt})));
    const auto* demo = find(list, "demo");
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->source, "Installed by mossy.gecko");
    // The listed command is the full path inside the version's folder: the catalogue's relative
    // "bin/agent" resolved under demo/1.0.
    EXPECT_EQ(demo->command, (agent_folder() / "1.0" / "bin" / "agent").string());
    EXPECT_TRUE(demo->available);
    EXPECT_EQ(slurp(agent_folder() / "1.0" / "bin" / "agent"), agent_script);
    std::vector<std::string> versions;
    for (const auto& e : fs::directory_iterator(agent_folder()))
        versions.push_back(e.path().filename().string());
    // Every entry of the folder is collected, so a leftover work file or folder would fail this as
    // surely as the old 0.9 would.
    EXPECT_EQ(versions, std::vector<std::string>{"1.0"});

    EXPECT_EQ(peer.failure(Request::make<K::ProviderInstall>(req::ProviderInstall{"nobody", std::nullopt})),
              "The catalog has no agent nobody");
}

TEST_F(Downloads, AChatOnAnInstalledAgentRunsTheInstalledCommand) {
    // The archive's command is a small launcher of the scripted ACP agent, which tells the agent
    // where it was started from; the catalogue adds the script as arguments and a variable.
    testing::TempDir scripts;
    testing::ScriptedAgent scripted(scripts, json::parse(R"({"turns": [[{"text": "hello from the registry"}]]})"));
    // `$0` is the path the daemon used to start the launcher, and exporting it lets the agent
    // report it. `exec` replaces the shell, so the agent talks to the daemon directly, and "$@"
    // passes on the arguments from the catalogue.
    const std::string launcher = "#!/bin/sh\nMG_LAUNCHED_AS=\"$0\"\nexport MG_LAUNCHED_AS\nexec '" +
                                 testing::node_binary() + "' '" + testing::agent_script().string() + "' \"$@\"\n";
    auto bytes = make_archive(Format::tar_gzip, {{"bin", "", 0755, Entry::folder}, {"bin/agent", launcher, 0755}});
    server.route("/demo.tar.gz", Reply{200, bytes, {}, false});
    // Builds the members that follow "cmd" in the agent's object: the digest, the arguments and
    // the environment. The leading comma is needed because binary_agent pastes this text in as it
    // is.
    std::string extra = R"(,"sha256":")" + sha256_hex(bytes) + R"(","args":[)";
    auto args = scripted.args();
    // Starts at 1 because the launcher names the agent script itself. to_text quotes and escapes
    // each argument, and the comma is put before every one but the first.
    for (std::size_t i = 1; i < args.size(); ++i)
        extra += (i > 1 ? "," : "") + json::to_text(json::Value(args[i]));
    extra += R"(],"env":{"MG_FROM_CATALOG":"yes"})";
    std::string agent = binary_agent("demo", "1.0", server.url("/demo.tar.gz"), "bin/agent", extra);
    server.route("/registry.json", Reply{200, catalog(agent), {}, false});

    ASSERT_TRUE(start()) << daemon.process().err();
    Peer peer(daemon);
    peer.call(Request::make<K::ProvidersRefresh>());
    // Not installed yet: no chat can start on it.
    EXPECT_EQ(peer.failure(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "demo", std::nullopt})),
              "demo agent is disabled. Enable it in Providers settings.");
    peer.call(Request::make<K::ProviderInstall>(req::ProviderInstall{"demo", std::nullopt}));

    // The same request that was refused above now succeeds; the install is the only step in
    // between.
    auto chat = json::from_value<dom::AgentSession>(
        peer.call(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "demo", std::nullopt})));
    peer.call(Request::make<K::SessionPrompt>(req::SessionPrompt{chat.id, {dom::prompt::Text{"hi"}}}));
    bool answered = false;
    // The answer reaches the journal some time after the prompt was accepted, so the journal is
    // polled: at most 1200 rounds with 50 ms of sleep, about a minute plus the time of the calls.
    for (int i = 0; i < 1200 && !answered; ++i) {
        auto page = json::from_value<dom::JournalPage>(
            peer.call(Request::make<K::SessionJournal>(req::SessionPage{chat.id, std::nullopt})));
        // Searches the JSON text of each item's body, so the test does not depend on which kind of
        // item carries the answer.
        for (const auto& item : page.items)
            answered = answered || json::to_text(json::to_value(item.body)).find("hello from the registry") !=
                                       std::string::npos;
        if (!answered)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(answered) << daemon.process().err();

    auto started = scripted.events("start");
    // One chat with one prompt must start the agent process exactly once.
    ASSERT_EQ(started.size(), 1u);
    const auto* env = started[0].find("env");
    ASSERT_NE(env, nullptr);
    // Shows that the installed file itself was run: the launcher recorded its own path, and it
    // must be the one in the 1.0 folder.
    EXPECT_EQ(env->find("MG_LAUNCHED_AS")->as_string(), (agent_folder() / "1.0" / "bin" / "agent").string());
    EXPECT_EQ(env->find("MG_FROM_CATALOG")->as_string(), "yes");
    EXPECT_EQ(env->find("MG_SESSION_ID")->as_string(), chat.id);
    EXPECT_EQ(scripted.events("session/prompt").size(), 1u);
}

TEST_F(Downloads, AWrongDigestIsRefusedAndNothingIsInstalled) {
    ASSERT_TRUE(start()) << daemon.process().err();
    Peer peer(daemon);
    auto bytes = make_archive(Format::tar_gzip, {{"bin/agent", agent_script}});
    server.route("/demo.tgz", Reply{200, bytes, {}, false});
    // A well-formed digest, but of other content, so the refusal comes from comparing it with the
    // archive and not from its format.
    std::string agent = binary_agent("demo", "1.0", server.url("/demo.tgz"), "bin/agent",
                                     R"(,"sha256":")" + sha256_hex("something else") + R"(")");
    server.route("/registry.json", Reply{200, catalog(agent), {}, false});
    peer.call(Request::make<K::ProvidersRefresh>());
    EXPECT_EQ(peer.failure(Request::make<K::ProviderInstall>(req::ProviderInstall{"demo", std::nullopt})),
              "Archive checksum does not match registry");
    // A refused archive must leave no version folder behind, and the agent must still be offered
    // for installation.
    EXPECT_FALSE(fs::exists(agent_folder() / "1.0"));
    EXPECT_EQ(find(providers(peer.call(Request::make<K::ProvidersList>())), "demo")->source, "Installation required");
}

TEST_F(Downloads, AnArchiveWithoutAChecksumInstallsOnlyOnceThePersonConfirmedIt) {
    ASSERT_TRUE(start()) << daemon.process().err();
    Peer peer(daemon);
    auto bytes = make_archive(Format::tar_gzip, {{"bin/agent", agent_script}});
    server.route("/demo.tgz", Reply{200, bytes, {}, false});
    server.route("/registry.json",
                 Reply{200, catalog(binary_agent("demo", "1.0", server.url("/demo.tgz"), "bin/agent", "")), {}, false});
    peer.call(Request::make<K::ProvidersRefresh>());

    // A missing confirmation and an explicit false are refused alike, with the same message.
    for (auto unconfirmed : {std::optional<bool>{}, std::optional<bool>{false}}) {
        EXPECT_EQ(peer.failure(Request::make<K::ProviderInstall>(req::ProviderInstall{"demo", unconfirmed})),
                  "The registry gives no sha256 for this download, so it cannot be verified");
        EXPECT_FALSE(fs::exists(agent_folder() / "1.0"));
    }
    // Zero hits after two attempts: the refusal comes before the archive is requested, not after a
    // wasted download.
    EXPECT_EQ(server.hits("/demo.tgz"), 0);

    // The same request with the confirmation set to true goes through.
    auto list = providers(peer.call(Request::make<K::ProviderInstall>(req::ProviderInstall{"demo", true})));
    const auto* demo = find(list, "demo");
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->source, "Installed by mossy.gecko");
    EXPECT_TRUE(demo->available);
    // Installed, and still shown as unchecked.
    EXPECT_TRUE(demo->unverified);
    EXPECT_EQ(slurp(agent_folder() / "1.0" / "bin" / "agent"), agent_script);
}

TEST_F(Downloads, ADamagedCacheDoesNotStopTheDaemon) {
    // The text breaks off in the middle of a key, as a half-written file would, so it cannot be
    // parsed. It is written before the start because the cache is used when the daemon starts.
    write_file(daemon.data() / "acp-catalog.json", "{\"fetchedAt\": 99999999999999, \"registry\": {\"agen");
    ASSERT_TRUE(start()) << daemon.process().err();
    Peer peer(daemon);
    // The built-in catalogue stands in.
    EXPECT_NE(find(providers(peer.call(Request::make<K::ProvidersList>())), "gemini"), nullptr);
    // The daemon must also say on its error output that it passed over the cache, so the fallback
    // does not go unnoticed.
    EXPECT_NE(daemon.process().err().find("ignoring the cached catalogue"), std::string::npos);
}

} // namespace
} // namespace mgd::registry_testing

namespace mgd::registry_testing {
namespace {

TEST(Help, NamesTheRegistryVariables) {
    FILE* pipe = ::popen((std::string(MGD_BINARY) + " --help").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    // fread returns 0 at the end of the output. Reading that far before pclose lets the program
    // write everything without hitting a closed pipe.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    // pclose gives the wait status, which is 0 only when the program exited normally with status
    // 0.
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_NE(out.find("MG_ACP_REGISTRY_URL"), std::string::npos) << out;
    EXPECT_NE(out.find("MG_CA_FILE"), std::string::npos) << out;
}

} // namespace
} // namespace mgd::registry_testing
