/*
 * Archives and brings back workspace chats in a loop. The decision works only on the chats,
 * layouts, delay and time handed to it, and also yields the next moment at which a visible chat
 * becomes old. A pass reads these from the store, decides, writes the changes and returns that
 * moment. The loop then waits for a relevant event or for the deadline, whichever comes first, and
 * runs another pass. A pass triggered by its own changes settles, because a chat it has just
 * archived is old or retired and so does not qualify to come back.
 */
#include "mgd/agents/archiving.hpp"

#include <algorithm>
#include <chrono>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mg_proto/domain/host_settings.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::archive {

namespace dom = mg_proto::domain;
using store::Table;

namespace {

// Chats that fail this test are left alone entirely: they are neither changed nor counted as the
// visible chat of their workspace.
bool archivable(const dom::AgentSession& s) { return s.workspaceId && !s.scheduleId && !s.friend_; }

// An agent in error counts as quiet too, but queued prompts, running subagents or background tasks
// keep even an idle chat visible.
bool quiet(const dom::AgentSession& s) {
    return (s.activity == dom::AgentActivity::Idle || s.activity == dom::AgentActivity::Error) &&
           s.queuedPrompts.empty() && s.runningSubagents.empty() && s.backgroundTasks.empty();
}

} // namespace

Plan plan(const std::vector<dom::AgentSession>& chats, const std::vector<dom::Layout>& layouts,
          std::optional<std::uint64_t> archive_after_secs, std::int64_t now) {
    std::map<std::string, std::string> selected;
    for (const auto& l : layouts)
        if (l.selectedTab)
            selected[l.scopeId] = *l.selectedTab;
    std::optional<std::int64_t> delay_ms;
    // The cap keeps this multiplication within 64 bits. A delay of 0 is a real delay that makes a
    // chat old at once; only an absent value switches ageing off.
    if (archive_after_secs)
        delay_ms = static_cast<std::int64_t>(std::min<std::uint64_t>(*archive_after_secs, INT64_MAX / 1000)) * 1000;
    // The limit is inclusive: with 86400 s the delay is 86400000 ms, and a chat last active
    // exactly that long ago is old. Without a delay no chat is old, so only retired chats can be
    // archived and the other archived ones return.
    auto old = [&](const dom::AgentSession& s) { return delay_ms && now - s.lastActivityAt >= *delay_ms; };

    // Groups in first-seen order, chats in stored order.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const dom::AgentSession*>> groups;
    for (const auto& s : chats) {
        if (!archivable(s))
            continue;
        auto [it, fresh] = groups.try_emplace(*s.workspaceId);
        if (fresh)
            order.push_back(*s.workspaceId);
        it->second.push_back(&s);
    }

    Plan out;
    for (const auto& ws : order) {
        auto group = groups[ws];
        // Counts the chats that will be visible once the returning ones are back. The whole group
        // has to be counted before any chat is archived, since the count decides how many may go.
        std::size_t visible = 0;
        for (const auto* s : group) {
            if (s->archived && !s->retired && !old(*s)) {
                out.changes.push_back({s->id, false});
                ++visible;
            } else if (!s->archived) {
                ++visible;
            }
        }
        // Oldest first, so the most recently active chats survive. With three old, quiet chats
        // last active at 10, 20 and 30, the first two are archived, the count drops to 1 and the
        // third stays.
        std::stable_sort(group.begin(), group.end(),
                         [](const auto* a, const auto* b) { return a->lastActivityAt < b->lastActivityAt; });
        auto sel = selected.find(dom::workspace_scope(ws));
        for (const auto* s : group) {
            if (visible <= 1)
                break;
            // The flags come from the stored snapshot: a chat brought back above still reads as
            // archived here, so one pass cannot change it twice. A retired chat that is visible
            // goes whatever its age.
            if (s->archived || !(s->retired || old(*s)) || !quiet(*s))
                continue;
            // The chat open in the selected tab stays but still counts as visible, so the others
            // in its workspace may all go.
            if (sel != selected.end() && sel->second == dom::session_tab(s->id))
                continue;
            out.changes.push_back({s->id, true});
            --visible;
        }
    }

    // Only chats that are not yet old set a deadline. One that is old but held back, because it is
    // busy, selected or the last visible, waits for an event instead; a deadline in the past would
    // make the loop spin.
    if (delay_ms) {
        for (const auto& s : chats) {
            if (!archivable(s) || s.archived)
                continue;
            std::int64_t due = s.lastActivityAt + *delay_ms;
            if (due > now && (!out.deadline || due < *out.deadline))
                out.deadline = due;
        }
    }
    return out;
}

dom::UserPreferences preferences(app::App& app) {
    auto& read = app.preferences_read;
    // Taken before the read: a write meanwhile moves it on, and the next call reads again.
    const std::uint64_t at = app.store.generation(Table::Preferences) + 1;
    {
        std::lock_guard lock(read.mutex);
        // An empty cached value is an answer as well: nothing was stored at that generation, so
        // the defaults apply without another read.
        if (read.at == at)
            return read.stored ? *read.stored : dom::UserPreferences::in_force_default();
    }
    // Read outside the lock, so two callers may both get here; the comparison below settles whose
    // result is kept.
    auto stored = app.store.get<dom::UserPreferences>(Table::Preferences, dom::user_preferences_document);
    {
        std::lock_guard lock(read.mutex);
        if (at >= read.at) { // not over a newer read
            read.at = at;
            read.stored = stored;
        }
    }
    return stored ? *stored : dom::UserPreferences::in_force_default();
}

std::optional<std::int64_t> evaluate(app::App& app) {
    auto chats = app.store.all<dom::AgentSession>(Table::Sessions);
    auto layouts = app.store.all<dom::Layout>(Table::Layouts);
    auto prefs = preferences(app);
    auto p = plan(chats, layouts, prefs.archiveAfterSecs, store::now());
    apply_changes(app, p.changes);
    return p.deadline;
}

void apply_changes(app::App& app, const std::vector<Change>& changes) {
    for (const auto& c : changes) {
        try {
            // Leaves `retired` alone: that flag is how the plan tells a chat archived by hand from
            // one that merely aged out.
            app.edit_session(c.chat_id, [&](dom::AgentSession& s) { s.archived = c.archived; });
        } catch (const store::NotFound&) {
            // Deleted since the plan read it: nothing is left to archive.
            continue;
        }
    }
}

namespace {

bool relevant(const std::string& name) {
    return name == "sessionChanged" || name == "sessionRemoved" || name == "layoutChanged" ||
           name == "preferencesChanged";
}

// Ends on a relevant event or a lag; false when the channel closed.
boost::asio::awaitable<bool> next_relevant(core::events::Subscription& sub) {
    for (;;) {
        auto r = co_await sub.next();
        if (std::holds_alternative<core::events::Closed>(r))
            co_return false;
        // A lag means that events were dropped, and a relevant one may have been among them, so it
        // triggers a pass too.
        if (std::holds_alternative<core::events::Lagged>(r))
            co_return true;
        if (auto* ev = std::get_if<core::events::EventPtr>(&r); ev && relevant((*ev)->name))
            co_return true;
    }
}

boost::asio::awaitable<void> sleep_until(std::optional<std::int64_t> deadline) {
    auto ex = co_await boost::asio::this_coro::executor;
    boost::asio::steady_timer timer(ex);
    // A deadline that has already passed becomes a wait of 0 ms. Without one the timer is set to
    // the end of time and ends only when it is cancelled.
    if (deadline)
        timer.expires_after(std::chrono::milliseconds(std::max<std::int64_t>(*deadline - store::now(), 0)));
    else
        timer.expires_at(boost::asio::steady_timer::time_point::max());
    // With as_tuple a cancelled wait returns its error code instead of throwing, so losing against
    // an event ends this quietly.
    co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
}

} // namespace

boost::asio::awaitable<void> run(std::shared_ptr<app::App> app) {
    using namespace boost::asio::experimental::awaitable_operators;
    auto ex = co_await boost::asio::this_coro::executor;
    // Subscribed before the first pass, so that a change made while the pass runs is still noticed
    // afterwards.
    auto sub = app->events.subscribe(ex);
    bool open = true;
    for (;;) {
        std::optional<std::int64_t> deadline;
        try {
            deadline = evaluate(*app);
        } catch (const std::exception& e) {
            logging::get("mgd::archive")->error("chat archive stopped error={}", e.what());
            co_return;
        }
        if (open) {
            // The side that finishes first cancels the other. Index 0 is the event side, and false
            // there means the channel closed; from then on only deadlines drive passes, and the
            // task ends once none is left.
            auto r = co_await (next_relevant(sub) || sleep_until(deadline));
            if (r.index() == 0 && !std::get<0>(r))
                open = false;
        } else {
            if (!deadline)
                co_return;
            co_await sleep_until(deadline);
        }
    }
}

} // namespace mgd::agents::archive
