/*
 * Runs a schedule's check command in a shell and judges the result. run builds the environment and
 * hands the blocking part to the offload pool, where wait_child collects both outputs until the
 * child ends or the deadline passes. outcome turns the report into skipped, ran or failed, while
 * failure_text and prompt_section put results into words. test runs the same check on a throwaway
 * copy of the schedule's state. The child must lead its own process group, since a timeout kills
 * the whole group.
 */
#include "mgd/schedule_checks/checks.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/utf8.hpp"
#include "mgd/app/app.hpp"
#include "mgd/os/env.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/os/process.hpp"
#include "mgd/os/unique_fd.hpp"
#include "mgd/text/text.hpp"

namespace mgd::schedule_checks {

namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using store::Table;

namespace {

// A fixed ASCII set: unlike std::isspace it ignores the locale and accepts negative char values,
// as the bytes of UTF-8 text can be.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim_end(std::string_view s) {
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}
std::string_view trim(std::string_view s) {
    s = trim_end(s);
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    return s;
}

// An unset, empty or non-UTF-8 SHELL falls back to /bin/sh.
std::string shell() {
    const char* s = std::getenv("SHELL");
    if (s && *s && mg_proto::is_valid_utf8(std::string_view(s)))
        return s;
    return "/bin/sh";
}

// An extra variable replaces an inherited one of the same name in place: A=1 with an extra A=2
// yields a single A=2. A duplicate would leave it to the child which value counts.
std::vector<std::string> environment(const std::vector<std::pair<std::string, std::string>>& extra) {
    auto vars = os::environment::child_environment();
    for (const auto& [name, value] : extra) {
        auto it = std::find_if(vars.begin(), vars.end(), [&](const auto& v) { return v.first == name; });
        if (it != vars.end())
            it->second = value;
        else
            vars.emplace_back(name, value);
    }
    std::vector<std::string> out;
    out.reserve(vars.size());
    for (const auto& [name, value] : vars)
        out.push_back(name + "=" + value);
    return out;
}

// How a child ended. exit_code is empty after a signal or a timeout, and timed_out tells the two
// apart; after a timeout both texts are empty.
struct Ended {
    std::optional<std::int32_t> exit_code;
    bool timed_out = false;
    std::string out, err;
};

// The second kill reaches the group, the first the child itself even if no such group exists. Call
// it only while the child is unreaped, when its pid cannot have been reused.
void kill_group(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::kill(-pid, SIGKILL);
}

// Runs the started child to its end or the deadline: both pipes read to their end and the child
// reaped. A background process that holds a pipe open keeps the check running until the limit.
Ended wait_child(pid_t pid, os::UniqueFd out, os::UniqueFd err, std::chrono::steady_clock::time_point deadline) {
    Ended ended;
    // Covers the ways out by exception: an unreaped child is killed and waited for, so no process
    // or zombie stays behind. Whoever reaps the child first must set the flag.
    struct Reaper {
        pid_t pid;
        bool reaped = false;
        ~Reaper() {
            if (!reaped) {
                kill_group(pid);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};
    // A pidfd becomes readable when its process exits, so one poll can watch the exit together
    // with both pipes.
    os::UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (pidfd.get() < 0)
        throw std::system_error(errno, std::generic_category());
    std::optional<int> status;
    char buffer[65536];
    // Three things must be over, in any order: a shell may exit while its children still write, or
    // close its outputs and run on.
    while (out.get() >= 0 || err.get() >= 0 || !status) {
        // The cast drops fractions, so less than one millisecond left already counts as the
        // deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // Once the shell is reaped its pid may belong to someone else; only its group,
            // which its children still hold, is killed then.
            if (status) {
                ::kill(-pid, SIGKILL);
            } else {
                kill_group(pid);
                ::waitpid(pid, nullptr, 0);
            }
            reaper.reaped = true;
            return Ended{std::nullopt, true, {}, {}};
        }
        // Only what is still open is polled, and the indexes remember where each went, with -1 for
        // absent. A reaped child's pidfd is left out because it stays readable and would make poll
        // return at once forever.
        pollfd fds[3];
        int n = 0;
        int out_at = -1, err_at = -1, pid_at = -1;
        if (out.get() >= 0) {
            out_at = n;
            fds[n++] = {out.get(), POLLIN, 0};
        }
        if (err.get() >= 0) {
            err_at = n;
            fds[n++] = {err.get(), POLLIN, 0};
        }
        if (!status) {
            pid_at = n;
            fds[n++] = {pidfd.get(), POLLIN, 0};
        }
        // Waits at most a second per round, or less near the deadline: 30 s left gives 1000 ms,
        // 250 ms left gives 250. The loop then works out the remaining time again.
        int r = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        // Reads at most one buffer per round, and only when poll reported something, so the read
        // does not block. A hang-up is read as well, because data may still be in the pipe; the
        // end is closed when read returns 0 or fails. An interrupted read leaves it open for the
        // next round.
        auto drain = [&](int at, os::UniqueFd& fd, std::string& into) {
            if (at < 0 || !(fds[at].revents & (POLLIN | POLLHUP | POLLERR)))
                return;
            auto got = ::read(fd.get(), buffer, sizeof buffer);
            if (got > 0)
                into.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EINTR)
                fd.close();
        };
        drain(out_at, out, ended.out);
        drain(err_at, err, ended.err);
        if (pid_at >= 0 && (fds[pid_at].revents & POLLIN)) {
            int st = 0;
            if (::waitpid(pid, &st, 0) < 0)
                throw std::system_error(errno, std::generic_category());
            status = st;
            reaper.reaped = true;
        }
    }
    // A child killed by a signal has no exit code, so the field stays empty.
    if (WIFEXITED(*status))
        ended.exit_code = WEXITSTATUS(*status);
    return ended;
}

} // namespace

// A character that would straddle the limit is dropped whole. "aé" is the bytes 61 C3 A9; with a
// limit of 2 the byte at 2 is a continuation, so the cut moves back to 1 and leaves "a".
std::string cut_utf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return std::string(text);
    auto end = limit;
    // Back off continuation bytes so that the cut falls before a character's first byte.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

// A workspace target runs in its worktree and carries the workspace id; any other target runs in
// the project's repository without one. An id that is not stored throws.
Location location(app::App& app, const sch::ScheduleSettings& settings) {
    if (const auto* w = std::get_if<sch::WorkspaceTarget>(&settings.target)) {
        auto workspace = app.store.require<dom::Workspace>(Table::Workspaces, w->workspaceId);
        return {workspace.worktreePath, workspace.id};
    }
    auto project = app.store.require<dom::Project>(Table::Projects, settings.projectId);
    return {project.repoPath, std::nullopt};
}

boost::asio::awaitable<sch::ScheduleCheckReport> run(app::App& app, std::optional<std::string> schedule_id,
                                                     sch::ScheduleSettings settings, fs::path state) {
    if (!settings.check)
        throw std::runtime_error(fmt::format("{} has no check", settings.name));
    auto where = location(app, settings);
    auto vars = os::environment::mg_variables(app.paths.root, where.workspace_id, std::nullopt);
    vars.emplace_back("MG_SCHEDULE_NAME", settings.name);
    vars.emplace_back("MG_SCHEDULE_STATE", state.string());
    // Left out for settings that are not stored as a schedule.
    if (schedule_id)
        vars.emplace_back("MG_SCHEDULE_ID", *schedule_id);
    os::process::Launch launch;
    launch.program = shell();
    launch.argv = {launch.program, "-c", settings.check->command};
    launch.environment = environment(vars);
    launch.cwd = where.folder;
    // Needed by the timeout: killing the negative pid reaches the shell's children only if the
    // shell leads its own group.
    launch.own_group = true;
    auto timeout = std::chrono::seconds(settings.check->timeoutSecs);
    // Blocks for as long as the check runs, which is why it goes to the offload pool.
    auto body = [launch = std::move(launch), timeout]() {
        // Close-on-exec keeps these ends out of other processes started meanwhile; a stray write
        // end would hold the pipe open after the check has ended.
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category());
        os::UniqueFd out_r(out[0]), out_w(out[1]);
        if (::pipe2(err, O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category());
        os::UniqueFd err_r(err[0]), err_w(err[1]);
        // The captured launch is const inside this lambda, so the pipe ends are set on a copy.
        auto l = launch;
        l.out = out_w.get();
        l.err = err_w.get();
        // Taken before the start, so launching counts against the time limit.
        auto started = std::chrono::steady_clock::now();
        pid_t pid = -1;
        try {
            pid = os::process::start(l);
        } catch (const std::system_error& e) {
            // The system's own words, without the program name in front.
            throw std::runtime_error(e.code().message());
        }
        // The parent's own write ends must be closed, or the reads would never see the end of the
        // output and each check would last until its deadline.
        out_w.close();
        err_w.close();
        return wait_child(pid, std::move(out_r), std::move(err_r), started + timeout);
    };
    auto ended = co_await os::offload::run(std::move(body));
    sch::ScheduleCheckReport report;
    report.exitCode = ended.exit_code;
    report.timedOut = ended.timed_out;
    report.stdout_ = text::utf8_lossy(ended.out);
    report.stderr_ = text::utf8_lossy(ended.err);
    co_return report;
}

// Exit code 0 with blank output means skipped, with any other output ran. A timeout, a signal or
// another code means failed, with the end of stderr as its detail.
sch::ScheduleCheckOutcome outcome(const sch::ScheduleCheckReport& report) {
    if (report.exitCode == 0 && !report.timedOut) {
        if (trim(report.stdout_).empty())
            return sch::CheckSkipped{};
        return sch::CheckRan{};
    }
    std::vector<std::string_view> lines;
    // Trailing blank lines go first, so they do not take up places among the last lines kept.
    std::string_view rest = trim_end(report.stderr_);
    while (!rest.empty()) {
        auto nl = rest.find('\n');
        auto line = rest.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos)
            break;
        rest.remove_prefix(nl + 1);
    }
    std::string tail;
    // With 8 lines and a limit of 5, from is 3 and the last five are kept; with fewer lines than
    // the limit it is 0.
    auto from = lines.size() > stderr_lines ? lines.size() - stderr_lines : 0;
    for (auto i = from; i < lines.size(); ++i) {
        if (i > from)
            tail += '\n';
        tail += lines[i];
    }
    return sch::CheckFailed{report.exitCode, report.timedOut, cut_utf8(tail, output_limit)};
}

// A timeout wins over an exit code, and neither means a signal. Code 2 with stderr "no such
// file\n" gives "the check exited with 2: no such file"; blank stderr leaves the headline alone.
std::string failure_text(std::optional<std::int32_t> exit_code, bool timed_out, std::string_view stderr_text) {
    std::string headline = timed_out   ? "the check timed out"
                           : exit_code ? fmt::format("the check exited with {}", *exit_code)
                                       : "the check was killed by a signal";
    auto detail = trim(stderr_text);
    if (detail.empty())
        return headline;
    return headline + ": " + std::string(detail);
}

std::string prompt_section(std::string_view output) {
    auto trimmed = trim_end(output);
    auto kept = cut_utf8(trimmed, output_limit);
    // Compared with the trimmed text, so losing trailing whitespace alone does not count as a cut.
    bool cut = kept.size() < trimmed.size();
    std::size_t longest = 0, run = 0;
    for (char c : kept) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // The fence must be longer than any run of backticks inside, or the output could close it
    // early. No backticks give a fence of 3, a run of 3 gives 4, and a run of 5 gives 6.
    std::string fence(std::max<std::size_t>(3, longest + 1), '`');
    auto section = fmt::format("Check output:\n{}\n{}\n{}", fence, kept, fence);
    if (cut)
        section += fmt::format("\n(cut to its first {} KB)", output_limit / 1024);
    return section;
}

// Copies recursively into a folder that must already exist. A missing source copies nothing, while
// a failure during the copy throws.
void copy_dir(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    auto status = fs::status(from, ec);
    if (ec || !fs::exists(status))
        return;
    for (const auto& entry : fs::directory_iterator(from)) {
        auto target = to / entry.path().filename();
        if (entry.is_directory()) {
            fs::create_directories(target);
            copy_dir(entry.path(), target);
        } else {
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        }
    }
}

boost::asio::awaitable<sch::ScheduleCheckReport> test(app::App& app, std::optional<std::string> schedule_id,
                                                      sch::ScheduleSettings settings) {
    std::optional<std::string> stored_id;
    // Looked up before the temporary folder is made, so an unknown id fails without leaving
    // anything on disk.
    if (schedule_id)
        stored_id = app.store.require<sch::Schedule>(Table::Schedules, *schedule_id).id;
    auto base = fs::temp_directory_path() / ("mg-check-" + store::new_id());
    fs::create_directory(base);
    // Removes the folder when the coroutine ends, also after an exception. The error code overload
    // keeps a failed removal from throwing out of the destructor.
    struct Remove {
        fs::path path;
        ~Remove() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } remove{base};
    if (stored_id)
        copy_dir(app.paths.schedule_state(*stored_id), base);
    // The command gets the copy as its state folder, so what a trial writes there never reaches
    // the schedule's stored state.
    auto report = co_await run(app, stored_id, std::move(settings), base);
    // Cut here and not in run, whose other callers get the full texts.
    report.stdout_ = cut_utf8(report.stdout_, output_limit);
    report.stderr_ = cut_utf8(report.stderr_, output_limit);
    co_return report;
}

} // namespace mgd::schedule_checks
