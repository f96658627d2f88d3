// Changes of the user's provider settings, in this process: validation, the default-agent guard,
// the providers file and the one-at-a-time change lock.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include "mg_proto/domain/providers_file.hpp"
#include "registry_fixture.hpp"

namespace mgd::registry_testing {
namespace {

namespace asio = boost::asio;
using namespace std::string_literals;
using mg_proto::domain::ProviderConfig;

// A valid baseline that is enabled, with no command, no arguments and an empty environment, so a
// test edits just the field it is about. The values follow the field order of ProviderConfig, so
// this call has to change along with that order.
ProviderConfig config(std::string id, std::string name = "Name") {
    return ProviderConfig{std::move(id), std::move(name), true, std::nullopt, std::nullopt, {}};
}

TEST(ProviderValidation, TheFirstFailedRuleNamesTheProblem) {
    // The wordings are spelled out here rather than taken from the registry, so a changed message
    // fails the cases below.
    const std::string ids = "The ID may only use lowercase letters, digits and hyphens";
    const std::string names = "A name is required";
    const std::string commands = "The command cannot be blank or contain NUL";
    const std::string args = "Arguments cannot contain NUL";
    const std::string envs = "Invalid environment variable";
    // Applies one edit to a fresh valid config, so an error can only come from what the edit
    // touched.
    auto with = [](auto edit) {
        auto c = config("my-agent-2");
        edit(c);
        return c;
    };
    struct Case {
        const char* what;
        ProviderConfig config;
        std::string error; // empty: valid
    };
    // Two rows break two rules at once to pin the order of checks: the id "Bad" with a blank name
    // must report the id, and a blank command with a NUL argument must report the command. Strings
    // with NUL carry the s suffix because a plain literal is cut at its first NUL: "no\0de"s holds
    // five characters, while without the suffix it would become just "no" and pass.
    const Case cases[] = {
        {"plain", config("my-agent-2"), ""},
        {"upper case", config("My-agent"), ids},
        {"dot", config("my.agent"), ids},
        {"underscore", config("my_agent"), ids},
        {"space", config("my agent"), ids},
        {"empty id", config(""), ids},
        {"dot dot", config(".."), ids},
        {"id first", config("Bad", "   "), ids},
        {"blank name", config("ok", " \t\n"), names},
        {"unicode blank name", config("ok", "\u3000\u00a0"), names},
        {"leading spaces kept", config("ok", "  Named"), ""},
        {"blank command", with([](auto& c) { c.command = "   "; }), commands},
        {"empty command", with([](auto& c) { c.command = ""; }), commands},
        {"NUL command", with([](auto& c) { c.command = "no\0de"s; }), commands},
        {"absent command", with([](auto& c) { c.command.reset(); }), ""},
        {"NUL argument", with([](auto& c) { c.args = {"ok", "b\0d"s}; }), args},
        {"empty arguments", with([](auto& c) { c.args = std::vector<std::string>{}; }), ""},
        {"command before arguments", with([](auto& c) { c.command = " ", c.args = {"\0"s}; }), commands},
        {"equals in name", with([](auto& c) { c.env = {{"A=B", "v"}}; }), envs},
        {"empty name", with([](auto& c) { c.env = {{"", "v"}}; }), envs},
        {"NUL in name", with([](auto& c) { c.env = {{"A\0"s, "v"}}; }), envs},
        {"NUL in value", with([](auto& c) { c.env = {{"A", "v\0"s}}; }), envs},
        {"empty value", with([](auto& c) { c.env = {{"A", ""}}; }), ""},
        {"disabled", with([](auto& c) { c.enabled = false; }), ""},
    };
    // A valid config yields no error, which value_or turns into the empty string used in the
    // table.
    for (const auto& c : cases)
        EXPECT_EQ(reg::validation_error(c.config).value_or(""), c.error) << c.what;
}

// Drives the registry's coroutines from the test's own thread, on an io context that makes
// progress only inside run(), poll() and the like. A test can therefore stop between steps and
// look at the file and the registry.
class Settings : public RegistryTest {
protected:
    // Runs one change to its end on this thread; the message of its failure, empty on success.
    std::string run(asio::awaitable<void> change) {
        std::string error;
        // The handler gets a null pointer on success. It may refer to the local `error` because
        // run() below does not return before the handler has been called.
        asio::co_spawn(io, std::move(change), [&](std::exception_ptr e) {
            try {
                if (e)
                    std::rethrow_exception(e);
            } catch (const std::exception& x) {
                error = x.what();
            }
        });
        // A context that has run out of work stays stopped, and a second run() on it would return
        // at once. Without this, later changes in the same test would not execute and would look
        // like successes.
        io.restart();
        io.run();
        return error;
    }
    std::string file() { return slurp(data() / "providers.json"); }

    asio::io_context io;
};

TEST_F(Settings, AChangeIsWrittenThenSeenByEveryResolution) {
    auto& registry = load();
    auto scripted = config("scripted", "Scripted");
    scripted.command = "node";
    scripted.args = std::vector<std::string>{"/t/agent.mjs"};
    scripted.env = {{"TOKEN", "secret"}};
    EXPECT_EQ(run(registry.set(scripted)), "");
    // Set second, though it sorts before "scripted", so the file check below tells id order from
    // the order of the changes.
    EXPECT_EQ(run(registry.set(config("another", "Another"))), "");

    // Values in id order, pretty-printed, readable only by the owner (it may hold API keys).
    EXPECT_EQ(file(), mg_proto::domain::write_providers_file({config("another", "Another"), scripted}));
    // Eight characters: the bracket, a newline, two spaces, the brace, a newline and two spaces of
    // the next indent.
    EXPECT_EQ(file().substr(0, 8), "[\n  {\n  ");
    EXPECT_EQ(mode_of(data() / "providers.json"), 0600u);
    EXPECT_EQ(registry.spec("scripted").command, "node");
    EXPECT_EQ(registry.snapshot().providers.size(), 2u);

    // "scripted" exists through its settings alone, so dropping them makes the id unknown again
    // instead of falling back to a built-in agent.
    EXPECT_EQ(run(registry.reset("scripted")), "");
    EXPECT_EQ(file(), mg_proto::domain::write_providers_file({config("another", "Another")}));
    EXPECT_EQ(thrown([&] { registry.spec("scripted"); }), "Unknown agent scripted");
    // Resetting an id without settings still rewrites the same file.
    fs::remove(data() / "providers.json");
    // The file was deleted just before, so its return proves that it was written and that the
    // content came from the settings in memory.
    EXPECT_EQ(run(registry.reset("never-set")), "");
    EXPECT_EQ(file(), mg_proto::domain::write_providers_file({config("another", "Another")}));
}

TEST_F(Settings, TheDefaultAgentStaysEnabled) {
    struct Case {
        // An empty text means no providers file at all, not an empty one.
        std::string default_agent, settings; // settings: the file before loading
        // Takes the registry as an argument because each case loads its own, after the table has
        // been built.
        std::function<asio::awaitable<void>(reg::AgentRegistry&)> change;
        std::string error;
    };
    auto disable = [](std::string id, std::string name) {
        return [id, name](reg::AgentRegistry& r) {
            auto c = config(id, name);
            c.enabled = false;
            return r.set(c);
        };
    };
    // Drops the user's settings for the id, which puts a built-in agent back to its default state.
    auto reset = [](std::string id) { return [id](reg::AgentRegistry& r) { return r.reset(id); }; };
    const std::string guard_claude =
        "Claude Code is this host's default agent (Inbox chats and delegated requests start on it), so it stays "
        "enabled.";
    // Compact JSON on purpose: the registry writes indented text, so even a rewrite with the same
    // values would show up in the comparison with the file below. The name "Gem" also differs from
    // the built-in "Gemini CLI", which is the one the refused reset has to report.
    const std::string gemini_on = R"([{"id":"gemini","name":"Gem","enabled":true,"env":{}}])";
    const Case cases[] = {
        {"claude", "", disable("claude", "Claude Code"), guard_claude},
        // The guard names the agent as the change would leave it.
        {"claude", "", disable("claude", "My Claude"),
         "My Claude is this host's default agent (Inbox chats and delegated requests start on it), so it stays "
         "enabled."},
        {"claude", "", disable("gemini", "Gemini"), ""},
        // A default agent that is off by default may be left off, and turned off again.
        {"gemini", "", disable("gemini", "Gemini"), ""},
        // Only the user's settings enable it: dropping them would disable it.
        {"gemini", gemini_on, reset("gemini"),
         "Gemini CLI is this host's default agent (Inbox chats and delegated requests start on it), so it stays "
         "enabled."},
        {"claude", gemini_on, reset("gemini"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.default_agent + " " + c.settings);
        // The cases share one data folder, so a file written by the previous case would otherwise
        // be loaded here. Removing a file that is not there is no error.
        fs::remove(data() / "providers.json");
        if (!c.settings.empty())
            write_settings(c.settings);
        auto& registry = load(c.default_agent);
        auto before = registry.snapshot().providers;
        const std::string file_before = c.settings;
        EXPECT_EQ(run(c.change(registry)), c.error);
        if (!c.error.empty()) {
            // A refused change leaves both the settings and the file as they were.
            EXPECT_EQ(registry.snapshot().providers, before);
            // A missing file counts as the empty text, which matches the cases that start without
            // settings.
            EXPECT_EQ(fs::exists(data() / "providers.json") ? file() : "", file_before);
        }
    }
}

TEST_F(Settings, AFailedWriteChangesNothing) {
    // The folder does not exist, so the write has to fail. The variable is set before load() so
    // that the registry works with this path from the start.
    set_env("MG_PROVIDERS_FILE", (root() / "missing-folder/providers.json").string());
    auto& registry = load();
    EXPECT_NE(run(registry.set(config("mine"))), "");
    // The new settings must not show up in memory when the file could not be written, or the two
    // would disagree until the next start.
    EXPECT_TRUE(registry.snapshot().providers.empty());
    // Validation comes first and takes no lock.
    auto held = registry.change_lock.try_acquire();
    // With the permit held here, a change that asked for the lock before validating would be left
    // waiting and could not report the message below.
    ASSERT_TRUE(held);
    EXPECT_EQ(run(registry.set(config("Bad"))), "The ID may only use lowercase letters, digits and hyphens");
}

TEST_F(Settings, ChangesWaitForTheChangeLockInArrivalOrder) {
    auto& registry = load();
    auto held = registry.change_lock.try_acquire();
    ASSERT_TRUE(held);
    std::vector<std::string> done;
    for (const char* id : {"first", "second", "third"})
        asio::co_spawn(
            io,
            [&registry, &done, id]() -> asio::awaitable<void> {
                // The captures live in the lambda object, which co_spawn keeps until the coroutine
                // ends, so they are still valid after this wait.
                co_await registry.set(config(id));
                done.push_back(id);
            },
            asio::detached);
    // Runs what is ready and returns. run() would block here, since the three changes cannot
    // finish while the permit is held.
    io.poll();
    EXPECT_TRUE(done.empty());
    EXPECT_FALSE(fs::exists(data() / "providers.json"));
    EXPECT_FALSE(registry.change_lock.try_acquire());

    // Gives the permit back, which lets the first waiting change go on; each finished change then
    // makes way for the next.
    held.reset();
    io.restart();
    io.run();
    EXPECT_EQ(done, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(registry.snapshot().providers.size(), 3u);
    // The permit is free again once the last one is done.
    EXPECT_TRUE(registry.change_lock.try_acquire());
}

} // namespace
} // namespace mgd::registry_testing
