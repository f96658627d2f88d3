#pragma once
// Logging Claude configurations in and reading their login state through the `claude` program
// (`--claude-cli`). The daemon never touches credentials: the program's own login runs in a host
// terminal, and its "auth status" output tells the result.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mg_proto/claude_accounts/accounts.hpp"
#include "mg_proto/domain/terminal.hpp"

namespace mgd::app {
class App;
}

namespace mgd::claude_accounts {

// One POSIX shell word: single quotes around, each single quote written as '\''.
std::string shell_quoted(std::string_view text);

// A run of the claude program that has not ended by then is killed with what it started.
inline constexpr std::chrono::milliseconds cli_time_limit{30'000};
// Threads that run the program, apart from the shared pool.
inline constexpr unsigned cli_threads = 4;

// Runs the claude program (no shell) with CLAUDE_CONFIG_DIR set to `folder` when given; its
// standard output. Exit status and standard error are ignored; a failure to start throws, and so
// does a run past `limit` ("{program} timed out after {n} ms").
std::string run_cli_blocking(const std::string& program, const std::vector<std::string>& arguments,
                             const std::optional<std::filesystem::path>& folder,
                             std::chrono::milliseconds limit = cli_time_limit);
boost::asio::awaitable<std::string> run_cli(std::string program, std::vector<std::string> arguments,
                                            std::optional<std::filesystem::path> folder);

// The login that "auth status" reports for `status_json`; none when logged out.
std::optional<mg_proto::claude_accounts::ClaudeLogin> parse_status(std::string_view status_json);
boost::asio::awaitable<std::optional<mg_proto::claude_accounts::ClaudeLogin>>
status(std::string program, std::optional<std::filesystem::path> folder);

// A terminal titled "Claude login: {name}" with the program's "auth login" typed into it.
mg_proto::domain::Terminal start_login(app::App& app, std::string_view name,
                                       const std::optional<std::filesystem::path>& folder);

// The login terminal of an added account (none: the main login), with its watch started on `ex`.
mg_proto::domain::Terminal log_in(app::App& app, boost::asio::any_io_executor ex,
                                  const std::optional<std::string>& account_id);

// Checks every 2 seconds, for 15 minutes, until a login other than `before` shows up; saves it
// and announces the new list. Starts the watch on `ex` and returns.
void watch_login(app::App& app, boost::asio::any_io_executor ex, std::optional<std::string> account_id,
                 std::optional<mg_proto::claude_accounts::ClaudeLogin> before);

void save_login(app::App& app, const std::optional<std::string>& account_id,
                const std::optional<mg_proto::claude_accounts::ClaudeLogin>& login);

// Re-reads every login in the background; announces the list when anything changed. At most one
// refresh runs at a time; a call during one makes it go round once more.
void refresh_soon(app::App& app, boost::asio::any_io_executor ex);

} // namespace mgd::claude_accounts
