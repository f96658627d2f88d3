#pragma once
// The daemon's command line: the run options (each with its MG_ environment fallback) and the
// optional subcommand `pair`.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

namespace CLI {
class App;
}

namespace mgd::core {

inline constexpr const char* version = "0.1.19";
// No relay until one is named.
inline constexpr const char* default_relay_url = "off";

struct RunArgs {
    boost::asio::ip::tcp::endpoint listen{boost::asio::ip::make_address("0.0.0.0"), 6770};
    std::string relay_url = default_relay_url;
    std::optional<std::string> relay_public_url;
    std::vector<std::string> pairing_address;
    std::optional<std::string> open_pairing_token;
    std::optional<std::filesystem::path> unity_cli;
    std::string friend_agent = "claude";
    std::string default_agent = "claude";
    std::string claude_cli = "claude";
    std::string emoji_cli = "claude";
    std::string gh_cli = "gh";
    std::string glab_cli = "glab";

    // True unless the relay URL is exactly "off".
    bool relay_enabled() const { return relay_url != "off"; }
};

struct PairCommand {
    std::uint64_t minutes = 15;
    bool open = false;
};

struct Cli {
    RunArgs run;
    std::optional<PairCommand> command;
};

// "host:port" with a numeric IPv4 address or a bracketed IPv6 address; nothing otherwise.
std::optional<boost::asio::ip::tcp::endpoint> parse_socket_address(const std::string& text);

// The outcome of parsing: the command line, or the exit status after the parser printed help,
// the version or a usage error (0 for help and version, 2 for errors).
struct ParseOutcome {
    std::optional<Cli> cli;
    int exit_code = 0;
};

// Parses argv with the environment fallbacks; prints help, version and usage errors itself.
ParseOutcome parse_command_line(int argc, const char* const* argv);

} // namespace mgd::core
