// mgd: the host daemon's process entry and start-up sequence.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/agents/archiving.hpp"
#include "mgd/agents/process.hpp"
#include "mgd/agents/process_groups.hpp"
#include "mgd/agents/resume/record.hpp"
#include "mgd/agents/resume/recover.hpp"
#include "mgd/agents/resume/resume.hpp"
#include "mgd/agents/sleep/recover.hpp"
#include "mgd/agents/sleep/run.hpp"
#include "mgd/app/app.hpp"
#include "mgd/app/pairing.hpp"
#include "mgd/app/status.hpp"
#include "mgd/attachments/cleanup.hpp"
#include "mgd/branches/branches.hpp"
#include "mgd/claude_accounts/logins.hpp"
#include "mgd/core/options.hpp"
#include "mgd/core/secret_arguments.hpp"
#include "mgd/friends/account.hpp"
#include "mgd/live_activity/task.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/env.hpp"
#include "mgd/os/exit_watch.hpp"
#include "mgd/os/lock.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/os/process.hpp"
#include "mgd/project_emojis/picker.hpp"
#include "mgd/projects/projects.hpp"
#include "mgd/pull_requests/lookup.hpp"
#include "mgd/relay_client/run.hpp"
#include "mgd/rpc/dispatch.hpp"
#include "mgd/rpc/panels.hpp"
#include "mgd/schedule_checks/checks.hpp"
#include "mgd/schedules/runner.hpp"
#include "mgd/server/request_pool.hpp"
#include "mgd/server/server.hpp"
#include "mgd/unity/actions.hpp"
#include "mgd/unity/monitor.hpp"
#include "mgd/unity/polling.hpp"
#include "mgd/updates/updates.hpp"
#include "mgd/web_panels/task.hpp"
#include "mgd/worktrees/pending.hpp"
#include "mgd/worktrees/removals.hpp"

namespace asio = boost::asio;

namespace mgd {

namespace {

void raise_open_files_limit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0)
        throw std::runtime_error("getrlimit failed");
    lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 10240);
    if (::setrlimit(RLIMIT_NOFILE, &lim) != 0)
        throw std::runtime_error("setrlimit failed");
}

// Settles what the previous run left behind, before anything is served; the chats to resume.
std::vector<agents::resume::Resumable> recover(app::App& app) {
    agents::sleep::recover(app);
    auto resumable = agents::resume::recover(app);
    app::status::refresh_all(app);
    worktrees::pending::clear_left_over(app);
    worktrees::resume_removals(app);
    unity::detect_projects(app);
    return resumable;
}

// The long-running tasks of the subsystems, each with its own reference to the App.
// Each on a strand of its own, as every coroutine that awaits two things at once with `||` must
// be: the branch that loses is cancelled from the winner's thread.
void start_background_tasks(const std::shared_ptr<app::App>& app, asio::any_io_executor ex,
                            std::vector<agents::resume::Resumable> resumable,
                            std::shared_ptr<server::PendingHellos> hellos) {
    rpc::panels::install_chat_hooks(*app);
    friends::install(app, ex);
    asio::co_spawn(asio::make_strand(ex), relay_client::run(app, rpc::hooks(), ex, std::move(hellos)),
                   asio::detached); // keep first
    asio::co_spawn(asio::make_strand(ex), agents::archive::run(app), asio::detached);
    asio::co_spawn(asio::make_strand(ex), projects::run_upgrades(app), asio::detached);
    asio::co_spawn(asio::make_strand(ex), branches::run(app), asio::detached);
    asio::co_spawn(asio::make_strand(ex), pull_requests::run(app), asio::detached);
    asio::co_spawn(asio::make_strand(ex), attachments::run_cleanup(app), asio::detached);
    asio::co_spawn(asio::make_strand(ex), agents::sleep::run(app), asio::detached);
    asio::co_spawn(asio::make_strand(ex), schedules::run(app), asio::detached);
    asio::co_spawn(asio::make_strand(ex), live_activity::run(app), asio::detached);
    asio::co_spawn(asio::make_strand(ex), web_panels::run(app), asio::detached);
    asio::co_spawn(asio::make_strand(ex), unity::run(app), asio::detached);
    auto emoji_queue = project_emojis::install(*app, ex);
    asio::co_spawn(asio::make_strand(ex), project_emojis::run(app, std::move(emoji_queue)), asio::detached);
    asio::co_spawn(asio::make_strand(ex), agents::resume::resume_all(app, std::move(resumable)), asio::detached);
    claude_accounts::refresh_soon(*app, asio::make_strand(ex));
    asio::co_spawn(asio::make_strand(ex), updates::run(app), asio::detached); // keep last
}

// How long a stop waits for the requests still running.
constexpr std::chrono::seconds stop_bound{5};
// A second signal came during the stop: what is left is ended without a grace.
std::atomic<bool> hurried{false};

// The status the process ends with: set by a stop asked from inside (a client's request, an
// installed update).
std::atomic<int> exit_status{0};

// A signal, or a stop asked from inside, which cancels `asked`: what it was, for the log.
asio::awaitable<std::string> termination(asio::signal_set& signals, asio::steady_timer& asked) {
    using namespace asio::experimental::awaitable_operators;
    auto ended = co_await (signals.async_wait(asio::use_awaitable) || asked.async_wait(asio::as_tuple(asio::use_awaitable)));
    if (ended.index() == 1)
        co_return "request exit=" + std::to_string(exit_status.load());
    co_return std::get<0>(ended) == SIGTERM ? "SIGTERM" : "SIGINT";
}

asio::awaitable<void> run(core::RunArgs args, asio::any_io_executor pool) {
    using namespace asio::experimental::awaitable_operators;
    auto log = logging::get("mgd");
    // Taken over before anything announces the daemon, so a signal that arrives right after the
    // pairing file appears is still a clean shutdown; it waits until the wait below.
    asio::signal_set signals(co_await asio::this_coro::executor, SIGTERM, SIGINT);
    if (args.open_pairing_token && args.open_pairing_token->empty())
        throw std::runtime_error("MG_OPEN_PAIRING_TOKEN is empty; leave it unset or give it a value");

    auto paths = core::paths::Paths::resolve();
    // A second daemon on the same folder would mark the first one's live chats as interrupted.
    auto held = os::lock::DataFolderLock::try_acquire(paths.lock_file());
    if (!held)
        throw std::runtime_error("another mgd is already running on the data folder " + paths.root.string());
    auto app = app::App::open_at(paths, args);
    unity::install_monitor(args.unity_cli);
    app->sessions.set_executor(pool);
    // The App outlives every task; the hooks hold no reference that would keep it alive.
    app->sessions.sleep_hooks.wake = [a = app.get()] { a->sleeper.wake(); };
    app->sessions.sleep_hooks.stopped = [a = app.get()](std::string_view chat_id) { a->sleeper.stopped(chat_id); };
    app->hooks.record_interrupted = agents::resume::record;
    // Every stop takes the signal's road below: a stop that ended the agents while their chats'
    // tasks still ran would have each chat journal its agent's death instead of being resumed.
    auto asked = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                      asio::steady_timer::time_point::max());
    // Touched on this coroutine's strand only.
    auto stopping = std::make_shared<bool>(false);
    app->hooks.stop = [asked, stopping](int code) {
        asio::post(asked->get_executor(), [asked, stopping, code] {
            // The first stop holds: one asked later changes neither its course nor its status.
            if (std::exchange(*stopping, true))
                return;
            exit_status.store(code);
            asked->cancel();
        });
    };

    auto resumable = recover(*app);

    auto server = server::Server::bind(pool, args.listen);
    app::pairing::set_bound_port(server->local_endpoint().port());
    app::pairing::write_local_pairing(*app);
    app::pairing::announce_invite(*app, 15);

    start_background_tasks(app, pool, std::move(resumable), server->hellos());

    auto outcome = co_await (server::serve(app, server, rpc::hooks()) || termination(signals, *asked));
    if (outcome.index() == 0)
        co_return;
    *stopping = true;
    server->stop();
    // No request starts from here on, relayed ones included; ending the terminals, checks and
    // tools that those running wait on ends those waits.
    auto& requests = server::request_pool(*app);
    requests.refuse();
    const auto& why = std::get<1>(outcome);
    if (why.starts_with("SIG"))
        log->info("shutting down signal={}", why);
    else
        log->info("shutting down on {}", why);
    // A second signal ends the daemon at once.
    auto again = std::make_shared<std::atomic<bool>>(false);
    signals.async_wait([again](const boost::system::error_code& ec, int) {
        if (!ec)
            again->store(true);
    });
    app->terminals.close_all();
    schedule_checks::stop_all();
    os::offload::post([] { os::process::tool_sessions().stop_all(agents::Process::default_grace); });
    // stop() drops every connection; let their tasks unwind before the process ends, for a
    // while: one still running past it keeps what it holds, as the process ends without
    // tearing down the runtimes.
    asio::steady_timer tick(co_await asio::this_coro::executor);
    const auto until = std::chrono::steady_clock::now() + stop_bound;
    while ((server->active() > 0 || requests.running() > 0) && !again->load()) {
        if (std::chrono::steady_clock::now() >= until) {
            log->warn("requests still running at shutdown requests={}", requests.running());
            break;
        }
        tick.expires_after(std::chrono::milliseconds(5));
        co_await tick.async_wait(asio::use_awaitable);
    }
    if (again->load()) {
        log->info("ending at once on a second signal");
        hurried.store(true);
    }
    // What the agents streamed is stored before the process ends.
    app->journal_writer.flush();
    // The hook logs what it recorded.
    try {
        if (app->hooks.record_interrupted)
            app->hooks.record_interrupted(*app);
    } catch (const std::exception& e) {
        log->error("recording interrupted chats failed error={}", e.what());
    }
}

int pair(const core::RunArgs& args, const core::PairCommand& cmd) {
    auto app = app::App::open(args);
    if (cmd.open)
        app::pairing::print_open_invite(*app);
    else
        app::pairing::print_invite(*app, cmd.minutes);
    return 0;
}

[[noreturn]] void finish(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

int main_impl(int argc, char** argv) {
    // Freed JSON documents would otherwise go back to the kernel on every request. The bound
    // holds for each thread's arena, whose free top only a free in it gives back, and some
    // twenty threads run requests. A block of 4 MiB and more (a paste, its frame and its socket
    // buffer, a large reply) is mapped on its own and goes back as it is freed: in an arena it
    // would stay behind any small block allocated after it, for every one of those threads.
    // The request pool gives back the free memory left inside the arenas once requests end.
    ::mallopt(M_TRIM_THRESHOLD, 32 << 20);
    ::mallopt(M_MMAP_THRESHOLD, 4 << 20);

    raise_open_files_limit();
    logging::install();
    auto parsed = core::parse_command_line(argc, argv);
    core::hide_secret_arguments(argc, argv);
    if (!parsed.cli)
        return parsed.exit_code;
    const core::Cli& cli = *parsed.cli;

    if (cli.command)
        return pair(cli.run, *cli.command);

    // The environment changes only here, before any thread of the runtime exists.
    os::environment::remove_inherited_variables();
    os::environment::adopt_login_shell_path();
    // Forked while this is the only thread; ends the agents and shells should the daemon die.
    os::exit_watch::start(agents::Process::default_grace);

    unsigned threads = std::max(4u, std::thread::hardware_concurrency());
    asio::io_context io(static_cast<int>(threads));
    auto work = asio::make_work_guard(io);
    std::exception_ptr failure;
    asio::co_spawn(asio::make_strand(io), run(cli.run, io.get_executor()), [&](std::exception_ptr e) {
        failure = e;
        io.stop();
    });
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads; ++i)
        workers.emplace_back([&io] { io.run(); });
    io.run();
    for (auto& t : workers)
        t.join();
    // Nothing a chat or a request started outlives the daemon.
    auto grace = hurried.load() ? std::chrono::milliseconds::zero() : agents::Process::default_grace;
    os::process::tool_sessions().stop_all(grace);
    agents::process_groups::stop_all(grace);
    // And what they started that went out of their reach (a server behind setsid).
    os::process::stop_carriers(grace);
    // End here, before the runtime is torn down: connection tasks still pending in it must not
    // be destroyed after the objects they wait on.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            std::cerr << "Error: " << e.what() << std::endl;
        }
        finish(1);
    }
    finish(exit_status.load());
}

} // namespace

} // namespace mgd

int main(int argc, char** argv) {
    int code = 1;
    try {
        code = mgd::main_impl(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "Error: " << e.what() << std::endl;
        code = 1;
    }
    mgd::finish(code);
}
