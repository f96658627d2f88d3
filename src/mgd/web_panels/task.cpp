/*
 * Runs one coroutine on its own strand, sleeping on a doorbell that is handed to two sources: the
 * app's event subscription and the queue PageWatches sends changed paths to. When woken it handles
 * events first, rebuilding the folder table if panels changed, and then looks the paths up in that
 * table to reload the nodes concerned. The subscription is made before the first table is built,
 * so a panel changed in between still leads to a rebuild.
 */
#include "mgd/web_panels/task.hpp"

#include <chrono>
#include <deque>
#include <set>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/panels/store.hpp"
#include "mgd/web_panels/pages.hpp"
#include "mgd/web_panels/watches.hpp"

namespace mgd::web_panels {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using mg_client::channels::Doorbell;

namespace {

// One save of a page gives many reports; those within this time of the first are one reload.
constexpr auto settle_time = std::chrono::milliseconds(200);

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::web_panels"); }

// Builds the whole table before touching the watches: when reading a panel or its folders throws,
// the old table and its watches stay in force. Nodes that share a folder gather under one key, so
// two pages in /w/site make one entry with two refs.
void reconcile_logged(app::App& app, PageWatches& watches) {
    WatchTable table;
    try {
        for (const auto& panel : panels::all(app)) {
            const auto roots = page_roots(app, panel);
            for (const Web* node : web_nodes(panel.body))
                if (auto folder = watched_folder(roots, node->source))
                    table[*folder].emplace_back(panel.id, node->id);
        }
    } catch (const std::exception& e) {
        log()->warn("web page watch update failed error={}", e.what());
        return;
    }
    for (const auto& [folder, error] : watches.reconcile(std::move(table)))
        log()->debug("cannot watch a web page's directory folder={} error={}", folder.string(), error);
}

class Watcher {
public:
    Watcher(std::shared_ptr<app::App> app, asio::any_io_executor strand)
        : app_(std::move(app)), strand_(std::move(strand)), bell_(std::make_shared<Doorbell>(strand_)),
          events_(app_->events.subscribe(bell_)) {}

    asio::awaitable<void> run() {
        auto [path_tx, path_rx] = mg_client::channels::make_queue<fs::path>(bell_);
        paths_ = std::move(path_rx);
        try {
            watches_ = PageWatches::create(strand_, std::move(path_tx));
        } catch (const std::exception& e) {
            log()->error("file watcher: {}", e.what());
            co_return;
        }
        watches_->start();
        reconcile_logged(*app_, *watches_);
        for (;;) {
            if (!co_await bell_->wait())
                co_return;
            on_events();
            co_await on_paths();
        }
    }

private:
    void on_events() {
        bool relevant = false;
        for (bool more = events_open_; more;) {
            auto r = events_.try_next();
            if (auto* ev = std::get_if<core::events::EventPtr>(&r)) {
                const auto& name = (*ev)->name;
                relevant = relevant || name == "panelChanged" || name == "panelRemoved";
            } else if (std::holds_alternative<core::events::Lagged>(r)) {
                // Events were lost, and a panel change may have been among them.
                relevant = true;
            } else {
                // Once closed, the subscription is not read again, while on_paths goes on working.
                events_open_ = !std::holds_alternative<core::events::Closed>(r);
                more = false;
            }
        }
        if (relevant)
            reconcile_logged(*app_, *watches_);
    }

    // The wait runs from the first path and is not extended: with changes at 0, 150 and 250 ms,
    // the first two share the reload at 200 ms and the third starts a new wait.
    asio::awaitable<void> on_paths() {
        std::deque<fs::path> waiting;
        paths_.drain(waiting);
        if (waiting.empty())
            co_return;
        asio::steady_timer timer(strand_);
        timer.expires_after(settle_time);
        // as_tuple makes a failed wait a value instead of an exception, so the paths already taken
        // are still handled.
        co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
        paths_.drain(waiting);
        const std::set<fs::path> changed(waiting.begin(), waiting.end());
        for (const auto& [panel_id, node_id] : watches_->nodes_for(changed)) {
            try {
                reload(*app_, panel_id, node_id);
            } catch (const std::exception& e) {
                log()->debug("web page reload failed panel={} node={} error={}", panel_id, node_id, e.what());
            }
        }
    }

    // Members are initialized in declared order: bell_ needs strand_, and events_ needs both app_
    // and bell_.
    std::shared_ptr<app::App> app_;
    asio::any_io_executor strand_;
    std::shared_ptr<Doorbell> bell_;
    core::events::Subscription events_;
    bool events_open_ = true;
    mg_client::channels::Receiver<fs::path> paths_;
    std::shared_ptr<PageWatches> watches_;
};

} // namespace

asio::awaitable<void> run(std::shared_ptr<app::App> app) {
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    auto watcher = std::make_shared<Watcher>(std::move(app), strand);
    // Spawned on the strand, since a coroutine awaited directly would keep the caller's executor,
    // and PageWatches must be used from one strand.
    auto body = [watcher] { return watcher->run(); };
    co_await asio::co_spawn(strand, std::move(body), asio::use_awaitable);
}

} // namespace mgd::web_panels
