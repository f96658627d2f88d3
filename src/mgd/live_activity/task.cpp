/*
 * Keeps a copy of the host's records in step with the event stream and drives the two channels
 * from it. Each round of follow_host takes the alerts, computes and announces the state, then
 * pushes either one alert or whatever the channels decide. A round that sent something starts over
 * at once; otherwise it sleeps until a record changes, a signal rings or the earliest due time
 * comes. An exception ends the loop, and run starts it anew after a delay.
 */
#include "mgd/live_activity/task.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/app/app.hpp"
#include "mgd/live_activity/channels.hpp"
#include "mgd/live_activity/entries.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::live_activity {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using Event = la::LiveActivityEvent;
using store::Table;

namespace {

// The id is copied before the record is moved, because the move may empty it. The first of two
// records with the same id is kept.
template <class T>
std::map<std::string, T> by_id(std::vector<T> records) {
    std::map<std::string, T> out;
    for (auto& r : records) {
        auto id = r.id;
        out.emplace(std::move(id), std::move(r));
    }
    return out;
}

// The result is ordered by id, so the state does not depend on the order in which events arrived.
template <class T>
std::vector<T> values(const std::map<std::string, T>& m) {
    std::vector<T> out;
    out.reserve(m.size());
    for (const auto& [id, v] : m)
        out.push_back(v);
    return out;
}

// The event holds the whole record, which replaces the old one. It counts as a change even if
// nothing in it differs.
template <class T>
bool put(std::map<std::string, T>& m, const mg_proto::json::Value& data) {
    auto record = mg_proto::json::from_value<T>(data);
    auto id = record.id;
    m.insert_or_assign(std::move(id), std::move(record));
    return true;
}

// False for an id that is missing, no string or unknown, so such an event does not wake the loop.
template <class T>
bool erase(std::map<std::string, T>& m, const mg_proto::json::Value& data, std::string_view key) {
    const auto* id = data.find(key);
    return id && id->is_string() && m.erase(id->as_string()) > 0;
}

// Loads again after a lag; events already queued are applied without waiting.
void apply_received(app::App& app, core::events::Subscription& sub, Snapshot& snapshot) {
    for (;;) {
        auto got = sub.try_next();
        if (auto* e = std::get_if<core::events::EventPtr>(&got))
            snapshot.apply(**e);
        else if (std::holds_alternative<core::events::Lagged>(got))
            snapshot = Snapshot::load(app);
        else if (std::holds_alternative<core::events::Closed>(got))
            throw std::runtime_error("event channel closed");
        else
            return;
    }
}

// Returns at the first event that touches the snapshot and passes over the others. Nothing
// suspends between receiving an event and applying it, so losing the race in follow_host cannot
// leave one half applied.
asio::awaitable<void> follow(app::App& app, core::events::Subscription& sub, Snapshot& snapshot) {
    for (;;) {
        auto got = co_await sub.next();
        if (auto* e = std::get_if<core::events::EventPtr>(&got)) {
            if (snapshot.apply(**e))
                co_return;
        } else if (std::holds_alternative<core::events::Lagged>(got)) {
            snapshot = Snapshot::load(app);
            co_return;
        } else {
            throw std::runtime_error("event channel closed");
        }
    }
}

// Without a time the timer never fires by itself and the other waits decide; a time already past
// fires at once.
asio::awaitable<void> sleep_until(std::optional<std::int64_t> at) {
    auto ex = co_await asio::this_coro::executor;
    asio::steady_timer timer(ex);
    if (at)
        timer.expires_after(std::chrono::milliseconds(std::max<std::int64_t>(0, *at - store::now())));
    else
        timer.expires_at(asio::steady_timer::time_point::max());
    co_await timer.async_wait(asio::use_awaitable);
}

// Idle and Sent name no time and leave the result as it is.
void earliest(std::optional<std::int64_t>& into, const Advance& a) {
    if (const auto* w = std::get_if<Wait>(&a))
        into = into ? std::min(*into, w->until) : w->until;
}

asio::awaitable<void> follow_host(std::shared_ptr<app::App> app) {
    using namespace asio::experimental::awaitable_operators;
    // Subscribing comes before loading: a change made in between is then queued and applied on
    // top. In the other order it would be lost. Applying a record that the load already saw does
    // no harm.
    auto sub = app->events.subscribe(co_await asio::this_coro::executor);
    auto snapshot = Snapshot::load(*app);
    auto agents = Channel::make(*app, la::LiveActivityKind::Agents);
    auto panels = Channel::make(*app, la::LiveActivityKind::Panels);
    auto& shared = app->live_activity;
    for (;;) {
        auto alerts = shared.take_alerts();
        // Applies the events still queued, so that the alert goes out with content that includes
        // them.
        if (!alerts.empty())
            apply_received(*app, sub, snapshot);
        auto now = store::now();
        auto ended = shared.ended(now);
        auto state = snapshot.state(ended);
        if (state != shared.current()) {
            shared.set_current(state);
            app->emit(core::events::make("liveActivityChanged", state));
        }
        auto content = state.content(la::LiveActivityKind::Agents);
        // At most one alert is pushed per round, and the rest of those taken are dropped. The last
        // urgent one wins: needs input, finished, error gives the error. A finished alert is
        // chosen only if no urgent one came before it, the activity is up and nothing is running.
        const ChatAlert* chosen = nullptr;
        for (const auto& a : alerts) {
            bool urgent = a.kind != 1;
            if (urgent)
                chosen = &a;
            else if ((!chosen || chosen->kind == 1) && agents.planner.active && content.running == 0)
                chosen = &a;
        }
        if (chosen) {
            // This bypasses advance and so its spacing. Recording the push makes the next advance
            // count from here.
            auto event = agents.planner.active ? Event::Update : Event::Start;
            agents.send(*app, event, content, 10, la::LiveActivityAlert{chosen->title, chosen->body, chosen->kind != 1},
                        now);
            agents.planner.record(event, content, now);
            continue;
        }
        auto a = agents.advance(*app, state, now);
        auto p = panels.advance(*app, state, now);
        // The ended workspaces belonged to the activity that just closed; if kept, they would turn
        // up in the next one until they expire.
        if (const auto* sent = std::get_if<Sent>(&a); sent && sent->event == Event::End)
            shared.clear_ended();
        if (std::holds_alternative<Sent>(a) || std::holds_alternative<Sent>(p))
            continue;
        std::optional<std::int64_t> wake;
        earliest(wake, a);
        earliest(wake, p);
        // No event tells of an ended entry's expiry, so the loop has to wake for it.
        for (const auto& e : ended) {
            auto until = e.since + ended_ms();
            wake = wake ? std::min(*wake, until) : until;
        }
        auto changed = follow(*app, sub, snapshot);
        auto registered = shared.registration.wait();
        auto alerted = shared.alert.wait();
        auto ended_more = shared.ended_signal.wait();
        auto timer = sleep_until(wake);
        // The first wait to finish cancels the others. The index follows the order of the
        // operands, so 1 below stands for the registration signal.
        auto woke = co_await (std::move(changed) || std::move(registered) || std::move(alerted) ||
                              std::move(ended_more) || std::move(timer));
        // Sending a Start reaches phones that have only a start token and were not started yet;
        // those with an activity token get an Update. The planner is not told, so its spacing and
        // refresh stay as they were. An inactive channel is left to advance.
        if (woke.index() == 1) {
            for (auto* channel : {&agents, &panels}) {
                auto shown = state.content(channel->kind);
                if (channel->planner.active && shows(shown))
                    channel->send(*app, Event::Start, shown, 10, std::nullopt, store::now());
            }
        }
    }
}

} // namespace

Snapshot Snapshot::load(app::App& app) {
    Snapshot s;
    s.sessions = by_id(app.store.all<dom::AgentSession>(Table::Sessions));
    s.workspaces = by_id(app.store.all<dom::Workspace>(Table::Workspaces));
    s.projects = by_id(app.store.all<dom::Project>(Table::Projects));
    s.panels = by_id(app.store.all<mg_proto::panel::AgentPanel>(Table::Panels));
    return s;
}

// The result tells follow whether to wake the loop.
bool Snapshot::apply(const core::events::Event& e) {
    const auto& n = e.name;
    if (n == "sessionChanged")
        return put(sessions, e.data);
    if (n == "workspaceChanged")
        return put(workspaces, e.data);
    if (n == "projectChanged")
        return put(projects, e.data);
    if (n == "panelChanged")
        return put(panels, e.data);
    if (n == "sessionRemoved")
        return erase(sessions, e.data, "sessionId");
    if (n == "workspaceRemoved")
        return erase(workspaces, e.data, "workspaceId");
    if (n == "projectRemoved")
        return erase(projects, e.data, "projectId");
    if (n == "panelRemoved")
        return erase(panels, e.data, "panelId");
    // Other names change nothing, among them "liveActivityChanged", so the loop's own announcement
    // does not count as a change.
    return false;
}

la::LiveActivityState Snapshot::state(const std::vector<la::LiveActivityEntry>& ended) const {
    // Copied into vectors because state_of takes spans, which need contiguous records.
    auto c = values(sessions);
    auto w = values(workspaces);
    auto p = values(projects);
    auto g = values(panels);
    return state_of(c, w, p, g, ended);
}

asio::awaitable<void> run(std::shared_ptr<app::App> app) {
    auto log = logging::get("mgd::live_activity");
    for (;;) {
        try {
            // A restart makes new channels that know only the stored tokens, while alerts and
            // ended entries not yet taken live on in the shared object.
            co_await follow_host(app);
        } catch (const std::exception& e) {
            log->error("live activity stopped error={}", e.what());
        }
        // Starting over reloads everything; the delay keeps a persistent fault from spinning.
        asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::milliseconds(restart_delay_ms));
        co_await timer.async_wait(asio::use_awaitable);
    }
}

} // namespace mgd::live_activity
