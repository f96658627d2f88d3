// Request methods for paging chats, the actions on chats, panels, inbox messages and schedules,
// and the small activity summaries. Each fails with "The connection closed." without a
// connection and changes the tables only after a good reply.
#include <algorithm>
#include <limits>

#include "MGKit/Model/HostModelDetail.hpp"

namespace mgkit {

// ---- journal paging ----

QCoro::Task<void> HostModel::loadEarlierJournal(std::string id) {
    // Both conditions must hold before anything is asked: a known start to page back from, and the
    // mark that the host has more. A chat that lacks either ends here without a request and
    // without an error.
    auto startAt = journalStarts_.find(id);
    if (startAt == journalStarts_.end() || !journalsWithEarlier_.contains(id)) co_return;
    const std::int64_t start = startAt->second;
    QPointer<HostModel> self(this);
    // The held start goes along as the paging position. The one-argument loadJournal passes
    // nullopt in the same place when it asks for the first page.
    auto r = friendChat(id) ? HostRequest::friendChatJournal(id, start) : HostRequest::sessionJournal(id, start);
    auto page = co_await request<JournalPage>(std::move(r));
    // The model may be destroyed during the wait, so after each co_await no member may be touched
    // before this check.
    if (!self) co_return;
    // The maps may have changed during the wait, so both entries are looked up afresh and startAt
    // is not used again.
    auto held = journals_.find(id);
    auto now = journalStarts_.find(id);
    // The chat was dropped, or another load already moved the start.
    if (held == journals_.end() || now == journalStarts_.end() || now->second != start) co_return;

    std::vector<JournalItem> all;
    all.reserve(page.subagents.size() + page.items.size() + held->second.size());
    // The order sets the priority: merged keeps the first item of each seq, so a subagent item
    // wins over a page item, and a page item over one already held.
    all.insert(all.end(), page.subagents.begin(), page.subagents.end());
    all.insert(all.end(), page.items.begin(), page.items.end());
    all.insert(all.end(), held->second.begin(), held->second.end());
    held->second = merged(std::move(all));
    journalEdited(id);
    emit journalsChanged();
    // Only page.items moves the start, never the subagent items. With start 41 and a page of 21 to
    // 40 it becomes 21; after an empty page it stays 41, which the paging loop takes as no
    // progress.
    if (!page.items.empty() && page.items.front().seq != start) {
        now->second = page.items.front().seq;
        emit journalStartsChanged();
    }
    setHasEarlier(page.hasEarlier, id);
}

// A chat without the earlier mark counts as held back to its beginning, so the answer is true for
// it whatever the seq. With the mark and start 41, seq 41 is held and 40 is not. With the mark but
// no start, the limit is the largest value, so ordinary numbers count as not held.
bool HostModel::holdsJournal(const std::string& id, std::int64_t seq) const {
    if (!journalsWithEarlier_.contains(id)) return true;
    auto start = journalStarts_.find(id);
    return seq >= (start != journalStarts_.end() ? start->second : std::numeric_limits<std::int64_t>::max());
}

// Pages back until item `through` is held. With start 81, through 30 and pages of 25 items, the
// start moves to 56, 31 and 6, and then the loop ends. It also ends once the chat has no start,
// which keeps the at() below from throwing. An error of a page request passes to the caller.
QCoro::Task<void> HostModel::loadJournal(std::string id, std::int64_t through) {
    QPointer<HostModel> self(this);
    while (self && journalStarts_.contains(id) && !holdsJournal(id, through)) {
        const auto start = journalStarts_.at(id);
        co_await loadEarlierJournal(id);
        if (!self) co_return;
        // A host that answers with no earlier items and still claims more would be asked forever.
        auto now = journalStarts_.find(id);
        // A start moved by another load running at the same time counts as progress too, so the
        // loop goes on from there.
        if (now != journalStarts_.end() && now->second == start && journalsWithEarlier_.contains(id)) {
            qCWarning(lcHostModel, "Paging a journal stopped: the host sent no earlier items");
            co_return;
        }
    }
}

// This one does not report trouble to its caller: without a connection it returns quietly, and a
// failed request is only logged, leaving the held commands as they were.
QCoro::Task<void> HostModel::loadCommands(std::string id) {
    if (!connection_) co_return;
    QPointer<HostModel> self(this);
    try {
        auto r = HostRequest::sessionCommands(id);
        auto list = co_await request<std::optional<std::vector<AvailableCommand>>>(std::move(r));
        // A reply without a list keeps the commands already held, while an empty list replaces
        // them.
        if (self && list) {
            sessionCommands_.insert_or_assign(id, std::move(*list));
            emit sessionCommandsChanged();
        }
    } catch (const std::exception& e) {
        qCDebug(lcHostModel, "Loading a chat's commands failed: %s", e.what());
    }
}

// An empty result means either that the chat has no commands or that none were loaded; the caller
// cannot tell the two apart.
std::vector<AvailableCommand> HostModel::commands(const std::string& id) const {
    auto it = sessionCommands_.find(id);
    return it != sessionCommands_.end() ? it->second : std::vector<AvailableCommand>{};
}

QCoro::Task<ChatSearchPage> HostModel::searchChats(std::string query, std::uint32_t offset, std::uint32_t limit) {
    // The page goes straight to the caller and no table is written, so no guard for a destroyed
    // model is needed after the wait.
    auto r = HostRequest::chatSearch(std::move(query), offset, limit);
    co_return co_await request<ChatSearchPage>(std::move(r));
}

// ---- chats ----

QCoro::Task<void> HostModel::archiveSession(std::string sessionId) {
    // Nothing is written to sessions_ here; apply updates the chat when a SessionChanged event
    // comes.
    auto r = HostRequest::sessionArchive(std::move(sessionId));
    co_await send(std::move(r));
}

QCoro::Task<void> HostModel::removeSession(std::string sessionId) {
    auto r = HostRequest::sessionRemove(std::move(sessionId));
    // The chat's journal and commands go along with its entry in forgetSession, which apply calls
    // on a SessionRemoved event.
    co_await send(std::move(r));
}

// ---- panels ----

QCoro::Task<void> HostModel::storePanel(HostRequest r) {
    // Shared path of the panel actions whose reply is the whole changed panel. An error is thrown
    // before the table is touched, so the held panel then stays as it was.
    QPointer<HostModel> self(this);
    auto panel = co_await request<AgentPanel>(std::move(r));
    if (!self) co_return;
    // The host counts every change of a panel: an answer that an event already overtook (the
    // agent patched the panel meanwhile) must not bring the older panel back.
    if (auto held = panels_.find(panel.id); held != panels_.end() && held->second.version > panel.version) co_return;
    // With version 7 held, a reply of version 6 was dropped above, while one of version 7 or 8 is
    // stored and signalled.
    upsert(panels_, panel.id, panel, &HostModel::panelsChanged);
}

QCoro::Task<void> HostModel::act(std::string panelId, std::string nodeId, mg_proto::json::Value value) {
    co_await storePanel(HostRequest::panelAct(std::move(panelId), std::move(nodeId), std::move(value)));
}

QCoro::Task<void> HostModel::sendPanelEvents(std::string panelId) {
    co_await storePanel(HostRequest::panelEventsSend(std::move(panelId)));
}

QCoro::Task<void> HostModel::discardPanelEvent(PanelEvent event) {
    co_await storePanel(HostRequest::panelEventDiscard(std::move(event.panelId), std::move(event.nodeId)));
}

QCoro::Task<void> HostModel::setPanelPinned(bool pinned, std::string panelId) {
    co_await storePanel(HostRequest::panelPin(std::move(panelId), pinned));
}

QCoro::Task<void> HostModel::setGlance(bool glance, std::string panelId) {
    co_await storePanel(HostRequest::panelGlance(std::move(panelId), glance));
}

QCoro::Task<void> HostModel::setScope(PanelScope scope, std::string panelId) {
    co_await storePanel(HostRequest::panelSetScope(std::move(panelId), std::move(scope)));
}

QCoro::Task<void> HostModel::removePanel(std::string panelId) {
    // The reply is not read as a panel, so this cannot go through storePanel. The entry leaves
    // panels_ on a PanelRemoved event.
    auto r = HostRequest::panelRemove(std::move(panelId));
    co_await send(std::move(r));
}

// Collects the events of a chat's panels, oldest panel first, with the id deciding between equal
// times so that the order is stable. Within a panel the events keep their own order. The pointers
// into panels_ hold because nothing changes the table before the copy is made.
std::vector<PanelEvent> HostModel::pendingPanelEvents(const std::string& sessionId) const {
    std::vector<const AgentPanel*> owned;
    for (const auto& [id, p] : panels_)
        if (p.ownerSessionId == sessionId) owned.push_back(&p);
    std::stable_sort(owned.begin(), owned.end(), [](const AgentPanel* a, const AgentPanel* b) {
        return a->createdAt != b->createdAt ? a->createdAt < b->createdAt : a->id < b->id;
    });
    std::vector<PanelEvent> out;
    for (const auto* p : owned) out.insert(out.end(), p->pendingEvents.begin(), p->pendingEvents.end());
    return out;
}

// Takes the options from the agent's most recently created chat that has any, so a newer chat with
// an empty list does not hide an older one. On equal times the first in table order stays, because
// the comparison is strict. Without such a chat the result is empty.
std::vector<ConfigOption> HostModel::configOptions(const std::string& agentId) const {
    const AgentSession* newest = nullptr;
    for (const auto& [id, s] : sessions_)
        if (s.agentId == agentId && !s.configOptions.empty() && (!newest || s.createdAt > newest->createdAt)) newest = &s;
    return newest ? newest->configOptions : std::vector<ConfigOption>{};
}

QCoro::Task<std::vector<AvailableCommand>> HostModel::agentCommands(std::string agentId, std::string projectId) {
    auto r = HostRequest::agentCommands(std::move(agentId), std::move(projectId));
    co_return co_await request<std::vector<AvailableCommand>>(std::move(r));
}

// ---- inbox ----

QCoro::Task<void> HostModel::setInboxRead(std::string messageId, bool read) {
    QPointer<HostModel> self(this);
    if (read)
        co_await send(HostRequest::inboxMarkRead(messageId));
    else
        co_await send(HostRequest::inboxMarkUnread(messageId));
    if (!self) co_return;
    // The id was copied into the request, not moved, because it is needed here. If the message
    // went during the wait, it must not be put back, so the change is made only to one that is
    // still held.
    auto it = inbox_.find(messageId);
    if (it == inbox_.end()) co_return;
    auto m = it->second;
    m.read = read;
    upsert(inbox_, messageId, m, &HostModel::inboxChanged);
}

QCoro::Task<void> HostModel::removeInboxMessage(std::string messageId) {
    QPointer<HostModel> self(this);
    co_await send(HostRequest::inboxRemove(messageId));
    // If a removal event came first, removeEntry finds nothing and emits no signal.
    if (self) removeEntry(inbox_, messageId, &HostModel::inboxChanged);
}

// ---- schedules ----

QCoro::Task<Schedule> HostModel::storeSchedule(HostRequest r) {
    // The reply is stored under its own id, which serves new and changed schedules alike. The
    // schedule is returned even if the model went during the wait.
    QPointer<HostModel> self(this);
    auto schedule = co_await request<Schedule>(std::move(r));
    if (self) upsert(schedules_, schedule.id, schedule, &HostModel::schedulesChanged);
    co_return schedule;
}

QCoro::Task<Schedule> HostModel::createSchedule(ScheduleSettings settings) {
    co_return co_await storeSchedule(HostRequest::scheduleCreate(std::move(settings)));
}

QCoro::Task<Schedule> HostModel::updateSchedule(std::string scheduleId, ScheduleSettings settings) {
    co_return co_await storeSchedule(HostRequest::scheduleUpdate(std::move(scheduleId), std::move(settings)));
}

QCoro::Task<void> HostModel::setScheduleEnabled(std::string scheduleId, bool enabled) {
    // The update sends the settings as a whole, so they are copied from the held schedule and only
    // the switch is changed. An unknown schedule fails before any request, and the table keeps the
    // old value until the reply is stored.
    auto held = schedules_.find(scheduleId);
    if (held == schedules_.end()) throw Error(QStringLiteral("The schedule is gone."));
    auto settings = held->second.settings;
    settings.enabled = enabled;
    co_await updateSchedule(std::move(scheduleId), std::move(settings));
}

QCoro::Task<void> HostModel::archiveSchedule(std::string scheduleId) {
    // The reply is a schedule and stays in the table, whereas deleteSchedule leaves the removal to
    // a ScheduleRemoved event.
    co_await storeSchedule(HostRequest::scheduleArchive(std::move(scheduleId)));
}

QCoro::Task<void> HostModel::deleteSchedule(std::string scheduleId) {
    auto r = HostRequest::scheduleDelete(std::move(scheduleId));
    co_await send(std::move(r));
}

QCoro::Task<std::optional<AgentSession>> HostModel::runScheduleNow(std::string scheduleId, bool skipCheck) {
    QPointer<HostModel> self(this);
    // The serial must be read before the request goes out: read after the wait, it would already
    // count the events that came meanwhile, and storeSession could not tell that they are newer
    // than the reply.
    auto serial = eventSerial_;
    auto r = HostRequest::scheduleRunNow(std::move(scheduleId), skipCheck);
    auto chat = co_await request<std::optional<AgentSession>>(std::move(r));
    // An empty reply stores nothing and is handed on, so the caller must expect a run without a
    // chat.
    if (self && chat) storeSession(*chat, serial);
    co_return chat;
}

QCoro::Task<ScheduleCheckReport> HostModel::testScheduleCheck(std::optional<std::string> scheduleId,
                                                              ScheduleSettings settings) {
    // Stores nothing: the settings under test reach the host, but schedules_ keeps what it had.
    auto r = HostRequest::scheduleCheckTest(std::move(scheduleId), std::move(settings));
    co_return co_await request<ScheduleCheckReport>(std::move(r));
}

QCoro::Task<void> HostModel::markScheduleCheckSeen(std::string scheduleId) {
    co_await storeSchedule(HostRequest::scheduleCheckSeen(std::move(scheduleId)));
}

// ---- activity and invites ----

bool HostModel::hasActiveAgents() const {
    // A chat waiting for input or monitoring counts as active just like a working one. An empty
    // table gives false.
    return std::any_of(sessions_.begin(), sessions_.end(), [](const auto& e) {
        auto a = e.second.activity;
        return a == AgentActivity::Working || a == AgentActivity::NeedsInput || a == AgentActivity::Monitoring;
    });
}

QCoro::Task<PairingInvite> HostModel::createInvite() { co_return co_await request<PairingInvite>(HostRequest::pairingCreate); }

} // namespace mgkit
