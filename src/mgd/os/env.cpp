/*
 * Prepares the environment of the daemon and of the processes it starts. adopt_login_shell_path
 * asks the chosen shell for its PATH and stores it in the process environment, where mg_variables
 * later reads it and puts the helpers folder in front. child_environment and
 * restricted_environment are two filters over one walk of the same variables. Setting and removing
 * variables changes state shared by the whole process, so both belong before other threads read
 * it. helpers_dir and bundled_path look for installed files relative to the running executable.
 */
#include "mgd/os/env.hpp"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <system_error>
#include <unistd.h>

#include "mg_proto/utf8.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/process.hpp"
#include "mgd/text/text.hpp"

extern char** environ;

namespace mgd::os::environment {

const std::vector<std::string_view>& inherited_variables() {
    static const std::vector<std::string_view> names{
        "MG_SESSION_ID",           "MG_WORKSPACE_ID",
        "CLAUDECODE",              "CLAUDE_PID",
        "CLAUDE_EFFORT",           "CLAUDE_AGENT_SDK_VERSION",
        "CLAUDE_CODE_CHILD_SESSION", "CLAUDE_CODE_EMIT_SESSION_STATE_EVENTS",
        "CLAUDE_CODE_ENTRYPOINT",  "CLAUDE_CODE_EXECPATH",
        "CLAUDE_CODE_EXECUTABLE",  "CLAUDE_CODE_SESSION_ATTENDED",
        "CLAUDE_CODE_SESSION_ID",  "CLAUDE_CODE_MESSAGING_SOCKET",
        "CLAUDE_CODE_MESSAGING_TOKEN", "AI_AGENT"};
    return names;
}

void remove_inherited_variables() {
    // unsetenv needs a terminated string, which a view does not promise, hence the copy. Removing
    // a name that is not set does nothing.
    for (auto name : inherited_variables())
        ::unsetenv(std::string(name).c_str());
}

std::string login_shell_path(const std::string& shell, std::chrono::milliseconds limit) {
    // An interactive login shell may print other text from its start-up files, and the markers set
    // the PATH apart from it. The PATH is an argument of printf and not part of its format, so a
    // percent sign in it stays as it is.
    std::string script = "printf '" + std::string(path_start_marker) + "%s" + std::string(path_end_marker) + "' \"$PATH\"";
    // One deadline covers the whole lookup. Each poll gets only what is left of it, so a shell
    // that keeps printing cannot extend the wait.
    auto deadline = std::chrono::steady_clock::now() + limit;
    os::process::Child child = os::process::spawn_reading({shell, "-i", "-l", "-c", script});
    std::string seen;
    char buf[4096];
    try {
        for (;;) {
            // The cast rounds down, so less than a whole millisecond left counts as timed out.
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                throw LookupTimedOut();
            pollfd p{child.out, POLLIN, 0};
            int rc = ::poll(&p, 1, static_cast<int>(left.count()));
            if (rc < 0) {
                if (errno == EINTR)
                    continue;
                throw std::system_error(errno, std::generic_category(), "reading the shell's output");
            }
            if (rc == 0)
                throw LookupTimedOut();
            ssize_t n = ::read(child.out, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw std::system_error(errno, std::generic_category(), "reading the shell's output");
            }
            // The end of the output before both markers were seen; once both are there, the
            // function returns without another read.
            if (n == 0)
                throw std::runtime_error("shell exited without printing PATH");
            seen += text::utf8_lossy(std::string_view(buf, static_cast<std::size_t>(n)));
            // Searched from the start of all the text so far, since a marker may be split between
            // two reads.
            auto start = seen.find(path_start_marker);
            if (start == std::string::npos)
                continue;
            auto from = start + path_start_marker.size();
            auto end = seen.find(path_end_marker, from);
            if (end == std::string::npos)
                continue;
            // The shell is not waited for: the end marker is enough, even if it would run on.
            os::process::kill_and_reap(child);
            return seen.substr(from, end - from);
        }
    } catch (...) {
        // Covers each way out by an exception, so that no shell is left running or unreaped.
        os::process::kill_and_reap(child);
        throw;
    }
}

std::string chosen_shell() {
    const char* s = std::getenv("SHELL");
    if (s && mg_proto::is_valid_utf8(std::string_view(s)))
        return s;
    return "/bin/sh";
}

void adopt_login_shell_path() {
    auto log = logging::get("mgd::os::environment");
    std::string shell = chosen_shell();
    // LookupTimedOut is itself a std::exception, so its handler has to come first. PATH is set
    // only after a complete lookup.
    try {
        std::string path = login_shell_path(shell, std::chrono::seconds(5));
        log->debug("adopted login shell PATH path={}", path);
        ::setenv("PATH", path.c_str(), 1);
    } catch (const LookupTimedOut&) {
        log->warn("login shell PATH lookup timed out shell={}", shell);
    } catch (const std::exception& e) {
        log->warn("login shell PATH lookup failed error={} shell={}", e.what(), shell);
    }
}

bool is_secret_variable(std::string_view name) {
    if (name == "MG_OPEN_PAIRING_TOKEN" || name == "MG_DEVICE_KEY")
        return true;
    // Needs the prefix and one of the endings: MG_API_TOKEN counts, MG_DATA does not.
    if (!name.starts_with("MG_"))
        return false;
    for (std::string_view end : {"_TOKEN", "_KEY", "_SECRET"})
        if (name.ends_with(end))
            return true;
    return false;
}

namespace {

// Gives copies of the entries whose name `keep` accepts, so the result stays valid when the
// environment changes later.
template <class Keep>
std::vector<std::pair<std::string, std::string>> environment_where(Keep keep) {
    std::vector<std::pair<std::string, std::string>> out;
    // environ itself can be null, for instance after clearenv.
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        // Split at the first "=", so "A=b=c" gives the name A and the value "b=c". Entries without
        // a name are skipped.
        auto eq = entry.find('=');
        if (eq == std::string_view::npos || eq == 0)
            continue;
        std::string_view name = entry.substr(0, eq);
        if (keep(name))
            out.emplace_back(std::string(name), std::string(entry.substr(eq + 1)));
    }
    return out;
}

} // namespace

std::vector<std::pair<std::string, std::string>> child_environment() {
    return environment_where([](std::string_view name) { return !is_secret_variable(name); });
}

// Names what is let through, unlike child_environment, which names what is held back: a new
// variable stays out until it is added here.
std::vector<std::pair<std::string, std::string>> restricted_environment() {
    return environment_where([](std::string_view name) {
        for (std::string_view allowed : {"PATH", "HOME", "USER", "LANG", "TERM", "TMPDIR"})
            if (name == allowed)
                return true;
        return false;
    });
}

std::filesystem::path executable_dir() {
    std::error_code ec;
    // The kernel's link to the running program, which depends on neither the working directory nor
    // the way the daemon was called.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path())
        throw std::runtime_error("the daemon knows its own path");
    return exe.parent_path();
}

std::filesystem::path helpers_dir() {
    auto exe = executable_dir();
    auto helpers = exe / "../Helpers";
    std::error_code ec;
    // The `mg` file decides, not the folder: a Helpers folder without it is passed over. An error
    // while looking counts as absent.
    if (std::filesystem::exists(helpers / "mg", ec))
        return helpers;
    return exe;
}

std::vector<std::pair<std::string, std::string>> mg_variables(const std::filesystem::path& data_dir,
                                                              const std::optional<std::string>& workspace_id,
                                                              const std::optional<std::string>& session_id) {
    std::string path;
    if (const char* p = std::getenv("PATH"); p && mg_proto::is_valid_utf8(std::string_view(p)))
        path = p;
    std::vector<std::pair<std::string, std::string>> out;
    out.emplace_back("MG_DATA", text::utf8_lossy(data_dir.string()));
    // First in PATH, so that a plain `mg` is found here before one installed elsewhere.
    out.emplace_back("PATH", text::utf8_lossy(helpers_dir().string()) + ":" + path);
    // An id that is not given is left out rather than set to an empty value. Both names are also
    // among those that remove_inherited_variables clears, so an outer chat's ids do not show
    // through after it ran.
    if (workspace_id)
        out.emplace_back("MG_WORKSPACE_ID", *workspace_id);
    if (session_id)
        out.emplace_back("MG_SESSION_ID", *session_id);
    return out;
}

std::optional<std::filesystem::path> bundled_path(std::string_view name) {
    auto exe = executable_dir();
    // The order matters: when the name exists in more than one of these places, the earlier one
    // wins.
    const std::filesystem::path candidates[] = {exe / "../Resources" / name, exe / ".." / name,
                                                exe / "../share/mossy.gecko" / name};
    for (const auto& c : candidates) {
        std::error_code ec;
        if (std::filesystem::exists(c, ec))
            return c;
    }
    return std::nullopt;
}

} // namespace mgd::os::environment
