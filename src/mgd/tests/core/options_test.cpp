/*
 * Drives the command line parser in process and checks what it makes of flags, environment
 * variables and defaults. A helper supplies the program name, and the outcome holds either the
 * parsed options or an exit code for the caller to end with. Variables are overridden through
 * scoped objects, so their position in a test decides which parses see them. Parses that print are
 * wrapped in gtest's output capture, which must be closed before the same stream is captured
 * again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mgd/core/options.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

using mgd::testing::ScopedEnv;

// Takes the vector by value because it puts the program name in front; the parser then sees the
// usual argv layout, with the first real argument at index 1.
mgd::core::ParseOutcome parse_args(std::vector<const char*> args) {
    args.insert(args.begin(), "mgd");
    return mgd::core::parse_command_line(static_cast<int>(args.size()), args.data());
}

// No variable is overridden here, so these expectations hold only where the surrounding
// environment sets none of the options' MG_ variables.
TEST(Options, Defaults) {
    auto r = parse_args({});
    ASSERT_TRUE(r.cli);
    const auto& a = r.cli->run;
    EXPECT_EQ(a.listen.address().to_string(), "0.0.0.0");
    EXPECT_EQ(a.listen.port(), 6770);
    EXPECT_EQ(a.relay_url, "off");
    EXPECT_FALSE(a.relay_enabled());
    EXPECT_FALSE(a.relay_public_url || a.open_pairing_token || a.unity_cli);
    EXPECT_TRUE(a.pairing_address.empty());
    EXPECT_EQ(a.friend_agent, "claude");
    EXPECT_EQ(a.default_agent, "claude");
    EXPECT_EQ(a.claude_cli, "claude");
    EXPECT_EQ(a.emoji_cli, "claude");
    EXPECT_EQ(a.gh_cli, "gh");
    EXPECT_EQ(a.glab_cli, "glab");
    EXPECT_FALSE(r.cli->command);
}

TEST(Options, CommandLineEnvironmentAndSubcommand) {
    ScopedEnv listen("MG_LISTEN", "127.0.0.1:7000");
    ScopedEnv gh("MG_GH_CLI", "/opt/gh");
    // The listen address is given both ways and the flag wins, giving port 8000 rather than 7000;
    // the gh path has no flag, so its variable applies. Pairing addresses add up across repeated
    // flags, and each value is also split at commas, giving three in the order written.
    auto r = parse_args({"--listen", "127.0.0.1:8000", "--pairing-address", "192.168.1.5:6770,10.0.0.2:6770",
                    "--pairing-address", "host.local:6770", "--relay-url", "OFF", "pair", "--minutes", "5", "--open"});
    ASSERT_TRUE(r.cli);
    EXPECT_EQ(r.cli->run.listen.port(), 8000);
    EXPECT_EQ(r.cli->run.gh_cli, "/opt/gh");
    EXPECT_EQ(r.cli->run.pairing_address,
              (std::vector<std::string>{"192.168.1.5:6770", "10.0.0.2:6770", "host.local:6770"}));
    // Only the lowercase word turns the relay off; "OFF" is taken like any other URL value.
    EXPECT_TRUE(r.cli->run.relay_enabled());
    ASSERT_TRUE(r.cli->command);
    EXPECT_EQ(r.cli->command->minutes, 5u);
    EXPECT_TRUE(r.cli->command->open);

    // Set only after the first parse, so that one saw the flags alone. MG_LISTEN is still in
    // force, which is why the second parse, without a flag, reports port 7000.
    ScopedEnv addrs("MG_PAIRING_ADDRESS", "a:1,b:2");
    auto e = parse_args({"pair"});
    ASSERT_TRUE(e.cli);
    EXPECT_EQ(e.cli->run.listen.port(), 7000);
    EXPECT_EQ(e.cli->run.pairing_address, (std::vector<std::string>{"a:1", "b:2"}));
    // The subcommand's own default when no minutes are given.
    EXPECT_EQ(e.cli->command->minutes, 15u);
    EXPECT_FALSE(e.cli->command->open);
}

TEST(Options, ExitCodes) {
    struct Case {
        std::vector<const char*> args;
        int code;
    };
    // Asking for help or the version ends with 0, a usage error with 2. The listen address needs a
    // numeric host and a port, and an IPv6 host needs brackets, so "::1:80" is refused. An option
    // of the main command is not accepted after the subcommand.
    const Case cases[] = {
        {{"--help"}, 0},
        {{"-V"}, 0},
        {{"--listen", "localhost:6770"}, 2},
        {{"--listen", "1.2.3.4"}, 2},
        {{"--listen", "::1:80"}, 2},
        {{"pair", "--listen", "127.0.0.1:1"}, 2},
        {{"unknown"}, 2},
        {{"pair", "--minutes", "x"}, 2},
        {{"--bogus"}, 2},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        auto r = parse_args(c.args);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        // The options are absent after help as well as after an error, so a caller must test for
        // them before use and take the exit code from the outcome.
        EXPECT_FALSE(r.cli) << c.args[0];
        EXPECT_EQ(r.exit_code, c.code) << c.args[0];
    }
    // A value from the environment passes the same validation as one from a flag, even when the
    // command line is empty.
    ScopedEnv listen("MG_LISTEN", "nohost:1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse_args({}).exit_code, 2);
    testing::internal::GetCapturedStderr();
}

// A refused value, from the environment or the command line, does not keep the help from showing;
// it is named beside it.
TEST(Options, HelpShowsWhateverTheValuesHold) {
    ScopedEnv listen("MG_LISTEN", "localhost:6770");
    const std::vector<std::vector<const char*>> cases{
        {"--help"}, {"-h"}, {"--listen", "1.2.3.4", "--help"}, {"pair", "--help"}};
    for (const auto& args : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        auto r = parse_args(args);
        auto out = testing::internal::GetCapturedStdout();
        auto err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r.cli) << args[0];
        EXPECT_EQ(r.exit_code, 0) << args[0];
        EXPECT_NE(out.find("--help"), std::string::npos) << args[0] << "\n" << out;
        // The complaint goes to stderr while the help goes to stdout, so the two are captured and
        // searched separately.
        EXPECT_NE(err.find("invalid socket address syntax"), std::string::npos) << args[0] << "\n" << err;
    }
    // After "--" it is no flag.
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse_args({"--", "--help"}).exit_code, 2);
    testing::internal::GetCapturedStderr();
}

TEST(Options, HelpAndVersionTexts) {
    // Set before the help is printed, because help shows the current values of variables; the
    // token must be the exception.
    ScopedEnv token("MG_OPEN_PAIRING_TOKEN", "sekrit-token");
    testing::internal::CaptureStdout();
    parse_args({"--help"});
    auto help = testing::internal::GetCapturedStdout();
    EXPECT_NE(help.find("Relay URL the host registers with; `off` keeps it off every relay"), std::string::npos);
    EXPECT_NE(help.find("Claude CLI that picks project emojis (`<cli> -p --model haiku \u2026`)"), std::string::npos);
    EXPECT_NE(help.find("Print a pairing link and QR code for a new device"), std::string::npos);
    EXPECT_EQ(help.find("sekrit-token"), std::string::npos);
    testing::internal::CaptureStdout();
    parse_args({"--version"});
    // Compared whole, trailing newline included, so this text has to change together with the
    // program's version.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "mgd 0.1.19\n");
}

// Each option's entry in the help: its text exactly, then its variable, with the variable's value
// when it is set (never the open pairing token's), then its default where it has one.
TEST(Options, HelpEntriesOfEachOption) {
    struct Case {
        std::string option, env, text, fallback, value; // no default when `fallback` is empty
    };
    const Case cases[] = {
        {"--listen", "MG_LISTEN", "Address the WebSocket server listens on", "0.0.0.0:6770", "127.0.0.1:7000"},
        {"--relay-url", "MG_RELAY_URL", "Relay URL the host registers with; `off` keeps it off every relay",
         std::string(mgd::core::default_relay_url), "wss://relay.test/ws"},
        {"--relay-public-url", "MG_RELAY_PUBLIC_URL",
         "Relay URL advertised to clients when it differs from the one this host dials", "", "wss://relay.example/ws"},
        {"--pairing-address", "MG_PAIRING_ADDRESS", "Addresses advertised in pairing links (host:port), comma separated",
         "", "a:1,b:2"},
        {"--open-pairing-token", "MG_OPEN_PAIRING_TOKEN",
         "Pairing token that pairs any number of devices and never expires, for a public demo host", "", "sekrit-token"},
        {"--unity-cli", "MG_UNITY_CLI", "The `unity` CLI; found on `PATH` when not given", "", "/opt/unity"},
        {"--friend-agent", "MG_FRIEND_AGENT", "Agent that runs the chats friends start on this host", "claude", "codex"},
        {"--default-agent", "MG_DEFAULT_AGENT",
         "Agent of the chats the host starts on its own, e.g. for requests delegated to a project", "claude", "gemini"},
        {"--claude-cli", "MG_CLAUDE_CLI",
         "Claude CLI that logs extra Claude accounts in and reports their logins (`<cli> auth login|status|logout`)",
         "claude", "/opt/claude"},
        {"--emoji-cli", "MG_EMOJI_CLI", "Claude CLI that picks project emojis (`<cli> -p --model haiku \u2026`)", "claude",
         "/opt/emoji"},
        {"--gh-cli", "MG_GH_CLI", "GitHub CLI that looks up pull requests of workspaces on GitHub remotes", "gh", "/opt/gh"},
        {"--glab-cli", "MG_GLAB_CLI", "GitLab CLI that looks up merge requests of workspaces on other remotes", "glab",
         "/opt/glab"},
    };
    // The first pass clears every listed variable, so values from the surrounding environment
    // cannot leak into the expected text; the second gives each its sample value.
    for (const bool set : {false, true}) {
        // Keeps the overrides alive until the end of the pass; as locals of the inner loop they
        // would be undone before the help is printed.
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const auto& c : cases) env.push_back(std::make_unique<ScopedEnv>(c.env.c_str(), set ? c.value.c_str() : nullptr));
        testing::internal::CaptureStdout();
        parse_args({"--help"});
        auto help = testing::internal::GetCapturedStdout();
        for (const auto& c : cases) {
            // The two leading spaces and the trailing one find the option's own entry rather than
            // a mention in running text. The entry ends at the next line that starts an option;
            // after the last option the search gives npos, and the oversized length makes substr
            // run to the end of the help.
            auto at = help.find("  " + c.option + " ");
            ASSERT_NE(at, std::string::npos) << c.option << "\n" << help;
            // A long option's help goes on the line below it.
            auto entry = help.substr(at, help.find("\n  -", at + 1) - at);
            std::string variable = "[env: " + c.env;
            if (set && c.env != "MG_OPEN_PAIRING_TOKEN") variable += "=" + c.value;
            variable += "]";
            const auto fallback = c.fallback.empty() ? std::string() : " [default: " + c.fallback + "]";
            // For --gh-cli the tail is "[env: MG_GH_CLI] [default: gh]" when unset and "[env:
            // MG_GH_CLI=/opt/gh] [default: gh]" when set: the default shown does not change with
            // the variable.
            EXPECT_NE(entry.find(c.text + " " + variable + fallback), std::string::npos) << (set ? "set: " : "unset: ") << entry;
            if (c.fallback.empty()) {
                EXPECT_EQ(entry.find("[default:"), std::string::npos) << entry;
            }
        }
        EXPECT_EQ(help.find("sekrit-token"), std::string::npos);
    }
}

TEST(Options, SocketAddresses) {
    struct Case {
        const char* text;
        bool ok;
        unsigned short port;
    };
    // Port 0 is valid, and 65536 is one past the largest port. Brackets are for IPv6 only and must
    // be followed by a colon; a host name is refused, not resolved.
    const Case cases[] = {{"0.0.0.0:6770", true, 6770}, {"[::1]:6770", true, 6770}, {"127.0.0.1:0", true, 0},
                          {"localhost:6770", false, 0}, {"127.0.0.1:65536", false, 0}, {"[127.0.0.1]:1", false, 0},
                          {"127.0.0.1:", false, 0},     {"[::1]6770", false, 0}};
    for (const auto& c : cases) {
        auto ep = mgd::core::parse_socket_address(c.text);
        EXPECT_EQ(ep.has_value(), c.ok) << c.text;
        // A refused text leaves no endpoint to ask for a port, so the port in those rows is only a
        // filler.
        if (ep) {
            EXPECT_EQ(ep->port(), c.port);
        }
    }
}

} // namespace
