/*
 * Decides for one kind of activity whether the phones hear of a new state now, later or not at
 * all, and builds the message each phone gets. Channel::advance picks the event, has
 * Planner::change weigh the content against what was last sent, and either returns a time to wait
 * for or sends and records. Channel::send then chooses per phone between its activity token and
 * its start token. A direct call of send leaves the planner untouched, so spacing and refresh
 * count from the earlier push until record is called.
 */
#include "mgd/live_activity/channels.hpp"

#include <algorithm>
#include <set>
#include <tuple>

#include "mgd/app/app.hpp"

namespace mgd::live_activity {

namespace dom = mg_proto::domain;
using Event = la::LiveActivityEvent;
using store::Table;

namespace {

constexpr std::string_view separator = " \u00b7 ";

// Merged and removed workspaces are left out, so a state with nothing else to tell does not keep
// an activity up.
std::uint32_t live(const la::LiveActivityState& c) { return c.running + c.failed + c.monitoring + c.review; }

std::optional<std::string>& token_of(la::LiveActivityTokens& tokens, la::LiveActivityKind kind) {
    return kind == la::LiveActivityKind::Agents ? tokens.agents : tokens.panels;
}

// A sorted set, as std::includes in Planner::change requires. The state is part of the element, so
// a chat that goes from needing input to failed counts as a new urgent one.
std::set<std::pair<std::string, la::LiveActivityEntryState>> urgent(const la::LiveActivityState& c) {
    std::set<std::pair<std::string, la::LiveActivityEntryState>> out;
    for (const auto& e : c.entries)
        if (e.state == la::LiveActivityEntryState::NeedsInput || e.state == la::LiveActivityEntryState::Failed)
            out.emplace(e.sessionId.value_or(""), e.state);
    return out;
}

using Key = std::pair<std::optional<std::string>, std::optional<std::string>>;

// Compares only what both states hold: an entry or glance that appears or vanishes is no rename.
// Where a key occurs twice in the earlier state, its first entry counts.
bool renamed(const la::LiveActivityState& now, const la::LiveActivityState& before) {
    std::map<Key, std::tuple<std::string, std::string, std::string>> old;
    for (const auto& e : before.entries)
        old.emplace(Key{e.workspaceId, e.sessionId}, std::tuple{e.workspace, e.chat, e.project});
    for (const auto& e : now.entries)
        if (auto it = old.find(Key{e.workspaceId, e.sessionId});
            it != old.end() && it->second != std::tuple{e.workspace, e.chat, e.project})
            return true;
    std::map<std::string, std::string> titles;
    for (const auto& g : before.glances)
        titles.emplace(g.panelId, g.title);
    return std::any_of(now.glances.begin(), now.glances.end(), [&](const la::LiveActivityGlance& g) {
        auto it = titles.find(g.panelId);
        return it != titles.end() && it->second != g.title;
    });
}

// The first match wins: 2 running and 1 in review give 75. Only the front entry is checked for
// urgency, which relies on state_of having sorted the entries.
double relevance(const la::LiveActivityState& c) {
    if (!c.entries.empty() && (c.entries.front().state == la::LiveActivityEntryState::NeedsInput ||
                               c.entries.front().state == la::LiveActivityEntryState::Failed))
        return 100.0;
    if (c.running)
        return 75.0;
    if (c.monitoring)
        return 50.0;
    if (c.review)
        return 35.0;
    if (c.merged + c.removed)
        return 30.0;
    if (!c.glances.empty())
        return 25.0;
    return 0.0;
}

} // namespace

bool shows(const la::LiveActivityState& content) { return live(content) != 0 || !content.glances.empty(); }

// With 2 running, 1 in review and a glance titled "Build" this gives "2 running · 1 in review ·
// Build". Counts of zero are skipped, and a state without counts or glances gives an empty string.
std::string summary(const la::LiveActivityState& c) {
    std::vector<std::string> parts;
    const std::pair<std::uint32_t, const char*> counts[] = {{c.running, "running"},   {c.failed, "failed"},
                                                            {c.monitoring, "monitoring"}, {c.review, "in review"},
                                                            {c.merged, "merged"},     {c.removed, "removed"}};
    for (const auto& [n, label] : counts)
        if (n)
            parts.push_back(std::to_string(n) + " " + label);
    for (const auto& g : c.glances)
        parts.push_back(g.title);
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? std::string(separator) : std::string()) + parts[i];
    return out;
}

Change Planner::change(Event event, const la::LiveActivityState& content) const {
    if (!last_content || event != Event::Update)
        return Change::Significant;
    const auto& last = *last_content;
    // The merged and removed counts are not compared, so a change in them alone is Minor.
    if (content.running != last.running || content.failed != last.failed || content.monitoring != last.monitoring ||
        content.review != last.review)
        return Change::Significant;
    // Finds urgent chats that equal counts hide: when one failed chat is read while another fails,
    // failed stays 1, yet the second chat is not in the old set. An urgent chat that only goes
    // away passes this test.
    auto fresh = urgent(content), old = urgent(last);
    if (!std::includes(old.begin(), old.end(), fresh.begin(), fresh.end()))
        return Change::Significant;
    if (renamed(content, last))
        return Change::Retitled;
    return Change::Minor;
}

// After End the last content and time stay, so a new Start soon after is still spaced from that
// End.
void Planner::record(Event event, const la::LiveActivityState& content, std::int64_t now) {
    active = event != Event::End;
    last_content = content;
    last_sent = now;
    retitle_start.reset();
}

la::LiveActivityPush push(Event event, std::string token, const la::LiveActivityRegistration& registration,
                          const Delivery& delivery) {
    la::LiveActivityPush p;
    p.token = std::move(token);
    p.environment = registration.environment;
    p.topic = registration.topic;
    p.event = event;
    p.timestamp = delivery.timestamp;
    p.contentState = delivery.content;
    p.priority = delivery.priority;
    // Only a Start carries the attributes, and it has an alert in every case: the one given, or
    // one made from the host name and the summary.
    if (event == Event::Start)
        p.attributes = la::LiveActivityAttributes{delivery.host_id, delivery.host_name, delivery.kind};
    if (delivery.alert)
        p.alert = delivery.alert;
    else if (event == Event::Start)
        p.alert = la::LiveActivityAlert{delivery.host_name, summary(delivery.content), false};
    // An ended activity is dismissed as of the push itself. Otherwise the content goes stale after
    // 3600 seconds, twice refresh_ms, so the refresh of unchanged content is due well before that.
    if (event == Event::End)
        p.dismissalDate = delivery.timestamp;
    else
        p.staleDate = delivery.timestamp + 3600;
    p.relevanceScore = relevance(delivery.content);
    return p;
}

// The planner starts without last content or time. If a token made it active, the first advance
// therefore sends at once: an Update if there is something to show, otherwise an End.
Channel Channel::make(app::App& app, la::LiveActivityKind kind) {
    Channel c;
    c.kind = kind;
    c.planner.end_delay = kind == la::LiveActivityKind::Agents ? agents_end_delay_ms : 0;
    for (auto& d : app.store.all<dom::Device>(Table::Devices))
        if (d.liveActivity && token_of(d.liveActivity->activityTokens, kind))
            c.planner.active = true;
    return c;
}

// Idle means no activity and nothing to show; Wait gives the time at which calling again can lead
// to a push, if the state stays the same.
Advance Channel::advance(app::App& app, const la::LiveActivityState& state, std::int64_t now) {
    auto content = state.content(kind);
    bool shown = shows(content);
    Event event = Event::Update;
    if (!planner.active) {
        if (!shown)
            return Idle{};
        event = Event::Start;
    } else if (shown) {
        event = Event::Update;
        // Content equal to the last push is held until the refresh is due. A pending rename is
        // dropped too, since the names are back to what the phones show.
        if (planner.last_content && planner.last_sent && content == *planner.last_content &&
            now < *planner.last_sent + refresh_ms) {
            planner.retitle_start.reset();
            return Wait{*planner.last_sent + refresh_ms};
        }
    } else {
        // When the agents' content runs out, one Update shows the emptied state first. Recording
        // it makes `showed` false, so later calls count the delay from that push: Update at t, End
        // at t + 240000. Panels have no delay and go straight to End, still subject to the spacing
        // below.
        bool showed = planner.last_content && shows(*planner.last_content);
        if (showed && planner.end_delay > 0) {
            event = Event::Update;
        } else {
            auto end = planner.last_sent ? *planner.last_sent + planner.end_delay : now;
            if (now < end)
                return Wait{end};
            event = Event::End;
        }
    }
    auto change = planner.change(event, content);
    // Keeps the time of the first rename in a row, so further renames cannot push the update back
    // again and again.
    if (change == Change::Retitled)
        planner.retitle_start = planner.retitle_start.value_or(now);
    else
        planner.retitle_start.reset();
    // Even a significant change keeps the spacing. With the last push at 10000, a rename seen at
    // 14000 is due at max(15000, 16000) = 16000, and one seen at 11000 at max(15000, 13000) =
    // 15000.
    if (change == Change::Retitled || planner.last_sent) {
        std::int64_t due = 0;
        if (planner.last_sent)
            due = *planner.last_sent + spacing_ms;
        if (change == Change::Retitled)
            due = std::max(due, *planner.retitle_start + retitle_ms);
        if (now < due)
            return Wait{due};
    }
    // A refresh of equal content is Minor and goes out with priority 5. Recording comes after
    // sending, so a store failure thrown by send leaves the planner as it was.
    send(app, event, content, change == Change::Minor ? 5 : 10, std::nullopt, now);
    planner.record(event, content, now);
    return Sent{event};
}

// Without a relay link no phone gets a message, but an End still clears the tokens below.
void Channel::send(app::App& app, Event event, const la::LiveActivityState& content, std::uint8_t priority,
                   std::optional<la::LiveActivityAlert> alert, std::int64_t now) {
    Delivery delivery{content, app.identity.host_id, app.identity.host_name, kind, std::move(alert), now / 1000,
                      priority};
    auto devices = app.store.all<dom::Device>(Table::Devices);
    if (auto link = app.relay_link()) {
        for (auto& d : devices) {
            if (!d.liveActivity)
                continue;
            const auto& registration = *d.liveActivity;
            std::vector<la::LiveActivityPush> messages;
            // A phone with an activity token already has the activity, so a Start becomes an
            // Update for it. The token is remembered in case the registration loses it later.
            if (auto token = token_of(d.liveActivity->activityTokens, kind)) {
                pushed.tokens[d.publicKey] = *token;
                messages.push_back(push(event == Event::End ? Event::End : Event::Update, *token, registration, delivery));
            } else if (event != Event::End && registration.startToken && shows(content) &&
                       !pushed.started.count(d.publicKey)) {
                // Each phone is started at most once until an End resets `pushed`; otherwise every
                // update sent before its activity token arrives would start another activity.
                pushed.started.insert(d.publicKey);
                // The phone's registration no longer has the token used before, so that activity
                // is ended before a new one starts and the phone does not show two.
                if (auto old = pushed.tokens.find(d.publicKey); old != pushed.tokens.end()) {
                    messages.push_back(push(Event::End, old->second, registration, delivery));
                    pushed.tokens.erase(old);
                }
                messages.push_back(push(Event::Start, *registration.startToken, registration, delivery));
            }
            for (auto& m : messages)
                link->send(mg_proto::relay::LiveActivityMessage{std::move(m)});
        }
    }
    // Forgetting who was started lets the next Start reach those phones again. The stored tokens
    // must go as well, or Channel::make would take the kind for active after a restart.
    if (event == Event::End) {
        pushed = {};
        for (auto& d : app.store.all<dom::Device>(Table::Devices))
            if (d.liveActivity && d.liveActivity->activityTokens.take(kind))
                app.store.put(Table::Devices, d.publicKey, d);
    }
}

} // namespace mgd::live_activity
