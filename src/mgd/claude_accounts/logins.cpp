/*
 * Runs the Claude CLI to log in and to learn who is logged in, and records the answers. Logging in
 * happens in a terminal the user sees, so its outcome is not returned: watch() polls "auth status"
 * until the login differs from the one before. refresh() asks once for the main login and then for
 * the accounts in turn. The folder passed along selects the login through CLAUDE_CONFIG_DIR.
 * Results go through save_login(), to memory for the main login and to the store for accounts.
 */
#include "mgd/claude_accounts/logins.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mg_proto/json.hpp"
#include "mgd/app/app.hpp"
#include "mgd/claude_accounts/accounts.hpp"
#include "mgd/claude_accounts/folders.hpp"
#include "mgd/claude_accounts/state.hpp"
#include "mgd/core/paths.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/os/process.hpp"
#include "mgd/os/unique_fd.hpp"
#include "mgd/text/text.hpp"

namespace mgd::claude_accounts {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace json = mg_proto::json;
using ca::ClaudeLogin;
using store::Table;

namespace {

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::claude_accounts"); }

// Together these bound a watch to at most about 450 checks; fewer in practice, since the time a
// check takes counts as well.
constexpr auto watch_interval = std::chrono::seconds(2);
constexpr auto watch_length = std::chrono::seconds(900);

} // namespace

// Inside single quotes a shell takes everything literally except the quote itself, so that one is
// closed, escaped and reopened: it's becomes 'it'\''s'.
std::string shell_quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += "'";
    return out;
}

std::string run_cli_blocking(const std::string& program, const std::vector<std::string>& arguments,
                             const std::optional<fs::path>& folder) {
    int pipe_fds[2];
    // Close-on-exec keeps the pipe's ends out of other programs the daemon starts meanwhile; a
    // stray copy of the write end would hold back the end of output.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe");
    os::UniqueFd read_end(pipe_fds[0]);
    os::UniqueFd write_end(pipe_fds[1]);

    os::process::Launch launch;
    launch.program = program;
    launch.argv.push_back(program);
    launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
    auto environment = os::process::child_environment_texts();
    if (folder) {
        // An inherited value is removed first, because with two entries of the same name it is
        // unclear which one the program reads. Without a folder the environment is passed on as it
        // is.
        std::erase_if(environment, [](const std::string& v) { return v.starts_with("CLAUDE_CONFIG_DIR="); });
        environment.push_back("CLAUDE_CONFIG_DIR=" + folder->string());
    }
    launch.environment = std::move(environment);
    launch.out = write_end.get();
    pid_t pid = os::process::start(launch);
    // The parent's copy must be closed before reading, or read() would never return 0 and the loop
    // would hang after the program has ended.
    write_end.close();

    std::string output;
    char buffer[4096];
    // Reads to the end before waiting: a program that fills the pipe blocks until someone reads,
    // so waiting first could leave both sides stuck.
    for (;;) {
        ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    int status = 0;
    // Collects the child so it does not stay a zombie. The exit status is not passed on; callers
    // have just the output to go by.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return text::utf8_lossy(output);
}

asio::awaitable<std::string> run_cli(std::string program, std::vector<std::string> arguments,
                                     std::optional<fs::path> folder) {
    // The arguments are moved into the job, so it owns what it uses wherever it runs. The blocking
    // read and wait happen there and not in the calling coroutine.
    auto job = [program = std::move(program), arguments = std::move(arguments), folder = std::move(folder)] {
        return run_cli_blocking(program, arguments, folder);
    };
    co_return co_await os::offload::run(std::move(job));
}

// A login needs both "loggedIn": true and an email string; {"loggedIn":true} alone gives none. The
// organisation is optional and does not decide the result.
std::optional<ClaudeLogin> parse_status(std::string_view status_json) {
    auto doc = json::parse(status_json);
    const json::Value* logged_in = doc.find("loggedIn");
    const json::Value* email = doc.find("email");
    if (!logged_in || !logged_in->is_bool() || !logged_in->as_bool() || !email || !email->is_string())
        return std::nullopt;
    ClaudeLogin login{email->as_string(), std::nullopt};
    if (const json::Value* org = doc.find("orgName"); org && org->is_string())
        login.orgName = org->as_string();
    return login;
}

asio::awaitable<std::optional<ClaudeLogin>> status(std::string program, std::optional<fs::path> folder) {
    std::vector<std::string> arguments{"auth", "status"};
    std::string output = co_await run_cli(std::move(program), std::move(arguments), std::move(folder));
    co_return parse_status(output);
}

mg_proto::domain::Terminal start_login(app::App& app, std::string_view name, const std::optional<fs::path>& folder) {
    terminals::CreateParams params;
    params.cwd = core::paths::home();
    params.title = "Claude login: " + std::string(name);
    params.cols = 100;
    params.rows = 30;
    auto terminal = app.terminals.create(app, std::move(params));

    // With a folder the line reads CLAUDE_CONFIG_DIR='<folder>' '<cli>' auth login. An assignment
    // in front of a command holds for that command alone, so the terminal's shell keeps its own
    // environment.
    std::string line;
    if (folder)
        line = "CLAUDE_CONFIG_DIR=" + shell_quoted(text::utf8_lossy(folder->string())) + " ";
    line += shell_quoted(app.args.claude_cli) + " auth login";
    app.terminals.input(app, terminal.id, line, true);
    return terminal;
}

// An empty login is stored too and clears the earlier one, which is how refresh() records a
// logout.
void save_login(app::App& app, const std::optional<std::string>& account_id, const std::optional<ClaudeLogin>& login) {
    if (!account_id) {
        std::lock_guard lock(state(app).main_mutex);
        state(app).main = login;
        return;
    }
    app.store.update<ca::ClaudeAccount>(Table::ClaudeAccounts, *account_id,
                                        [&](ca::ClaudeAccount& a) { a.login = login; });
}

namespace {

// The shared pointer keeps the App alive for as long as the watch runs, and the other arguments
// are by value because the caller has long returned.
asio::awaitable<void> watch(std::shared_ptr<app::App> app, std::optional<std::string> account_id,
                            std::optional<ClaudeLogin> before) {
    std::optional<fs::path> dir;
    if (account_id)
        dir = folder(*app, *account_id);
    else
        dir = own_config_dir();
    auto deadline = std::chrono::steady_clock::now() + watch_length;
    auto ex = co_await asio::this_coro::executor;
    asio::steady_timer timer(ex);
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits before the first check too, as the user can hardly have finished by then.
        timer.expires_after(watch_interval);
        co_await timer.async_wait(asio::use_awaitable);
        std::optional<ClaudeLogin> now;
        try {
            now = co_await status(app->args.claude_cli, dir);
        } catch (const std::exception& e) {
            // One failed check ends the watch instead of being repeated until the deadline.
            log()->warn("checking a Claude login failed error={}", e.what());
            co_return;
        }
        // Being logged out, or still on the earlier login, means the user is not done yet. Logging
        // in again with an identical result is not noticed, and the watch then runs to its
        // deadline.
        if (!now || now == before)
            continue;
        try {
            save_login(*app, account_id, now);
            announce(*app);
        } catch (const std::exception& e) {
            log()->warn("saving a Claude login failed error={}", e.what());
        }
        co_return;
    }
}

asio::awaitable<void> refresh(std::shared_ptr<app::App> app) {
    // Taken before the checks and compared with the list after them, so clients get one event at
    // the end, and none if nothing changed.
    auto before = list(*app);
    auto main_dir = own_config_dir();
    auto main = co_await status(app->args.claude_cli, std::move(main_dir));
    save_login(*app, std::nullopt, main);
    for (const auto& account : app->store.all<ca::ClaudeAccount>(Table::ClaudeAccounts)) {
        auto dir = folder(*app, account.id);
        auto now = co_await status(app->args.claude_cli, std::move(dir));
        // Spares a store write for accounts whose login is as recorded; the main login above is
        // just set in memory.
        if (now != account.login)
            save_login(*app, account.id, now);
    }
    auto after = list(*app);
    if (!(after == before))
        app->emit(core::events::make("claudeAccountsChanged", after));
}

} // namespace

// Needs an App owned by a shared_ptr. The coroutine is detached, so nobody waits for it; it logs
// its own errors.
void watch_login(app::App& app, asio::any_io_executor ex, std::optional<std::string> account_id,
                 std::optional<ClaudeLogin> before) {
    asio::co_spawn(std::move(ex), watch(app.shared_from_this(), std::move(account_id), std::move(before)),
                   asio::detached);
}

mg_proto::domain::Terminal log_in(app::App& app, asio::any_io_executor ex, const std::optional<std::string>& account_id) {
    if (account_id) {
        auto account = app.store.require<ca::ClaudeAccount>(Table::ClaudeAccounts, *account_id);
        auto dir = prepare(app, account.id);
        auto terminal = start_login(app, account.name, dir);
        // The login recorded before the terminal opened is the one to compare with, so switching
        // to another login on the same account is noticed.
        watch_login(app, std::move(ex), account.id, account.login);
        return terminal;
    }
    auto terminal = start_login(app, "Main login", own_config_dir());
    // Guards reading the main login, which is copied into the watch's arguments.
    std::lock_guard lock(state(app).main_mutex);
    watch_login(app, std::move(ex), std::nullopt, state(app).main);
    return terminal;
}

void refresh_soon(app::App& app, asio::any_io_executor ex) {
    auto task = refresh(app.shared_from_this());
    // refresh() catches nothing itself, so what it throws arrives here and ends as a warning.
    // Logins saved before the error stay saved, but the closing event is not sent.
    asio::co_spawn(std::move(ex), std::move(task), [](std::exception_ptr e) {
        if (!e)
            return;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& err) {
            log()->warn("checking the Claude logins failed error={}", err.what());
        }
    });
}

} // namespace mgd::claude_accounts
