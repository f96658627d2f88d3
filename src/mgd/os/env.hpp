#pragma once
// The daemon's process environment: inherited agent variables removed at start, the login
// shell's PATH adopted once, and the variables given to every process started for a chat.

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mgd::os::environment {

// The 16 variables removed from the daemon's own environment at start, in order.
const std::vector<std::string_view>& inherited_variables();
void remove_inherited_variables();

inline constexpr std::string_view path_start_marker = "__MG_PATH_START__";
inline constexpr std::string_view path_end_marker = "__MG_PATH_END__";

class LookupTimedOut : public std::runtime_error {
public:
    LookupTimedOut() : std::runtime_error("login shell PATH lookup timed out") {}
};

// Runs `shell -i -l -c "printf '<start>%s<end>' \"$PATH\""` and gives the text between the
// markers. Throws "shell exited without printing PATH", the start error, or LookupTimedOut after
// `limit` (the shell is killed in every case).
std::string login_shell_path(const std::string& shell, std::chrono::milliseconds limit);

// $SHELL when set and UTF-8, else "/bin/sh".
std::string chosen_shell();

// Start-up only, before any task exists: PATH := the login shell's PATH (5 s limit); failures
// are logged and leave PATH as inherited.
void adopt_login_shell_path();

// MG_DATA, PATH (Helpers folder first), MG_WORKSPACE_ID and MG_SESSION_ID when given.
std::vector<std::pair<std::string, std::string>> mg_variables(const std::filesystem::path& data_dir,
                                                              const std::optional<std::string>& workspace_id,
                                                              const std::optional<std::string>& session_id);

// True for the daemon's secrets: its open pairing token, the app's device key, and every other
// MG_ variable named like a token, key or secret. No process the daemon starts inherits them.
bool is_secret_variable(std::string_view name);
// The daemon's environment without its secrets, in its order: what every agent, tool and shell
// the daemon starts inherits.
std::vector<std::pair<std::string, std::string>> child_environment();
// What a friend's chat inherits instead: only PATH, HOME, USER, LANG, TERM and TMPDIR.
std::vector<std::pair<std::string, std::string>> restricted_environment();

// The folder of the running executable.
std::filesystem::path executable_dir();
// exe/../Helpers when it holds `mg`, else the executable folder.
std::filesystem::path helpers_dir();
// The first existing of exe/../Resources/N, exe/../N, exe/../share/mossy.gecko/N (install tree).
std::optional<std::filesystem::path> bundled_path(std::string_view name);

} // namespace mgd::os::environment
