/*
 * Keeps stored branches in step with the checkouts through one long-running task. `run` puts a
 * `Tracker` on a strand, where a timer, workspace events, folder notices and requests from `watch`
 * and `unwatch` all ring the same bell. A wake-up serves the four sources in turn, and they end in
 * two kinds of work: matching the set of watches to the stored workspaces, and calling `sync` to
 * compare a checkout's branch with its record. The sources only say that something may have
 * changed; what to do is read anew from the store and from git.
 */
#include "mgd/branches/branches.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <random>
#include <set>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/app/app.hpp"
#include "mgd/branches/head_watches.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/fs_error.hpp"

namespace mgd::branches {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
using mg_client::channels::Doorbell;
using store::Table;

namespace {

constexpr auto recheck_period = std::chrono::seconds(10);

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::branches"); }

// Callers may be on other threads than the branch task, hence the mutex. Until `run` has set the
// sender the id is dropped.
void ask(app::App& app, std::string id) {
    std::lock_guard lock(app.branches.mutex);
    if (app.branches.requests)
        app.branches.requests.send(std::move(id));
}

// The branch task's own state; lives on one strand, so nothing here needs a lock.
class Tracker {
public:
    // The initializers build on each other: the bell needs the strand, and the subscription needs
    // the app and the bell. Members are initialized in the order of their declaration, so keep
    // that order below. Subscribing here, before the first pass reads the store, means that a
    // change made during that pass still arrives as an event.
    Tracker(std::shared_ptr<app::App> app, asio::any_io_executor strand)
        : app_(std::move(app)), strand_(std::move(strand)), bell_(std::make_shared<Doorbell>(strand_)),
          events_(app_->events.subscribe(bell_)) {}

    asio::awaitable<void> run() {
        auto [request_tx, request_rx] = mg_client::channels::make_queue<std::string>(bell_);
        requests_ = std::move(request_rx);
        {
            std::lock_guard lock(app_->branches.mutex);
            // Set before the first tick is started, so a workspace stored too early for its
            // request to be queued is already there for the first pass to find.
            app_->branches.requests = std::move(request_tx);
        }
        auto [notice_tx, notice_rx] = mg_client::channels::make_queue<HeadNotice>(bell_);
        notices_ = std::move(notice_rx);
        try {
            // If this throws, `watches_` stays null, which is why the handlers test it before use.
            watches_ = HeadWatches::create(strand_, std::move(notice_tx));
            watches_->start();
        } catch (const std::exception& e) {
            // The 10-second re-check still keeps branches true, only later.
            log()->error("file watcher: {}", e.what());
        }
        // Detached, so it gets its own shares of the bell and the flag and never touches the
        // tracker.
        asio::co_spawn(strand_, ticks(bell_, tick_), asio::detached);

        std::minstd_rand rng(std::random_device{}());
        unsigned first = rng() % sources;
        for (;;) {
            if (!co_await bell_->wait())
                co_return;
            // A source that is always busy must not starve the others.
            for (unsigned k = 0; k < sources; ++k)
                co_await serve((first + k) % sources);
            // With `first` at 3 the order is 3, 0, 1, 2, and the next round starts at 0. All four
            // are tried because the bell does not say who rang; a source with nothing waiting
            // returns at once.
            first = (first + 1) % sources;
        }
    }

private:
    static constexpr unsigned sources = 4;

    static asio::awaitable<void> ticks(std::shared_ptr<Doorbell> bell, std::shared_ptr<std::atomic<bool>> due) {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        for (;;) {
            // Set before the first wait, so the first full pass starts right away and not after 10
            // seconds.
            due->store(true);
            bell->ring();
            timer.expires_after(recheck_period);
            auto [ec] = co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
            if (ec)
                co_return;
        }
    }

    asio::awaitable<void> serve(unsigned source) {
        switch (source) {
        case 0: co_await on_tick(); break;
        case 1: co_await on_events(); break;
        case 2: co_await on_notices(); break;
        default: co_await on_requests(); break;
        }
    }

    asio::awaitable<void> on_tick() {
        // Cleared before the work, so a tick that falls due during a long pass sets it again and
        // is not lost. Several such ticks become one pass.
        if (!tick_->exchange(false))
            co_return;
        co_await reconcile_logged();
        try {
            // Runs even when the watches could not be updated or do not exist; this is the check
            // that needs none.
            co_await sync_all(*app_);
        } catch (const std::exception& e) {
            log()->warn("branch re-check failed error={}", e.what());
        }
    }

    asio::awaitable<void> on_events() {
        bool relevant = false;
        // Takes all waiting events first, so a burst leads to one reconcile.
        for (bool more = events_open_; more;) {
            auto r = events_.try_next();
            if (auto* ev = std::get_if<core::events::EventPtr>(&r)) {
                const auto& name = (*ev)->name;
                relevant = relevant || name == "workspaceChanged" || name == "workspaceRemoved";
            } else if (std::holds_alternative<core::events::Lagged>(r)) {
                relevant = true; // events were missed
            } else {
                // Anything else ends the loop; after Closed the subscription is not polled again.
                events_open_ = !std::holds_alternative<core::events::Closed>(r);
                more = false;
            }
        }
        if (relevant)
            co_await reconcile_logged();
    }

    asio::awaitable<void> on_notices() {
        std::deque<HeadNotice> waiting;
        notices_.drain(waiting);
        if (waiting.empty() || !watches_)
            co_return;
        // Everything already waiting is one burst: one check per workspace.
        std::set<std::string> ids;
        bool everything = false;
        for (const auto& n : waiting) {
            // A notice without a folder cannot be tied to a workspace, so all watched ones are
            // checked.
            if (!n.folder) {
                everything = true;
                continue;
            }
            for (auto& id : watches_->lookup(*n.folder))
                ids.insert(std::move(id));
        }
        if (everything)
            for (auto& id : watches_->watched_ids())
                ids.insert(std::move(id));
        for (const auto& id : ids)
            co_await sync_logged(*app_, id);
    }

    asio::awaitable<void> on_requests() {
        std::deque<std::string> waiting;
        requests_.drain(waiting);
        // Requests carry only an id, so repeats merge and the order of `watch` and `unwatch` calls
        // does not matter: `look_again` decides by what the store holds now.
        std::set<std::string> ids(waiting.begin(), waiting.end());
        for (const auto& id : ids)
            co_await look_again(id);
    }

    // One workspace that someone created, changed or removed.
    asio::awaitable<void> look_again(const std::string& id) {
        if (!watches_)
            co_return;
        std::optional<dom::Workspace> ws;
        try {
            ws = app_->store.get<dom::Workspace>(Table::Workspaces, id);
        } catch (const std::exception& e) {
            log()->warn("HEAD watch update failed error={}", e.what());
            co_return;
        }
        if (!ws || !is_git_workspace(*ws))
            watches_->unwatch(id);
        else if (!watches_->watching(id))
            co_await watch_one(*ws);
    }

    asio::awaitable<void> reconcile_logged() {
        try {
            co_await reconcile();
        } catch (const std::exception& e) {
            log()->warn("HEAD watch update failed error={}", e.what());
        }
    }

    // The watched set follows the stored git workspaces.
    asio::awaitable<void> reconcile() {
        if (!watches_)
            co_return;
        auto kept = git_workspaces(*app_);
        std::set<std::string> ids;
        for (const auto& w : kept)
            ids.insert(w.id);
        for (const auto& id : watches_->watched_ids())
            if (!ids.count(id))
                watches_->unwatch(id);
        for (const auto& w : kept)
            if (!watches_->watching(w.id))
                co_await watch_one(w);
    }

    asio::awaitable<void> watch_one(const dom::Workspace& ws) {
        std::string id = ws.id;
        try {
            co_await git::require_checkout_root(ws.worktreePath);
            fs::path dir = co_await git::git_dir(ws.worktreePath);
            // The watch comes before the check below. The other way round, a switch between the
            // two would go unseen until the next re-check.
            watches_->watch(id, os::canonical_or_throw(dir));
        } catch (const std::exception& e) {
            log()->debug("cannot watch HEAD workspace={} error={}", id, e.what());
            co_return;
        }
        // A switch made while nobody watched.
        co_await sync_logged(*app_, id);
    }

    std::shared_ptr<app::App> app_;
    asio::any_io_executor strand_;
    std::shared_ptr<Doorbell> bell_;
    core::events::Subscription events_;
    bool events_open_ = true;
    mg_client::channels::Receiver<std::string> requests_;
    mg_client::channels::Receiver<HeadNotice> notices_;
    std::shared_ptr<HeadWatches> watches_;
    std::shared_ptr<std::atomic<bool>> tick_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace

void watch(app::App& app, const dom::Workspace& workspace) { ask(app, workspace.id); }

void unwatch(app::App& app, std::string_view workspace_id) { ask(app, std::string(workspace_id)); }

bool is_git_workspace(const dom::Workspace& workspace) { return workspace.branch.has_value(); }

std::vector<dom::Workspace> git_workspaces(app::App& app) {
    auto all = app.store.all<dom::Workspace>(Table::Workspaces);
    std::erase_if(all, [](const dom::Workspace& w) { return !is_git_workspace(w); });
    return all;
}

// The id is taken by value because a coroutine may outlive a caller's string while it is
// suspended. If the store says "main" and the checkout is on "fix", the first call stores "fix"
// and gives true; a second call finds them equal and gives false.
asio::awaitable<bool> sync(app::App& app, std::string workspace_id) {
    auto ws = app.store.require<dom::Workspace>(Table::Workspaces, workspace_id);
    co_await git::require_checkout_root(ws.worktreePath);
    std::string branch = co_await git::current_branch(ws.worktreePath);
    if (ws.branch && *ws.branch == branch)
        co_return false;
    log()->info("checkout switched branches workspace={} branch={}", workspace_id, branch);
    // Changes two fields through the callback and does not write `ws` back, which was read before
    // the git calls and may be out of date by now.
    app.edit_workspace(workspace_id, [&](dom::Workspace& w) {
        w.branch = branch;
        w.pullRequest.reset();
    });
    // Asked for after the edit, so the lookup can find the new branch in the record.
    app.pull_requests.request(workspace_id);
    co_return true;
}

asio::awaitable<void> sync_logged(app::App& app, std::string workspace_id) {
    try {
        co_await sync(app, workspace_id);
    } catch (const std::exception& e) {
        log()->debug("branch check failed workspace={} error={}", workspace_id, e.what());
    }
}

asio::awaitable<void> sync_all(app::App& app) {
    // Works on a list read once. A workspace removed meanwhile makes `sync` throw, which
    // `sync_logged` logs, and the loop goes on with the next.
    for (const auto& w : git_workspaces(app))
        co_await sync_logged(app, w.id);
}

asio::awaitable<void> run(std::shared_ptr<app::App> app) {
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    auto tracker = std::make_shared<Tracker>(std::move(app), strand);
    auto body = [tracker] { return tracker->run(); };
    // Waiting here keeps `tracker` alive in this frame for as long as its `run`, which holds only
    // a plain `this`, is going.
    co_await asio::co_spawn(strand, std::move(body), asio::use_awaitable);
}

} // namespace mgd::branches
