/*
 * Turns the host's records into the state that the phones show. The function entries makes one
 * entry per notable chat, then one per workspace that waits for review, looking up names through
 * maps that point into the caller's spans. state_of puts the ended workspaces in place of their
 * live entries, then counts, sorts and cuts, in that order, so the counts also cover entries that
 * are cut. Glances are chosen separately from the panels.
 */
#include "mgd/live_activity/entries.hpp"

#include <algorithm>
#include <unordered_map>

#include "mgd/text/text.hpp"

namespace mgd::live_activity {

namespace dom = mg_proto::domain;
using State = la::LiveActivityEntryState;

// "abcdef" with limit 4 gives "abc…"; a limit of 0 gives an empty string. Text that fits is
// returned byte for byte, while cut text is decoded and encoded anew.
std::string truncated(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return std::string(text); // no more characters than bytes
    auto chars = text::decode_lossy(text);
    if (chars.size() <= limit)
        return std::string(text);
    chars.resize(limit > 0 ? limit - 1 : 0);
    if (limit > 0)
        chars.push_back(U'\u2026');
    return text::encode(chars);
}

namespace {

constexpr std::size_t name_limit = 40;

// The activities that keep a workspace in status Doing from being offered for review.
bool busy(dom::AgentActivity a) {
    return a == dom::AgentActivity::Working || a == dom::AgentActivity::NeedsInput ||
           a == dom::AgentActivity::Monitoring;
}

// Keys are views of the records' own ids and values point at the records, so the spans given to
// entries must outlive the index.
struct Index {
    std::unordered_map<std::string_view, const dom::Workspace*> workspaces;
    std::unordered_map<std::string_view, const dom::Project*> projects;
};

// Fills in names and ids; state, since and place are left to the caller. A null workspace gives
// the name "Chats" and no workspaceId, so state_of never drops such an entry for an ended
// workspace.
la::LiveActivityEntry filled(const Index& index, const dom::AgentSession& chat, const dom::Workspace* ws) {
    la::LiveActivityEntry e;
    e.sessionId = chat.id;
    e.chat = truncated(chat.title, name_limit);
    if (!ws) {
        e.workspace = "Chats";
        return e;
    }
    e.workspace = truncated(ws->title(), name_limit);
    e.workspaceId = ws->id;
    e.projectId = ws->projectId;
    if (auto p = index.projects.find(ws->projectId); p != index.projects.end())
        e.project = truncated(p->second->label(), name_limit);
    return e;
}

} // namespace

std::vector<la::LiveActivityEntry> entries(std::span<const dom::AgentSession> chats,
                                           std::span<const dom::Workspace> workspaces,
                                           std::span<const dom::Project> projects) {
    Index index;
    for (const auto& w : workspaces)
        index.workspaces.emplace(w.id, &w);
    for (const auto& p : projects)
        index.projects.emplace(p.id, &p);
    std::vector<const dom::AgentSession*> live;
    for (const auto& c : chats)
        if (!c.archived)
            live.push_back(&c);

    std::vector<la::LiveActivityEntry> out;
    for (const auto* c : live) {
        State state;
        // The time the current turn began, or the last activity where no turn start is set.
        std::int64_t since = c->turnStartedAt.value_or(c->lastActivityAt);
        switch (c->activity) {
        case dom::AgentActivity::Working: state = State::Working; break;
        case dom::AgentActivity::NeedsInput: state = State::NeedsInput; break;
        case dom::AgentActivity::Monitoring: state = State::Monitoring; break;
        // A failed chat is listed only while unread, so reading it takes the entry away. Its time
        // is that of the last activity, not of the turn's start.
        case dom::AgentActivity::Error:
            if (!c->unread)
                continue;
            state = State::Failed;
            since = c->lastActivityAt;
            break;
        default: continue;
        }
        const dom::Workspace* ws = nullptr;
        // A chat whose workspace is not among those given is left out, not listed under "Chats".
        if (c->workspaceId) {
            auto it = index.workspaces.find(*c->workspaceId);
            if (it == index.workspaces.end())
                continue;
            ws = it->second;
        }
        auto e = filled(index, *c, ws);
        e.state = state;
        e.since = since;
        // The order matters: a scheduled chat that also has a workspace is placed under Schedules.
        e.place = c->scheduleId ? la::LiveActivityPlace::Schedules
                  : c->friend_  ? la::LiveActivityPlace::Friends
                  : !ws         ? la::LiveActivityPlace::Chats
                                : la::LiveActivityPlace::Workspace;
        out.push_back(std::move(e));
    }

    // Chats of a schedule or a friend neither hold back a review nor cause one.
    std::unordered_map<std::string_view, std::vector<const dom::AgentSession*>> own;
    for (const auto* c : live)
        if (c->workspaceId && !c->scheduleId && !c->friend_)
            own[*c->workspaceId].push_back(c);
    for (const auto& w : workspaces) {
        if (w.scheduleId || w.status == dom::WorkspaceStatus::Done)
            continue;
        auto it = own.find(w.id);
        if (it == own.end())
            continue;
        const auto& mine = it->second;
        // Only in status Doing does a busy chat hold the review back; in other statuses that reach
        // this point the review entry can stand beside the entry of a working chat.
        if (w.status == dom::WorkspaceStatus::Doing &&
            std::any_of(mine.begin(), mine.end(), [](const auto* c) { return busy(c->activity); }))
            continue;
        // The unread chat with the latest activity stands for the workspace; on equal times the
        // later one in the span wins. Without an unread chat there is nothing to review.
        const dom::AgentSession* chosen = nullptr;
        for (const auto* c : mine)
            if (c->unread && (!chosen || c->lastActivityAt >= chosen->lastActivityAt))
                chosen = c;
        if (!chosen)
            continue;
        auto e = filled(index, *chosen, &w);
        e.state = State::Review;
        e.since = w.lastActivityAt;
        e.place = la::LiveActivityPlace::Workspace;
        out.push_back(std::move(e));
    }
    return out;
}

la::LiveActivityState state_of(std::span<const dom::AgentSession> chats, std::span<const dom::Workspace> workspaces,
                               std::span<const dom::Project> projects,
                               std::span<const mg_proto::panel::AgentPanel> panels,
                               std::span<const la::LiveActivityEntry> ended) {
    auto combined = entries(chats, workspaces, projects);
    // An ended workspace is shown by its ended entry alone; without this its chats would be listed
    // and counted beside it.
    std::erase_if(combined, [&](const la::LiveActivityEntry& e) {
        return e.workspaceId && std::any_of(ended.begin(), ended.end(), [&](const la::LiveActivityEntry& x) {
                   return x.workspaceId == e.workspaceId;
               });
    });
    combined.insert(combined.end(), ended.begin(), ended.end());

    la::LiveActivityState s;
    // Counted before the cut: nine working chats give running 9 although six entries remain. A
    // chat that needs input counts as running, since there is no count of its own.
    for (const auto& e : combined) {
        switch (e.state) {
        case State::NeedsInput:
        case State::Working: ++s.running; break;
        case State::Failed: ++s.failed; break;
        case State::Monitoring: ++s.monitoring; break;
        case State::Review: ++s.review; break;
        case State::Merged: ++s.merged; break;
        case State::Removed: ++s.removed; break;
        }
    }
    // Within one state the newest comes first; equal times keep the order in which entries made
    // them, with ended ones last.
    std::stable_sort(combined.begin(), combined.end(), [](const auto& a, const auto& b) {
        if (a.state != b.state)
            return a.state < b.state; // declaration order: needsInput first
        return a.since > b.since;
    });
    if (combined.size() > max_entries)
        combined.resize(max_entries);
    s.entries = std::move(combined);

    std::vector<const mg_proto::panel::AgentPanel*> shown;
    for (const auto& p : panels)
        if (p.glance)
            shown.push_back(&p);
    // Oldest first, with the id deciding equal times, so the choice does not depend on the order
    // of the span and a newer panel does not displace an older one.
    std::stable_sort(shown.begin(), shown.end(), [](const auto* a, const auto* b) {
        return a->createdAt != b->createdAt ? a->createdAt < b->createdAt : a->id < b->id;
    });
    if (shown.size() > max_glances)
        shown.resize(max_glances);
    for (const auto* p : shown) {
        la::LiveActivityGlance g;
        g.panelId = p->id;
        g.title = truncated(p->title, 40);
        g.symbol = p->symbol;
        // A panel without a summary still gets its glance, with title and symbol only.
        if (p->glanceSummary) {
            g.status = truncated(p->glanceSummary->status, 60);
            g.progress = p->glanceSummary->progress;
            for (const auto& item : p->glanceSummary->items)
                g.items.push_back({truncated(item.label, 20), truncated(item.value, 20)});
        }
        s.glances.push_back(std::move(g));
    }
    return s;
}

} // namespace mgd::live_activity
