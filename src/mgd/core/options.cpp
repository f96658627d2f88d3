#include "mgd/core/options.hpp"
#include "mgd/core/secret_arguments.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#include <CLI/CLI.hpp>

namespace mgd::core {

std::optional<boost::asio::ip::tcp::endpoint> parse_socket_address(const std::string& text) {
    std::string host, port;
    if (!text.empty() && text.front() == '[') {
        auto close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return std::nullopt;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        auto colon = text.rfind(':');
        if (colon == std::string::npos)
            return std::nullopt;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.find(':') != std::string::npos)
            return std::nullopt; // an IPv6 address needs its brackets
    }
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    unsigned long p = std::stoul(port);
    if (p > 65535)
        return std::nullopt;
    boost::system::error_code ec;
    auto addr = boost::asio::ip::make_address(host, ec);
    if (ec)
        return std::nullopt;
    if (text.front() == '[' ? !addr.is_v6() : !addr.is_v4())
        return std::nullopt;
    return boost::asio::ip::tcp::endpoint(addr, static_cast<unsigned short>(p));
}

namespace {

const CLI::Validator socket_address(
    [](std::string& value) -> std::string {
        if (!parse_socket_address(value))
            return "invalid socket address syntax: " + value;
        return {};
    },
    "SOCKET ADDRESS");

std::vector<std::string> split_commas(const std::vector<std::string>& values) {
    std::vector<std::string> out;
    for (const auto& v : values) {
        std::size_t start = 0;
        for (;;) {
            auto comma = v.find(',', start);
            out.push_back(v.substr(start, comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    return out;
}

// The variable whose value the help never shows.
constexpr std::string_view secret_variable = "MG_OPEN_PAIRING_TOKEN";

// Every option shows its environment variable (with its value when it is set, but for the open
// pairing token's) and, when it has one, its default after its help text; the value name alone
// stands beside the option.
class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_desc(const CLI::Option* opt) const override {
        std::string desc = CLI::Formatter::make_option_desc(opt);
        if (const auto& name = opt->get_envname(); !name.empty()) {
            desc += " [env: " + name;
            if (const char* value = std::getenv(name.c_str()); value && name != secret_variable)
                desc += std::string("=") + value;
            desc += "]";
        }
        if (!opt->get_default_str().empty())
            desc += " [default: " + opt->get_default_str() + "]";
        return desc;
    }
};

// CLI11 checks the values it was given, the environment's included, before it looks at the help
// flag; the help is shown whatever they hold.
bool asks_for_help(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--")
            return false;
        if (arg == "-h" || arg == "--help")
            return true;
    }
    return false;
}

} // namespace

ParseOutcome parse_command_line(int argc, const char* const* argv) {
    CLI::App app{"mossy.gecko host daemon", "mgd"};
    app.formatter(std::make_shared<HelpFormatter>());
    app.set_version_flag("-V,--version", std::string("mgd ") + version);
    app.footer("Environment:\n"
               "  MG_ACP_REGISTRY_URL  The ACP agent registry's catalogue (default: the public registry), e.g. a mirror\n"
               "  MG_CA_FILE           A PEM bundle of extra CAs trusted for registry and update downloads");

    std::string listen = "0.0.0.0:6770";
    std::string relay_url = default_relay_url;
    std::optional<std::string> relay_public_url, open_pairing_token, unity_cli;
    std::vector<std::string> pairing_address;
    RunArgs run;

    app.add_option("--listen", listen, "Address the WebSocket server listens on")
        ->option_text("<LISTEN>")
        ->envname("MG_LISTEN")
        ->check(socket_address)
        ->capture_default_str();
    app.add_option("--relay-url", relay_url, "Relay URL the host registers with; `off` keeps it off every relay")
        ->option_text("<RELAY_URL>")
        ->envname("MG_RELAY_URL")
        ->capture_default_str();
    app.add_option("--relay-public-url", relay_public_url,
                   "Relay URL advertised to clients when it differs from the one this host dials")
        ->option_text("<RELAY_PUBLIC_URL>")
        ->envname("MG_RELAY_PUBLIC_URL");
    app.add_option("--pairing-address", pairing_address,
                   "Addresses advertised in pairing links (host:port), comma separated")
        ->option_text("<PAIRING_ADDRESS>")
        ->envname("MG_PAIRING_ADDRESS")
        ->type_size(1)
        ->allow_extra_args(false);
    app.add_option("--open-pairing-token", open_pairing_token,
                   "Pairing token that pairs any number of devices and never expires, for a public demo host")
        ->option_text("<OPEN_PAIRING_TOKEN>")
        ->envname("MG_OPEN_PAIRING_TOKEN");
    app.add_option("--unity-cli", unity_cli, "The `unity` CLI; found on `PATH` when not given")
        ->option_text("<UNITY_CLI>")
        ->envname("MG_UNITY_CLI");
    app.add_option("--friend-agent", run.friend_agent, "Agent that runs the chats friends start on this host")
        ->option_text("<FRIEND_AGENT>")
        ->envname("MG_FRIEND_AGENT")
        ->capture_default_str();
    app.add_option("--default-agent", run.default_agent,
                   "Agent of the chats the host starts on its own, e.g. for requests delegated to a project")
        ->option_text("<DEFAULT_AGENT>")
        ->envname("MG_DEFAULT_AGENT")
        ->capture_default_str();
    app.add_option("--claude-cli", run.claude_cli,
                   "Claude CLI that logs extra Claude accounts in and reports their logins "
                   "(`<cli> auth login|status|logout`)")
        ->option_text("<CLAUDE_CLI>")
        ->envname("MG_CLAUDE_CLI")
        ->capture_default_str();
    app.add_option("--emoji-cli", run.emoji_cli, "Claude CLI that picks project emojis (`<cli> -p --model haiku \u2026`)")
        ->option_text("<EMOJI_CLI>")
        ->envname("MG_EMOJI_CLI")
        ->capture_default_str();
    app.add_option("--gh-cli", run.gh_cli, "GitHub CLI that looks up pull requests of workspaces on GitHub remotes")
        ->option_text("<GH_CLI>")
        ->envname("MG_GH_CLI")
        ->capture_default_str();
    app.add_option("--glab-cli", run.glab_cli, "GitLab CLI that looks up merge requests of workspaces on other remotes")
        ->option_text("<GLAB_CLI>")
        ->envname("MG_GLAB_CLI")
        ->capture_default_str();

    PairCommand pair;
    auto* pair_cmd = app.add_subcommand("pair", "Print a pairing link and QR code for a new device");
    pair_cmd->add_option("--minutes", pair.minutes, "Minutes until the link expires")
        ->option_text("<MINUTES>")
        ->capture_default_str();
    pair_cmd->add_flag("--open", pair.open,
                       "Print the reusable link with the open pairing token (`MG_OPEN_PAIRING_TOKEN`) instead");
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return {std::nullopt, 0};
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion&) {
        std::cout << app.version() << "\n";
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& e) {
        if (asks_for_help(argc, argv)) {
            std::cout << app.help();
            std::cerr << "note: " << e.what() << "\n";
            return {std::nullopt, 0};
        }
        std::cerr << "error: " << e.what() << "\n\nUsage: mgd [OPTIONS] [COMMAND]\n\nFor more information, try '--help'.\n";
        return {std::nullopt, 2};
    }

    run.listen = *parse_socket_address(listen);
    run.relay_url = relay_url;
    run.relay_public_url = relay_public_url;
    run.pairing_address = split_commas(pairing_address);
    run.open_pairing_token = open_pairing_token;
    if (unity_cli)
        run.unity_cli = std::filesystem::path(*unity_cli);
    Cli cli{run, std::nullopt};
    if (pair_cmd->parsed())
        cli.command = pair;
    return {cli, 0};
}

void hide_secret_arguments(int argc, char** argv) {
    constexpr std::string_view option = "--open-pairing-token";
    auto blank = [](char* value) {
        for (char* c = value; *c; ++c) *c = 'x';
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--")
            break;
        if (arg == option && i + 1 < argc)
            blank(argv[++i]);
        else if (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=')
            blank(argv[i] + option.size() + 1);
    }
}

} // namespace mgd::core
