#pragma once
// Running a forge tool (`gh`, `glab`): argv only, never a shell; in a given folder, standard input
// from /dev/null, both output streams captured, with a time limit after which the tool and
// whatever it started are killed.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace mgd::pull_requests {

inline constexpr std::chrono::milliseconds cli_time_limit{30'000};

// The tool's standard output (UTF-8, invalid bytes replaced). Throws std::runtime_error with
// "cannot run {program}: {system error}" when it cannot be started, "{program} failed: {standard
// error, trimmed}" when it exits unsuccessfully or by a signal, and "{program} timed out after
// {n} ms" past the limit. A bare program name is looked up on PATH.
std::string run_cli_blocking(const std::string& program, const std::filesystem::path& directory,
                             const std::vector<std::string>& arguments,
                             std::chrono::milliseconds limit = cli_time_limit);

// The same on the blocking pool, so that no runtime thread waits for the tool.
boost::asio::awaitable<std::string> run_cli(std::string program, std::filesystem::path directory,
                                            std::vector<std::string> arguments,
                                            std::chrono::milliseconds limit = cli_time_limit);

} // namespace mgd::pull_requests
