// The questions the views ask of one host: picked, grouped, ordered and labelled from the tables.
#include <algorithm>

#include "MGKit/Model/HostModelDetail.hpp"
#include "MGKit/Records/StandardCompare.hpp"

namespace mgkit {

namespace {

// In a workspace, not a schedule's run and not a friend's.
bool isWorkspaceChat(const AgentSession& s) { return s.workspaceId && !s.scheduleId && !s.friend_; }
// A workspace that carries a scheduleId belongs to a run and stays out of the lists until
// promoteRun clears it.
bool isListed(const Workspace& w) { return !w.scheduleId; }

// Copies the matching values in the table's own order. Callers that sort afterwards with a stable
// sort keep that order among equals.
template <class T, class Pred>
std::vector<T> valuesWhere(const auto& table, Pred pred) {
    std::vector<T> out;
    for (const auto& [k, v] : table)
        if (pred(v)) out.push_back(v);
    return out;
}

} // namespace

QString HostModel::hostNameText() const { return qs(info_ ? info_->hostName : record_.name); }

std::vector<AgentDefinition> HostModel::agents() const { return info_ ? info_->agents : std::vector<AgentDefinition>{}; }

std::optional<RateLimits> HostModel::rateLimits() const { return info_ ? info_->rateLimits : std::nullopt; }

// Only a Tarball install is offered an update; before the host's info is held there is none to
// show either.
std::optional<AvailableHostUpdate> HostModel::updateAvailable() const {
    if (!info_ || info_->update.install != InstallKind::Tarball) return std::nullopt;
    return info_->update.available;
}

// Reads the index that chatCame and chatGoing keep, so sessions_ is not scanned. The index is in
// id order and the sort is stable: a at 5, b at 5 and c at 3 come out as c, a, b.
std::vector<AgentSession> HostModel::sessionsIn(const std::string& workspaceId) const {
    std::vector<AgentSession> out;
    if (auto found = workspaceChats_.find(workspaceId); found != workspaceChats_.end())
        for (const auto* s : found->second) out.push_back(*s);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
    return out;
}

bool HostModel::hasUnread(const std::string& workspaceId) const {
    auto found = workspaceChats_.find(workspaceId);
    return found != workspaceChats_.end() &&
           std::any_of(found->second.begin(), found->second.end(), [](const AgentSession* s) { return s->unread; });
}

namespace {
bool chatIdBefore(const AgentSession* a, const AgentSession* b) { return a->id < b->id; }
// Keeps the list sorted by id, which the binary searches here and in eraseById depend on. What is
// stored is the address of the session passed in, so that record must stay in place, its id
// unchanged, until eraseById takes it out.
void insertById(std::vector<const AgentSession*>& chats, const AgentSession& session) {
    chats.insert(std::lower_bound(chats.begin(), chats.end(), &session, chatIdBefore), &session);
}
void eraseById(std::vector<const AgentSession*>& chats, const AgentSession& session) {
    auto at = std::lower_bound(chats.begin(), chats.end(), &session, chatIdBefore);
    // The id finds the place and the address decides, so a copy of the session with the same id
    // removes nothing.
    if (at != chats.end() && *at == &session) chats.erase(at);
}
// One count for every host: a reader keyed by host and workspace never meets one twice.
std::uint64_t nextWorkspaceChatsRevision() {
    // The first number given is 1, so 0 can stand for a reader that has seen nothing yet.
    static std::uint64_t revisions = 0;
    return ++revisions;
}
} // namespace

// Pass the entry held in sessions_, not a copy: the indexes keep pointers to it.
void HostModel::chatCame(const AgentSession& session) {
    freeChatIndex_.add(session);
    // Moves for a run's or friend's chat too if it names a workspace, while
    // workspaceChatRevisions_ moves only for chats that isWorkspaceChat accepts.
    if (session.workspaceId) workspaceChatsChangedAt_ = nextWorkspaceChatsRevision();
    if (session.scheduleId) insertById(runChats_, session);
    if (session.friend_) insertById(friendSessions_, session);
    if (!isWorkspaceChat(session)) return;
    workspaceChatRevisions_[*session.workspaceId] = nextWorkspaceChatsRevision();
    insertById(workspaceChats_[*session.workspaceId], session);
}

// Must run while the entry still exists with the workspaceId, scheduleId and friend_ it was filed
// under, since those fields choose the lists to clean. Changing one first would leave a pointer
// behind in the old list.
void HostModel::chatGoing(const AgentSession& session) {
    freeChatIndex_.remove(session);
    if (session.workspaceId) workspaceChatsChangedAt_ = nextWorkspaceChatsRevision();
    if (session.scheduleId) eraseById(runChats_, session);
    if (session.friend_) eraseById(friendSessions_, session);
    if (!isWorkspaceChat(session)) return;
    workspaceChatRevisions_[*session.workspaceId] = nextWorkspaceChatsRevision();
    auto found = workspaceChats_.find(*session.workspaceId);
    if (found == workspaceChats_.end()) return;
    eraseById(found->second, session);
    // The empty list goes but the revision stays, so a reader can still tell that the last chat
    // left.
    if (found->second.empty()) workspaceChats_.erase(found);
}

// Rebuilds the indexes from sessions_ once the table was replaced as a whole. The lists are
// cleared without following their pointers, which may lead to sessions that no longer exist.
void HostModel::chatsReplaced() {
    freeChatIndex_.clear();
    workspaceChats_.clear();
    workspaceChatRevisions_.clear();
    runChats_.clear();
    friendSessions_.clear();
    // Needed for a table that is now empty, when the loop below sets nothing.
    workspaceChatsChangedAt_ = nextWorkspaceChatsRevision();
    for (const auto& [id, s] : sessions_) chatCame(s);
}

std::map<std::string, std::vector<AgentSession>> HostModel::sessionsByWorkspace() const {
    std::map<std::string, std::vector<AgentSession>> out;
    for (const auto& [id, s] : sessions_)
        if (isWorkspaceChat(s)) out[*s.workspaceId].push_back(s);
    return out;
}

std::vector<Workspace> HostModel::workspacesIn(const std::string& projectId) const {
    auto out = valuesWhere<Workspace>(workspaces_, [&](const Workspace& w) { return isListed(w) && w.projectId == projectId; });
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.manualOrder < b.manualOrder; });
    return out;
}

std::optional<Workspace> HostModel::workspaceShowing(const AgentPanel& panel) const {
    using namespace mg_proto::panel;
    if (const auto* chat = std::get_if<ChatScope>(&panel.scope)) {
        auto s = sessions_.find(chat->sessionId);
        // A run's or friend's chat leads to no workspace here, even when it names one.
        if (s == sessions_.end() || !isWorkspaceChat(s->second)) return std::nullopt;
        auto w = workspaces_.find(*s->second.workspaceId);
        if (w == workspaces_.end()) return std::nullopt;
        return w->second;
    }
    if (const auto* ws = std::get_if<WorkspaceScope>(&panel.scope)) {
        auto w = workspaces_.find(ws->workspaceId);
        if (w == workspaces_.end() || !isListed(w->second)) return std::nullopt;
        return w->second;
    }
    // std::get throws on any other alternative, so a new kind of scope needs its own branch above.
    const auto& projectId = std::get<ProjectScope>(panel.scope).projectId;
    std::optional<Workspace> best;
    for (const auto& [id, w] : workspaces_) {
        if (!isListed(w) || w.projectId != projectId) continue;
        // A main workspace beats one that is not, whatever their ages; between two of the same
        // kind the older wins. With a side workspace from time 5 and main ones from 9 and 7, the
        // one from 7 is shown.
        if (!best || (w.isMain && !best->isMain) || (w.isMain == best->isMain && w.createdAt < best->createdAt)) best = w;
    }
    return best;
}

// A project's panels show in all its workspaces, a workspace's panels only in that one, and a
// chat's panels where the chat is now, so they follow it when it moves.
std::vector<AgentPanel> HostModel::panelsIn(const std::string& workspaceId) const {
    using namespace mg_proto::panel;
    auto w = workspaces_.find(workspaceId);
    if (w == workspaces_.end()) return {};
    const auto& projectId = w->second.projectId;
    auto out = valuesWhere<AgentPanel>(panels_, [&](const AgentPanel& p) {
        if (const auto* s = std::get_if<ProjectScope>(&p.scope)) return s->projectId == projectId;
        if (const auto* s = std::get_if<WorkspaceScope>(&p.scope)) return s->workspaceId == workspaceId;
        const auto& chatId = std::get<ChatScope>(p.scope).sessionId;
        auto chat = sessions_.find(chatId);
        return chat != sessions_.end() && chat->second.workspaceId == workspaceId;
    });
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        // Ids settle equal times, which makes the order the same on each call although std::sort
        // is not stable.
        return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
    });
    return out;
}

// No value means the project is unknown or not a Unity one. A Unity project without a reported
// state still gets controls, with the default state.
std::optional<UnityControls> HostModel::unityControls(const Workspace& workspace) const {
    auto p = projects_.find(workspace.projectId);
    if (p == projects_.end() || !p->second.isUnity) return std::nullopt;
    UnityControls out;
    if (auto u = unityStates_.find(workspace.id); u != unityStates_.end()) out.state = u->second;
    out.hasCli = info_ && info_->unityCli;
    return out;
}

// Walks from the folder up through its parents, then reverses, so the outermost folder comes
// first: C inside B inside A gives A, B, C. An unknown parent ends the walk and keeps what was
// found.
std::vector<Folder> HostModel::folderChain(const std::optional<std::string>& folderId) const {
    std::vector<Folder> chain;
    std::set<std::string> seen; // a cycle from the host ends the chain instead of looping
    auto id = folderId;
    while (id) {
        auto f = folders_.find(*id);
        if (f == folders_.end() || !seen.insert(*id).second) break;
        chain.push_back(f->second);
        id = f->second.parentId;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Counts levels, the folder itself included: a folder without children gives 1, and one holding a
// child that holds another gives 3.
int HostModel::height(const Folder& folder) const {
    // Breadth first over the subtree; each folder counts once, so a cycle cannot loop.
    std::set<std::string> seen{folder.id};
    std::vector<std::string> level{folder.id};
    int h = 0;
    while (!level.empty()) {
        ++h;
        std::vector<std::string> next;
        for (const auto& [id, f] : folders_)
            if (f.parentId && std::find(level.begin(), level.end(), *f.parentId) != level.end() && seen.insert(id).second)
                next.push_back(id);
        level = std::move(next);
    }
    return h;
}

std::vector<TerminalInfo> HostModel::terminalsIn(const std::string& workspaceId) const {
    return valuesWhere<TerminalInfo>(terminals_, [&](const TerminalInfo& t) { return t.workspaceId == workspaceId; });
}

// Only terminals outside any workspace, so none appears both here and in terminalsIn.
std::vector<TerminalInfo> HostModel::chatTerminals(const std::string& sessionId) const {
    return valuesWhere<TerminalInfo>(terminals_,
                                     [&](const TerminalInfo& t) { return !t.workspaceId && t.drivenBy == sessionId; });
}

QString HostModel::terminalStateLabel(std::uint32_t terminalId) const {
    auto t = terminals_.find(terminalId);
    if (t == terminals_.end()) return {};
    // The order of these checks is the precedence: an exit code wins over the typing and running
    // flags, whatever they still say.
    if (t->second.exitCode) return QStringLiteral("Exited ") + QString::number(*t->second.exitCode);
    if (t->second.agentTyping) return QStringLiteral("Agent typing");
    if (t->second.running) return QStringLiteral("Running");
    return QStringLiteral("At the prompt");
}

std::optional<QString> HostModel::terminalOpenerLabel(std::uint32_t terminalId) const {
    auto t = terminals_.find(terminalId);
    if (t == terminals_.end() || !t->second.drivenBy) return std::nullopt;
    auto chat = sessions_.find(*t->second.drivenBy);
    // The chat may be gone while its terminal lives on, so the label falls back to a general word.
    return QStringLiteral("Opened by ") + (chat == sessions_.end() ? QStringLiteral("a chat") : qs(chat->second.title));
}

QString HostModel::terminalTitle(std::uint32_t terminalId) const {
    auto t = terminals_.find(terminalId);
    if (t == terminals_.end()) return QStringLiteral("Terminal");
    // A terminal that no chat drives gets its id added to tell equal titles apart: "zsh" with id 3
    // reads "zsh 3".
    if (t->second.drivenBy) return qs(t->second.title);
    return qs(t->second.title) + QLatin1Char(' ') + QString::number(terminalId);
}

// Newest first. Runs of an archived schedule are included, unlike in scheduleRuns.
std::vector<AgentSession> HostModel::runsOf(const std::string& scheduleId) const {
    std::vector<AgentSession> out;
    for (const auto* s : runChats_)
        if (s->scheduleId == scheduleId) out.push_back(*s);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    return out;
}

// A run whose schedule is archived or not in the table is not active.
bool HostModel::isActiveRun(const AgentSession& session) const {
    if (!session.scheduleId) return false;
    auto sc = schedules_.find(*session.scheduleId);
    return sc != schedules_.end() && !sc->second.archivedAt;
}

std::vector<AgentSession> HostModel::scheduleRuns() const {
    std::vector<AgentSession> out;
    for (const auto* s : runChats_)
        if (isActiveRun(*s)) out.push_back(*s);
    return out;
}

// With a schedule named, its unread runs count even if it is archived; with none named, only runs
// of schedules that isActiveRun accepts count.
int HostModel::unreadRunCount(const std::optional<std::string>& scheduleId) const {
    return static_cast<int>(std::count_if(runChats_.begin(), runChats_.end(), [&](const AgentSession* s) {
        return s->unread && (scheduleId ? s->scheduleId == scheduleId : isActiveRun(*s));
    }));
}

std::vector<Schedule> HostModel::sortedSchedules() const {
    auto out = valuesWhere<Schedule>(schedules_, [](const Schedule&) { return true; });
    std::stable_sort(out.begin(), out.end(), [](const Schedule& a, const Schedule& b) {
        return standardCompare(qs(a.settings.name), qs(b.settings.name)) < 0;
    });
    return out;
}

std::vector<InboxMessage> HostModel::sortedInbox() const {
    auto out = valuesWhere<InboxMessage>(inbox_, [](const InboxMessage&) { return true; });
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    return out;
}

int HostModel::unreadInboxCount() const {
    return static_cast<int>(std::count_if(inbox_.begin(), inbox_.end(), [](const auto& kv) { return !kv.second.read; }));
}

// No value covers two cases: the chat names no account, or it names one that is not in the held
// list.
std::optional<ClaudeAccount> HostModel::claudeAccount(const AgentSession& session) const {
    if (!session.accountId) return std::nullopt;
    for (const auto& a : claudeAccounts_.accounts)
        if (a.id == *session.accountId) return a;
    return std::nullopt;
}

} // namespace mgkit
