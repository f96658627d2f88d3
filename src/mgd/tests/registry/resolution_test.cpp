// Turning agent ids into what clients see and what a chat's agent process is started with.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "registry_fixture.hpp"

namespace mgd::registry_testing {
namespace {

using StringMap = std::map<std::string, std::string>;
using Strings = std::vector<std::string>;

// Wraps `body` as the entry for the platform the test runs on, so the catalogue fits any host: a
// body `{"cmd":"run"}` becomes `{"<platform>":{"cmd":"run"}}`.
std::string binary_for_host(std::string_view body) {
    return R"({")" + std::string(reg::platform()) + R"(":)" + std::string(body) + "}";
}

// Plain concatenation without escaping, so ids and names must not contain quotes or backslashes,
// and `distribution` must be JSON itself. The version is fixed at 1.0.0, which is why the programs
// of installed agents lie in folders of that name. The description is derived: "On path" gives "On
// path agent".
std::string agent(std::string_view id, std::string_view name, std::string_view distribution) {
    return R"({"id":")" + std::string(id) + R"(","name":")" + std::string(name) +
           R"(","version":"1.0.0","description":")" + std::string(name) + R"( agent","distribution":)" +
           std::string(distribution) + "}";
}

// One agent per case of the resolution, plus the oddities of real catalogues.
std::string test_catalog() {
    // Has the shape of a SHA-256 digest in hex. Nothing is downloaded here, so it is not compared
    // with an archive; its presence alone decides whether a binary counts as unverified.
    const std::string sha = std::string(64, 'a');
    // Order matters for the two `dup` entries, as the first is the one that counts. The mixed case
    // of the names, "beta" next to "Gamma", serves the sorting test.
    std::vector<std::string> agents = {
        agent("inst", "Installed",
              R"({"binary":)" +
                  binary_for_host(R"({"archive":"https://x/a.tgz","cmd":"bin/inst-agent","sha256":")" + sha +
                                  R"(","args":["--acp"],"env":{"A":"1"}})") +
                  "}"),
        agent("inst-unsigned", "Installed unsigned",
              R"({"binary":)" + binary_for_host(R"({"archive":"https://x/a.tgz","cmd":"run"})") + "}"),
        agent("onpath", "On path",
              R"({"binary":)" + binary_for_host(R"({"archive":"https://x/a.tgz","cmd":"dist/onpath-tool"})") + "}"),
        agent("github-copilot-cli", "Copilot", R"({"npx":{"package":"@github/copilot@1.0","args":["--acp"]}})"),
        agent("uv-agent", "Uv agent", R"({"uvx":{"package":"uv-agent-tool==0.3","args":["acp"],"env":{"U":"2"}}})"),
        agent("uv-tag", "Uv tag", R"({"uvx":{"package":"uvtag@latest"}})"),
        agent("both", "Both Agent",
              R"({"binary":)" + binary_for_host(R"({"archive":"https://x/a.tgz","cmd":"both"})") +
                  R"(,"npx":{"package":"both-pkg@2","env":{"B":"3"}}})"),
        agent("needs-install", "Needs install",
              R"({"binary":)" +
                  binary_for_host(R"({"archive":"https://x/a.tgz","cmd":"./ni","sha256":")" + sha + R"("})") + "}"),
        agent("elsewhere", "Elsewhere",
              R"({"binary":{"plan9-mips":{"archive":"https://x/a.tgz","cmd":"e"}},"npx":null})"),
        agent("escape", "Escape",
              R"({"binary":)" + binary_for_host(R"({"archive":"https://x/a.tgz","cmd":"../../../bin/x"})") + "}"),
        agent("claude", "Not the built-in", R"({"npx":{"package":"fake-claude"}})"),
        agent("claude-acp", "Claude from the registry", R"({"npx":{"package":"claude-acp"}})"),
        agent("dup", "Dup First", R"({"npx":{"package":"dup-one"}})"),
        agent("dup", "Dup Second", R"({"npx":{"package":"dup-two"}})"),
        agent("zed", "beta", R"({})"),
        agent("aaa", "Gamma", R"({})"),
    };
    // Joined with commas but without brackets, because `write_catalog` takes the inside of the
    // `agents` array.
    std::string out;
    for (const auto& a : agents)
        out += (out.empty() ? "" : ",") + a;
    return out;
}

class Resolution : public RegistryTest {
protected:
    // Runs before the `load()` in each test, so the registry finds this catalogue. An installed
    // program lies at `providers/<id>/<version>/<cmd>`, while those in `bin()` are found through
    // PATH. The command of `escape` would go from `providers/escape/1.0.0` up three levels to the
    // data folder and then to `bin/x`, so a program is put there to prove that its absence is not
    // the reason for the refusal.
    Resolution() {
        write_catalog(test_catalog());
        write_program(data() / "providers/inst/1.0.0/bin/inst-agent");
        write_program(data() / "providers/inst-unsigned/1.0.0/run");
        write_program(bin() / "onpath-tool");
        write_program(bin() / "copilot");
        write_program(bin() / "uv-agent-tool");
        // What the escaping command would name, were it followed.
        write_program(data() / "bin/x");
    }
};

TEST_F(Resolution, EachKindOfRegistryAgentResolvesToItsCase) {
    load();
    const std::string installed = (data() / "providers/inst/1.0.0/bin/inst-agent").string();
    struct Case {
        std::string id, source;
        // Empty when there is nothing to run, which differs from a command that is known but not
        // runnable.
        std::optional<std::string> command;
        Strings args;
        StringMap env;
        // These are separate answers. `onpath` can run and could still be installed; `both` can be
        // installed but not run, because npx is not on the test's PATH.
        bool available, enabled, installable, unverified;
    };
    const Case cases[] = {
        {"inst", "Installed by mossy.gecko", installed, {"--acp"}, {{"A", "1"}}, true, true, true, false},
        {"inst-unsigned", "Installed by mossy.gecko", (data() / "providers/inst-unsigned/1.0.0/run").string(),
         {}, {}, true, true, true, true},
        {"onpath", "Detected on host", (bin() / "onpath-tool").string(), {}, {}, true, true, true, false},
        {"github-copilot-cli", "Detected on host", (bin() / "copilot").string(), {"--acp"}, {}, true, true, false,
         false},
        {"uv-agent", "Detected on host", (bin() / "uv-agent-tool").string(), {"acp"}, {{"U", "2"}}, true, true,
         false, false},
        {"uv-tag", "Registry \xC2\xB7 uvx (downloads on first use)", "uvx", {"uvtag@latest"}, {}, false, false,
         false, false},
        {"both", "Registry \xC2\xB7 npx (downloads on first use)", "npx", {"--yes", "--", "both-pkg@2"},
         {{"B", "3"}}, false, false, true, true},
        {"needs-install", "Installation required", (data() / "providers/needs-install/1.0.0/./ni").string(), {},
         {}, false, false, true, false},
        {"elsewhere", "No distribution for this host", std::nullopt, {}, {}, false, false, false, false},
        // The installer refuses a command outside the agent's folder; so does resolution.
        {"escape", "Installation required", std::nullopt, {}, {}, false, false, true, true},
        {"nobody", "Custom command", std::nullopt, {}, {}, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto r = resolve(c.id);
        EXPECT_EQ(r.info.source, c.source);
        EXPECT_EQ(r.info.command, c.command);
        EXPECT_EQ(r.info.args, c.args);
        // What clients are shown and what is launched are built side by side and must agree.
        EXPECT_EQ(r.spec.args, c.args);
        EXPECT_EQ(r.spec.env, c.env);
        EXPECT_EQ(r.info.available, c.available);
        EXPECT_EQ(r.info.config.enabled, c.enabled);
        EXPECT_EQ(r.info.installable, c.installable);
        EXPECT_EQ(r.info.unverified, c.unverified);
        // No settings file exists in this test, so nothing is overridden, and the default agent is
        // `claude`, which is not among the cases.
        EXPECT_FALSE(r.info.overridden);
        EXPECT_FALSE(r.info.hostDefault);
        // The launch spec has a plain path where the listing has an optional, so no command shows
        // as an empty path.
        EXPECT_EQ(r.spec.command.string(), c.command.value_or(""));
        EXPECT_EQ(r.info.config.id, c.id);
        // The config part carries the user's settings only. A resolved command must not leak into
        // it, or a client sending the config back would store it as the user's choice.
        EXPECT_EQ(r.info.config.command, std::nullopt);
        EXPECT_EQ(r.info.config.args, std::nullopt);
    }
    // Names and descriptions: the catalogue's, or the id itself for a custom agent.
    EXPECT_EQ(resolve("onpath").info.config.name, "On path");
    EXPECT_EQ(resolve("onpath").info.description, "On path agent");
    EXPECT_EQ(resolve("nobody").info.config.name, "nobody");
    // An id found in neither the catalogue nor the settings still resolves, but without a command.
    EXPECT_EQ(resolve("nobody").info.description, "Custom ACP agent");
    // The first of two catalogue entries with one id is the one used.
    EXPECT_EQ(resolve("dup").info.config.name, "Dup First");
}

TEST_F(Resolution, TheBuiltInClaudeAgentUsesTheAdapter) {
    // Lies outside `bin()`, so it can only be found through `MG_CLAUDE_ACP`.
    const std::string adapter = (root() / "adapter").string();
    write_program(adapter);
    struct Case {
        const char* claude_acp; // MG_CLAUDE_ACP, unset when null
        bool adapter_on_path, claude_on_path;
        std::optional<std::string> command;
        StringMap env;
        bool available;
    };
    const std::string claude = (bin() / "claude").string();
    // Unset falls back to the bare name `claude-agent-acp`, given even when PATH lacks it; a path
    // is taken as it stands, existing or not; an empty value means no command at all. The
    // executable variable depends only on `claude` being on PATH, so the last case has it without
    // a command.
    const Case cases[] = {
        {nullptr, false, false, "claude-agent-acp", {}, false},
        {nullptr, true, false, "claude-agent-acp", {}, true},
        {adapter.c_str(), false, true, adapter, {{"CLAUDE_CODE_EXECUTABLE", claude}}, true},
        {"/nowhere/adapter", false, false, "/nowhere/adapter", {}, false},
        {"", false, true, std::nullopt, {{"CLAUDE_CODE_EXECUTABLE", claude}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.claude_acp ? c.claude_acp : "(unset)");
        // Programs of the previous case would otherwise still be found on PATH.
        fs::remove(bin() / "claude-agent-acp");
        fs::remove(bin() / "claude");
        if (c.adapter_on_path)
            write_program(bin() / "claude-agent-acp");
        if (c.claude_on_path)
            write_program(bin() / "claude");
        // Lasts for one pass of the loop and must be set before the registry is loaded and asked.
        // A null value unsets the variable.
        testing::ScopedEnv env("MG_CLAUDE_ACP", c.claude_acp);
        auto& registry = load();
        auto r = resolve("claude");
        EXPECT_EQ(r.info.config.name, "Claude Code");
        EXPECT_EQ(r.info.description, "Claude Code through ACP");
        EXPECT_EQ(r.info.source, "Bundled adapter");
        EXPECT_TRUE(r.info.config.enabled);
        EXPECT_TRUE(r.info.hostDefault);
        EXPECT_EQ(r.info.command, c.command);
        EXPECT_EQ(r.spec.env, c.env);
        EXPECT_EQ(r.info.available, c.available);
        if (c.command) {
            // A spec is given even where `available` is false, as in the first case; only a
            // missing command makes the agent unknown.
            EXPECT_EQ(registry.spec("claude").command.string(), *c.command);
        } else {
            EXPECT_EQ(thrown([&] { registry.spec("claude"); }), "Unknown agent claude");
        }
        // Asks only whether the default agent is enabled, so it holds even in the cases where the
        // adapter cannot run.
        EXPECT_TRUE(registry.default_enabled(registry.snapshot()));
    }
}

TEST_F(Resolution, UserSettingsOverrideTheCase) {
    write_program(home() / "agents/run");
    // This folder is not on the test's PATH, so `tool` can only be found through the `PATH` in the
    // agent's own settings.
    write_program(root() / "other/tool");
    // The text is cut open at the `PATH` value to insert the folder of this run.
    write_settings(R"([
      {"id": "tilde", "name": "Tilde", "enabled": true, "command": "~/agents/run", "env": {}},
      {"id": "lone", "name": "Lone", "enabled": true, "command": "~", "env": {}},
      {"id": "named", "name": "Named", "enabled": true, "command": "~bob/run", "env": {}},
      {"id": "github-copilot-cli", "name": "My Copilot", "enabled": false, "args": [], "env": {"K": "v"}},
      {"id": "uv-agent", "name": "Uv", "enabled": true, "env": {"U": "override"}},
      {"id": "pathed", "name": "Pathed", "enabled": true, "command": "tool", "env": {"PATH": ")" +
                   (root() / "other").string() + R"("}},
      {"id": "scripted", "name": "Scripted", "enabled": true, "command": "node", "args": ["/t/agent.mjs", "--x"],
       "env": {"X": "1"}}
    ])");
    auto& registry = load();
    struct Case {
        std::string id, name, command;
        Strings args;
        StringMap env;
        bool available;
    };
    // Only a leading `~/` is replaced by the home folder; `~` alone and `~bob/` stay as they are
    // and so name nothing runnable. For `pathed` the command remains the bare `tool`, because its
    // PATH is used for the check and not to rewrite the command. `scripted` is unavailable since
    // the test's PATH has no `node`.
    const Case cases[] = {
        {"tilde", "Tilde", (home() / "agents/run").string(), {}, {}, true},
        {"lone", "Lone", "~", {}, {}, false},
        {"named", "Named", "~bob/run", {}, {}, false},
        // Present but empty arguments replace the agent's own; variables are added.
        {"github-copilot-cli", "My Copilot", (bin() / "copilot").string(), {}, {{"K", "v"}}, true},
        // Absent arguments keep the agent's own; a variable of the same name is replaced.
        {"uv-agent", "Uv", (bin() / "uv-agent-tool").string(), {"acp"}, {{"U", "override"}}, true},
        // The agent's own PATH decides whether a bare command can run.
        {"pathed", "Pathed", "tool", {}, {{"PATH", (root() / "other").string()}}, true},
        {"scripted", "Scripted", "node", {"/t/agent.mjs", "--x"}, {{"X", "1"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto r = resolve(c.id);
        // True for every case here, catalogue agent or custom, because each id has a settings
        // entry.
        EXPECT_TRUE(r.info.overridden);
        EXPECT_EQ(r.info.config.name, c.name);
        EXPECT_EQ(r.spec.name, c.name);
        EXPECT_EQ(r.spec.id, c.id);
        EXPECT_EQ(r.info.command, c.command);
        EXPECT_EQ(r.spec.command.string(), c.command);
        EXPECT_EQ(r.spec.args, c.args);
        EXPECT_EQ(r.spec.env, c.env);
        EXPECT_EQ(r.info.available, c.available);
    }
    // The settings travel to clients exactly as stored.
    EXPECT_EQ(resolve("tilde").info.config.command, "~/agents/run");
    // The empty list has to stay a list. Sent as absent, it would bring back the `--acp` that the
    // user removed.
    EXPECT_EQ(resolve("github-copilot-cli").info.config.args, Strings{});
    // Being disabled does not stop resolution: the same agent had its full command and arguments
    // in the loop above.
    EXPECT_FALSE(resolve("github-copilot-cli").info.config.enabled);
    // The launch spec a chat gets is the resolved one.
    auto spec = registry.spec("scripted");
    EXPECT_EQ(spec, (reg::AgentSpec{"scripted", "Scripted", "node", {"/t/agent.mjs", "--x"}, {{"X", "1"}}}));
}

TEST_F(Resolution, ChatAdmissionTellsWhatToFix) {
    // `MG_CLAUDE_ACP` is unset by the fixture, so the built-in agent falls back to this name on
    // PATH and can be admitted.
    write_program(bin() / "claude-agent-acp");
    write_program(bin() / "runnable");
    write_settings(R"([
      {"id": "ghost", "name": "Ghost", "enabled": true, "command": "/nonexistent/ghost", "env": {}},
      {"id": "off", "name": "Switched off", "enabled": false, "command": "runnable", "env": {}},
      {"id": "ok", "name": "Fine", "enabled": true, "command": "runnable", "env": {}}
    ])");
    auto& registry = load();
    struct Case {
        std::string id, error; // empty: admitted
    };
    // The order of the checks shows where several reasons apply. `elsewhere` is neither enabled
    // nor has a command and is reported as unknown; `needs-install` is disabled and its program is
    // absent, and is reported as disabled. Only an enabled agent with a command gets as far as the
    // check for an executable, as `ghost` does. Messages use the display name, except for unknown
    // agents, which are named by id.
    const Case cases[] = {
        {"claude", ""},
        {"ok", ""},
        {"onpath", ""},
        {"nobody", "Unknown agent nobody"},
        {"elsewhere", "Unknown agent elsewhere"},
        {"both", "Both Agent is disabled. Enable it in Providers settings."},
        {"needs-install", "Needs install is disabled. Enable it in Providers settings."},
        {"off", "Switched off is disabled. Enable it in Providers settings."},
        {"ghost", "Ghost cannot launch: /nonexistent/ghost is not an executable. Check its command in Providers "
                  "settings."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrown([&] { registry.require_enabled(c.id); }), c.error) << c.id;
    // A launch spec is given whenever there is a command, runnable or not.
    EXPECT_EQ(registry.spec("ghost").command, "/nonexistent/ghost");
    // `both` was refused admission above for being disabled, yet its spec is available: `spec`
    // does not look at the enabled flag.
    EXPECT_EQ(registry.spec("both").command, "npx");
    EXPECT_EQ(thrown([&] { registry.spec("nobody"); }), "Unknown agent nobody");
    EXPECT_EQ(thrown([&] { registry.spec("elsewhere"); }), "Unknown agent elsewhere");
}

TEST_F(Resolution, ListingPutsClaudeFirstThenNamesIgnoringCase) {
    write_program(bin() / "claude-agent-acp");
    // An absolute path, so this agent does not depend on the test's PATH, which holds only
    // `bin()`.
    write_settings(R"([
      {"id": "mine", "name": "alpha", "enabled": true, "command": "/bin/sh", "env": {}}
    ])");
    // A default other than `claude` shows that the first place goes to the built-in agent and not
    // to the default one.
    auto& registry = load("onpath");
    Strings ids, names;
    for (const auto& p : registry.list()) {
        ids.push_back(p.config.id);
        names.push_back(p.config.name);
    }
    // Ignoring case puts "alpha" and "beta" before "Both Agent"; by byte value the lowercase names
    // would come last. Of the 16 catalogue entries 13 appear, without `claude`, `claude-acp` and
    // the second `dup`; the built-in agent and `mine` make it 15.
    EXPECT_EQ(names, (Strings{"Claude Code", "alpha", "beta", "Both Agent", "Copilot", "Dup First", "Elsewhere",
                              "Escape", "Gamma", "Installed", "Installed unsigned", "Needs install", "On path", "Uv agent", "Uv tag"}));
    // "claude" is the built-in agent, never the catalogue's entry of that id.
    EXPECT_EQ(ids.front(), "claude");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "claude"), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "claude-acp"), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "dup"), 1);

    std::vector<std::pair<std::string, std::string>> defs;
    for (const auto& d : registry.definitions())
        defs.emplace_back(d.id, d.name);
    // The same order as the list, reduced to enabled agents: 7 of the 15 remain. Catalogue agents
    // without settings are enabled here only if their program was found on the host.
    EXPECT_EQ(defs, (std::vector<std::pair<std::string, std::string>>{{"claude", "Claude Code"},
                                                                      {"mine", "alpha"},
                                                                      {"github-copilot-cli", "Copilot"},
                                                                      {"inst", "Installed"},
                                                                      {"inst-unsigned", "Installed unsigned"},
                                                                      {"onpath", "On path"},
                                                                      {"uv-agent", "Uv agent"}}));
    for (const auto& p : registry.list())
        EXPECT_EQ(p.hostDefault, p.config.id == "onpath") << p.config.id;
}

TEST_F(Resolution, TheCatalogueClaudeEntryIsListedOnlyWithSettings) {
    // The entry has no command of its own, so what to run still comes from the catalogue; the
    // settings make it visible and give it its name.
    write_settings(R"([{"id": "claude-acp", "name": "Registry Claude", "enabled": true, "env": {}}])");
    auto& registry = load();
    auto list = registry.list();
    auto it = std::find_if(list.begin(), list.end(), [](const auto& p) { return p.config.id == "claude-acp"; });
    // Must be fatal, since the iterator is dereferenced next.
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it->source, "Registry \xC2\xB7 npx (downloads on first use)");
    EXPECT_EQ(it->config.name, "Registry Claude");
}

// A listing is reused for a moment, but never past a change it does not show.
TEST_F(Resolution, ListingIsReusedOnlyWhileNothingChanged) {
    // The program `mine-tool` does not exist yet, so the agent is listed but not available at
    // first.
    write_settings(R"([{"id": "mine", "name": "Mine", "enabled": true, "command": "mine-tool", "env": {}}])");
    auto& registry = load();
    // Owns the list that `listed` points into. Every call replaces it, so a pointer is good only
    // until the next call.
    std::vector<reg::ProviderInfo> last;
    auto listed = [&](std::string_view id) -> const reg::ProviderInfo* {
        last = registry.list();
        for (const auto& p : last)
            if (p.config.id == id) return &p;
        return nullptr;
    };
    ASSERT_NE(listed("mine"), nullptr);
    EXPECT_FALSE(listed("mine")->available);
    // A program that appears on disk may wait for the next refresh...
    write_program(bin() / "mine-tool");
    // Still false although the program now exists: the earlier listing is handed out again without
    // another look at the disk.
    EXPECT_FALSE(listed("mine")->available);
    // ...but the registry's own changes and a new PATH show at once.
    registry.forget_listing();
    // After `forget_listing` the next list is built anew and finds the program.
    EXPECT_TRUE(listed("mine")->available);
    fs::create_directories(bin() / "other");
    // The new folder is empty, so a fresh look cannot find `mine-tool`. A reused listing would
    // still say it is available.
    set_env("PATH", (bin() / "other").string());
    EXPECT_FALSE(listed("mine")->available);
    set_env("PATH", bin().string());
    // Going back to the earlier PATH must again give the answer for the PATH in force, not the one
    // just listed.
    EXPECT_TRUE(listed("mine")->available);
    ASSERT_NE(listed("onpath"), nullptr);
    // With an empty catalogue `onpath` has neither an entry nor settings and disappears. The check
    // before it makes sure that it was listed until then.
    registry.replace_catalog({});
    EXPECT_EQ(listed("onpath"), nullptr);
}

} // namespace
} // namespace mgd::registry_testing
