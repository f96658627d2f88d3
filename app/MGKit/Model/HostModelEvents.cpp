// Applying the host's events, the alerts they raise, and the chats' journals.
#include <algorithm>
#include <limits>

#include "MGKit/Model/HostModelDetail.hpp"

namespace mgkit {

namespace ev = mg_proto::messages::events;

namespace {
// Joins the lambdas into one visitor; the using line makes all their call operators take part in
// overload resolution.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
// Lets the lambda types, which cannot be written out, be deduced from the braces.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace

void HostModel::apply(HostEvent event) {
    // An event that did not decode changes nothing, so the records keep their last good state.
    if (event.failure) {
        qCWarning(lcHostModel, "Skipped a %s event that does not read: %s", event.name.c_str(), event.failure->c_str());
        return;
    }
    if (!event.event) return;
    // An exactly typed lambda wins over the generic one at the end, which lets events without a
    // handler pass silently. The two journal handlers take a non-const reference so that they can
    // move the item out; this works because the event is held by value.
    std::visit(
        Overloaded{
            [&](const ev::ProjectChanged& e) {
                // Noted under the record's key before the table changes, since upsert emits a
                // signal. The key prefixes keep records with equal ids apart, such as "session:7"
                // and "terminal:7".
                noteEvent(projectKey(e.project.id));
                upsert(projects_, e.project.id, e.project, &HostModel::projectsChanged);
            },
            [&](const ev::ProjectRemoved& e) {
                // Removals are noted as well, or a reply still on its way could bring the project
                // back.
                noteEvent(projectKey(e.projectId));
                removeEntry(projects_, e.projectId, &HostModel::projectsChanged);
            },
            [&](const ev::WorkspaceChanged& e) {
                upsert(workspaces_, e.workspace.id, e.workspace, &HostModel::workspacesChanged);
            },
            [&](const ev::WorkspaceRemoved& e) {
                removeEntry(workspaces_, e.workspaceId, &HostModel::workspacesChanged);
            },
            [&](const ev::FolderChanged& e) {
                upsert(folders_, e.folder.id, e.folder, &HostModel::foldersChanged);
            },
            [&](const ev::FolderRemoved& e) { removeEntry(folders_, e.folderId, &HostModel::foldersChanged); },
            [&](const ev::SessionChanged& e) {
                noteEvent(sessionKey(e.session.id));
                auto held = sessions_.find(e.session.id);
                // The alert compares old and new activity, so it must run before the upsert. A
                // chat seen for the first time has nothing to compare and raises none.
                if (held != sessions_.end()) {
                    auto old = held->second; // the alert callbacks may change the table
                    alert(old, e.session);
                }
                upsert(sessions_, e.session.id, e.session, &HostModel::sessionsChanged);
            },
            [&](const ev::SessionRemoved& e) {
                noteEvent(sessionKey(e.sessionId));
                forgetSession(e.sessionId);
            },
            [&](const ev::SessionCommandsChanged& e) {
                sessionCommands_.insert_or_assign(e.sessionId, e.commands);
                emit sessionCommandsChanged();
            },
            [&](ev::JournalAppended& e) { appendJournal(std::move(e.item)); },
            [&](const ev::TerminalChanged& e) {
                noteEvent(terminalKey(e.terminal.id));
                upsert(terminals_, e.terminal.id, e.terminal, &HostModel::terminalsChanged);
            },
            [&](const ev::TerminalRemoved& e) {
                noteEvent(terminalKey(e.terminalId));
                removeEntry(terminals_, e.terminalId, &HostModel::terminalsChanged);
            },
            [&](const ev::LayoutChanged& e) {
                noteEvent(layoutKey(e.layout.scopeId));
                // While a write of this layout has an entry, the announced layout is kept there
                // and layouts_ stays unchanged, without a signal. A second announcement replaces
                // the first.
                if (auto w = layoutWrites_.find(e.layout.scopeId); w != layoutWrites_.end()) {
                    w->second.announced = e.layout;
                    return;
                }
                upsert(layouts_, e.layout.scopeId, e.layout, &HostModel::layoutsChanged);
            },
            [&](const ev::PanelChanged& e) { upsert(panels_, e.panel.id, e.panel, &HostModel::panelsChanged); },
            [&](const ev::PanelRemoved& e) { removeEntry(panels_, e.panelId, &HostModel::panelsChanged); },
            [&](const ev::ScheduleChanged& e) {
                upsert(schedules_, e.schedule.id, e.schedule, &HostModel::schedulesChanged);
            },
            [&](const ev::ScheduleRemoved& e) { removeEntry(schedules_, e.scheduleId, &HostModel::schedulesChanged); },
            [&](const ev::InboxMessageChanged& e) {
                // Only an id not yet held raises the callback, so a change of the read state does
                // not announce a message again. The test must come before the upsert, which makes
                // the id known.
                if (!inbox_.contains(e.message.id) && onInboxMessage && !alertsMuted_) onInboxMessage(e.message);
                upsert(inbox_, e.message.id, e.message, &HostModel::inboxChanged);
            },
            [&](const ev::InboxMessageRemoved& e) {
                removeEntry(inbox_, e.messageId, &HostModel::inboxChanged);
            },
            [&](const ev::ViewsChanged& e) { assign(views_, e.views, &HostModel::viewsChanged); },
            [&](const ev::PreferencesChanged& e) {
                // assign stays silent when the value is equal, but the callback below runs on each
                // such event.
                assign(preferences_, e.preferences, &HostModel::preferencesChanged);
                if (onPreferencesChanged) onPreferencesChanged();
            },
            [&](const ev::BrowserControlChanged& e) {
                assign(browserControl_, std::optional<BrowserControl>(e.control), &HostModel::browserControlChanged);
            },
            [&](const ev::HostSettingsChanged& e) {
                assign(hostSettings_, std::optional<HostSettings>(e.settings), &HostModel::hostSettingsChanged);
            },
            [&](const ev::HostUpdateChanged& e) {
                // Without host info there is nothing to attach the update to, so it is dropped.
                if (!info_) return;
                info_->update = e.update;
                emit infoChanged();
            },
            [&](const ev::UnityChanged& e) {
                upsert(unityStates_, e.unity.workspaceId, e.unity, &HostModel::unityStatesChanged);
            },
            [&](const ev::RateLimitsChanged& e) {
                if (!info_) return;
                info_->rateLimits = e.limits;
                emit infoChanged();
            },
            [&](const ev::ClaudeAccountsChanged& e) {
                assign(claudeAccounts_, e.accounts, &HostModel::claudeAccountsChanged);
            },
            [&](const ev::LiveActivityChanged& e) {
                assign(liveActivity_, std::optional<LiveActivityState>(e.state), &HostModel::liveActivityChanged);
                if (onLiveActivityChanged) onLiveActivityChanged();
            },
            [&](const ev::FriendsChanged& e) {
                // The first friends state raises no alerts, as all its requests would look new.
                // The old state is copied because a callback may change friends_ during the
                // comparison.
                if (friends_) {
                    auto old = *friends_;
                    alertNewRequests(old, e.state);
                }
                assign(friends_, std::optional<FriendsState>(e.state), &HostModel::friendsChanged);
            },
            [&](const ev::FriendChatChanged& e) { updateFriendChat(e.chat); },
            [&](const ev::FriendChatRemoved& e) {
                if (friends_) {
                    // The signal is sent only if a chat was really erased; the journal is
                    // forgotten in either case.
                    auto n = std::erase_if(friends_->chats, [&](const FriendChat& c) { return c.session.id == e.sessionId; });
                    if (n) emit friendsChanged();
                }
                forgetJournal(e.sessionId);
            },
            [&](ev::FriendJournalAppended& e) { appendJournal(std::move(e.item)); },
            [&](const ev::AgentsChanged& e) {
                if (!info_) return;
                info_->agents = e.agents;
                emit infoChanged();
            },
            [&](const auto&) {},
        },
        *event.event);
}

// Clears all that is held for a journal: items, earlier mark, start and parked items. Each signal
// is sent only if its part existed. A gap reload under way is not stopped here; it ends by itself
// when it finds the journal gone.
void HostModel::forgetJournal(const std::string& id) {
    if (journals_.erase(id)) {
        // The stamp is raised, not erased: without its entry journalStamp would fall back to an
        // older value and a reader could overlook the change.
        journalEdited(id);
        emit journalsChanged();
    }
    if (journalsWithEarlier_.erase(id)) emit journalsWithEarlierChanged();
    if (journalStarts_.erase(id)) emit journalStartsChanged();
    unloadedJournalItems_.erase(id);
}

void HostModel::forgetSession(const std::string& id) {
    removeEntry(sessions_, id, &HostModel::sessionsChanged);
    forgetJournal(id);
    if (sessionCommands_.erase(id)) emit sessionCommandsChanged();
}

// An item goes to one of three places: onto a held journal, into the parked list while the first
// page is loading, or nowhere if the chat's journal is neither held nor being loaded.
void HostModel::appendJournal(JournalItem item) {
    // A copy, because the item is moved away while the id is still needed.
    const std::string id = item.sessionId;
    auto held = journals_.find(id);
    if (held != journals_.end()) {
        auto& items = held->second;
        // An empty journal counts as ending at 0, so an item with seq 1 follows without a gap.
        const std::int64_t last = items.empty() ? 0 : items.back().seq;
        // With 12 as the last seq, another 12 is a repeat and is dropped, 13 is appended, and 15
        // is appended too but also starts a reload for 13 and 14.
        if (item.seq <= last) return;
        if (item.seq != last + 1) reloadAfterGap(id); // a gap: fill it in from the host
        items.push_back(std::move(item));
        journalEdited(id, true);
        emit journalsChanged();
        return;
    }
    auto pending = unloadedJournalItems_.find(id);
    // setJournal joins the parked items with the page, so nothing that arrives during the load is
    // lost.
    if (pending != unloadedJournalItems_.end()) pending->second.push_back(std::move(item));
}

// A replacement of all journals counts as a rewrite of each one. With the replacement at 9, an own
// stamp of version 7 rewritten at 5 gives 9 and 9, and one of version 12 rewritten at 5 gives 12
// and 9.
JournalStamp HostModel::journalStamp(const std::string& id) const {
    auto it = journalStamps_.find(id);
    const JournalStamp own = it == journalStamps_.end() ? JournalStamp{} : it->second;
    return {std::max(journalsReplacedAt_, own.version), std::max(journalsReplacedAt_, own.rewrittenAt)};
}

// An append raises only the version, so a reader can tell growth at the end from a change further
// up. After a rewrite at 8 both values are 8; an append at 9 then gives version 9, still rewritten
// at 8.
void HostModel::journalEdited(const std::string& id, bool appendedOnly) {
    auto& stamp = journalStamps_[id];
    stamp.version = nextJournalVersion();
    if (!appendedOnly) stamp.rewrittenAt = stamp.version;
}

// The empty list is both the place for items that arrive during the load and the sign that a first
// load is running. A held journal needs neither, as new items go straight onto it.
void HostModel::beginJournalLoad(const std::string& id) {
    if (journals_.contains(id) || unloadedJournalItems_.contains(id)) return;
    unloadedJournalItems_[id] = {};
}

void HostModel::setHasEarlier(bool hasEarlier, const std::string& id) {
    // insert and erase tell whether the mark really changed, so repeating the same state sends no
    // signal.
    bool changed = hasEarlier ? journalsWithEarlier_.insert(id).second : journalsWithEarlier_.erase(id) > 0;
    if (changed) emit journalsWithEarlierChanged();
}

void HostModel::reloadAfterGap(const std::string& id) {
    // An entry in gapReloads_ means that a reload is running for the chat; its value tells whether
    // another gap was seen since the current page was asked for.
    auto [running, first] = gapReloads_.try_emplace(id, false);
    if (!first) {
        running->second = true; // joins the reload under way
        return;
    }
    // Nobody waits for this task: it starts at once and runs on by itself. It therefore takes the
    // id by value, as the caller's string may be gone by the time it resumes.
    runGapReloads(id);
}

QCoro::Task<void> HostModel::runGapReloads(std::string id) {
    QPointer<HostModel> self(this);
    // Example: the journal ends at 10 and item 13 starts a reload. Item 16 arrives during the wait
    // and sets the flag, so one more page is loaded; any further gaps in that wait share it.
    for (;;) {
        co_await loadJournal(id);
        if (!self) co_return;
        auto it = gapReloads_.find(id);
        if (it == gapReloads_.end()) co_return;
        // Gaps that came while the page was on its way may lie past it: one more page for all of
        // them, unless the chat went or the host did.
        if (!it->second || !journals_.contains(id) || !connection_) {
            // Erasing the entry lets the next gap start a new reload.
            gapReloads_.erase(it);
            co_return;
        }
        // Cleared before the next page is asked for, so that a gap seen during that load sets it
        // again.
        it->second = false;
    }
}

QCoro::Task<void> HostModel::loadJournal(std::string id) {
    QPointer<HostModel> self(this);
    auto c = connection_;
    // The first page of a journal not held yet is on its way already: one load serves every view.
    if (!c || unloadedJournalItems_.contains(id)) co_return;
    // Must come before the wait, so that items arriving meanwhile are parked and a second call
    // returns early. For a held journal it does nothing.
    beginJournalLoad(id);
    auto request = friendChat(id) ? HostRequest::friendChatJournal(id, std::nullopt)
                                  : HostRequest::sessionJournal(id, std::nullopt);
    // Stays empty both when the request fails and when the host answers without a page.
    std::optional<JournalPage> page;
    try {
        auto v = co_await c->send(std::move(request));
        if (!self) co_return;
        page = decodeRecord<std::optional<JournalPage>>(v.toProto());
    } catch (const std::exception& e) {
        // The exception may also arrive after the model went, so the check is needed on this path
        // too.
        if (!self) co_return;
        qCDebug(lcHostModel, "Loading a journal failed: %s", e.what());
    }
    // Without a page the parked items go together with their marker; if the marker stayed, later
    // calls would take the load for still running. A journal already held is left as it is.
    if (page)
        setJournal(*page, id);
    else
        unloadedJournalItems_.erase(id);
}

// The stable sort keeps items of equal seq in input order, and unique keeps the first of them.
// Callers must therefore put the version that is to win in front.
std::vector<JournalItem> HostModel::merged(std::vector<JournalItem> items) {
    std::stable_sort(items.begin(), items.end(), [](const JournalItem& a, const JournalItem& b) { return a.seq < b.seq; });
    auto end = std::unique(items.begin(), items.end(), [](const JournalItem& a, const JournalItem& b) { return a.seq == b.seq; });
    items.erase(end, items.end());
    return items;
}

// Joins a page with what is known already: the held journal, or else the items parked during the
// first load.
void HostModel::setJournal(const JournalPage& page, const std::string& id) {
    std::vector<JournalItem> existing;
    if (auto held = journals_.find(id); held != journals_.end())
        existing = held->second;
    else if (auto pending = unloadedJournalItems_.find(id); pending != unloadedJournalItems_.end())
        existing = pending->second;
    unloadedJournalItems_.erase(id);

    // For an empty page these limits make `reaches` false and let each existing item with a seq
    // above 0 pass the last filter, so nothing parked is lost.
    const std::int64_t first = page.items.empty() ? std::numeric_limits<std::int64_t>::max() : page.items.front().seq;
    const std::int64_t last = page.items.empty() ? 0 : page.items.back().seq;
    // True if the existing items overlap the page or touch it. With a page of 41 to 80, a journal
    // ending at 40 or 50 reaches it. One ending at 30 does not, and its items are dropped, since
    // keeping them would leave a hole before 41.
    const bool reaches = !existing.empty() && existing.back().seq + 1 >= first;

    std::vector<JournalItem> all;
    all.reserve(existing.size() + page.subagents.size() + page.items.size());
    if (reaches)
        for (const auto& i : existing)
            if (i.seq < first) all.push_back(i);
    all.insert(all.end(), page.subagents.begin(), page.subagents.end());
    all.insert(all.end(), page.items.begin(), page.items.end());
    // Items newer than the page arrived while it was on its way. Between the page's first and last
    // seq only the page's own items count, so that part is taken afresh from the host.
    for (const auto& i : existing)
        if (i.seq > last) all.push_back(i);
    journals_.insert_or_assign(id, merged(std::move(all)));
    journalEdited(id);
    emit journalsChanged();

    if (reaches) {
        auto start = journalStarts_.find(id);
        // Without a recorded start, the oldest existing item serves as one.
        const std::int64_t heldStart = start != journalStarts_.end() ? start->second : existing.front().seq;
        // With a held start of 21 and a page from 41, both the start and the earlier mark must
        // stay: the page's hasEarlier speaks of what lies before 41, not before 21.
        if (heldStart < first) return; // the held part reaches further back than the page
    }
    if (!page.items.empty()) {
        auto [it, inserted] = journalStarts_.insert_or_assign(id, first);
        (void)it;
        (void)inserted;
        // An empty page gives no position to page back from, so in the other branch an old start
        // is removed.
        emit journalStartsChanged();
    } else if (journalStarts_.erase(id)) {
        emit journalStartsChanged();
    }
    setHasEarlier(page.hasEarlier, id);
}

// A chat without a schedule, or one whose schedule is not in the table, is not a read run, so its
// finished alert is still raised.
bool HostModel::isReadRun(const AgentSession& session) const {
    if (!session.scheduleId) return false;
    auto s = schedules_.find(*session.scheduleId);
    return s != schedules_.end() && s->second.settings.newRuns == mg_proto::schedule::ScheduleNewRuns::Read;
}

// The pointer leads into friends_->chats and holds only until that list changes, so it must not be
// kept across a co_await or a callback.
const FriendChat* HostModel::friendChat(const std::string& sessionId) const {
    if (!friends_) return nullptr;
    for (const auto& c : friends_->chats)
        if (c.session.id == sessionId) return &c;
    return nullptr;
}

void HostModel::alert(const AgentSession& from, const AgentSession& to) {
    if (alertsMuted_) return;
    if (auto a = sessionAlert(from.activity, to.activity); a && onSessionAlert) {
        // A need for input is reported for each chat, failed and finished only for chats without
        // friend data. A read run stays quiet when it finishes but not when it fails.
        const bool own = !to.friend_.has_value();
        if (*a == SessionAlert::needsInput || (*a == SessionAlert::failed && own) ||
            (*a == SessionAlert::finished && own && !isReadRun(to)))
            onSessionAlert(to, *a);
    }
    if (!to.friend_ || !onFriendAlert) return;
    // Prompts are compared by id, and each new one raises its own alert. If the old record had no
    // friend data, all pending prompts count as new.
    for (const auto& p : to.friend_->pendingPrompts) {
        bool known = from.friend_ && std::any_of(from.friend_->pendingPrompts.begin(), from.friend_->pendingPrompts.end(),
                                                 [&](const QueuedPrompt& q) { return q.id == p.id; });
        if (known) continue;
        FriendAlert alert;
        alert.kind = FriendAlert::Case::promptAwaitingApproval;
        alert.session = to;
        alert.prompt = p;
        onFriendAlert(alert);
    }
}

void HostModel::alertNewRequests(const FriendsState& from, const FriendsState& to) {
    if (alertsMuted_ || !onFriendAlert) return;
    // Only requests whose id was not in the old state are announced; a known request with changed
    // content stays quiet.
    for (const auto& r : to.incoming) {
        if (std::any_of(from.incoming.begin(), from.incoming.end(), [&](const FriendRequest& o) { return o.id == r.id; }))
            continue;
        FriendAlert alert;
        alert.request = r;
        onFriendAlert(alert);
    }
}

void HostModel::updateFriendChat(const FriendChat& chat) {
    if (!friends_) return;
    auto& chats = friends_->chats;
    auto held = std::find_if(chats.begin(), chats.end(), [&](const FriendChat& c) { return c.session.id == chat.session.id; });
    // A chat not yet in the list is added without an alert, as there is no earlier activity to
    // compare with.
    if (held == chats.end()) {
        chats.push_back(chat);
        emit friendsChanged();
        return;
    }
    // Only failed and finished are reported here, not a need for input. The alert carries the new
    // chat while the list still holds the old one, which is replaced after the callback.
    auto a = sessionAlert(held->session.activity, chat.session.activity);
    if (a && (*a == SessionAlert::failed || *a == SessionAlert::finished) && onFriendAlert && !alertsMuted_) {
        FriendAlert alert;
        alert.kind = FriendAlert::Case::chatDone;
        alert.chat = chat;
        alert.alert = a;
        onFriendAlert(alert);
        // The callback may have changed the friends state: look the chat up again.
        if (!friends_) return;
        held = std::find_if(friends_->chats.begin(), friends_->chats.end(),
                            [&](const FriendChat& c) { return c.session.id == chat.session.id; });
        if (held == friends_->chats.end()) return;
    }
    *held = chat;
    emit friendsChanged();
}

} // namespace mgkit
