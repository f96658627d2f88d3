// One host's chats and terminals outside every workspace, the workspaces a free chat can move
// into, the chats friends started here, and the relay account's export and import.
#include <algorithm>

#include "MGKit/Model/HostModelDetail.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/Sessions.hpp"
#include "MGKit/Records/StandardCompare.hpp"

namespace mgkit {

// Answers reads about one host's chats and terminals from the records the model holds, giving
// copies. FreeChatIndex holds pointers to sessions, with running counts of unread chats and shown
// icons beside them, so those counts need no scan. Its add and remove adjust the counts through
// tally and log the change through note under a growing revision. A reader passes the last
// revision it saw to changesSince and gets either the later changes or null, which means it must
// read everything again.
std::string HostModel::defaultAgentId() const {
    if (info_ && !info_->agents.empty()) return info_->agents.front().id;
    return "claude";
}

std::vector<TerminalInfo> HostModel::freeTerminals() const {
    std::vector<TerminalInfo> out;
    for (const auto& [id, t] : terminals_)
        if (!t.workspaceId && !t.drivenBy) out.push_back(t);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id > b.id; });
    return out;
}

std::vector<AgentSession> HostModel::freeChats() const {
    std::vector<AgentSession> out;
    out.reserve(freeChatIndex_.size());
    for (const auto& s : freeChatIndex_.order()) out.push_back(*s);
    return out;
}

std::vector<AgentSession> HostModel::archivedFreeChats() const {
    std::vector<AgentSession> out;
    out.reserve(freeChatIndex_.archived().size());
    for (const auto* s : freeChatIndex_.archived()) out.push_back(*s);
    return out;
}

std::vector<MoveTarget> HostModel::moveTargets(const QString& query) const {
    // Spaces and tabs only: a line break in the query is kept.
    qsizetype from = 0, to = query.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(query[from])) ++from;
    while (to > from && blank(query[to - 1])) --to;
    const auto trimmed = query.mid(from, to - from);

    std::vector<MoveTarget> out;
    for (const auto& [id, w] : workspaces_) {
        // Workspaces that belong to a schedule are not offered as a place to move a chat.
        if (w.scheduleId) continue;
        QStringList parts;
        // With no project record held, the title is the workspace's alone.
        if (auto p = projects_.find(w.projectId); p != projects_.end()) parts << label(p->second);
        parts << title(w);
        MoveTarget t{w, parts.join(QStringLiteral(" \u00B7 "))};
        // The filter runs on the joined title, so for a project labelled "App" and a workspace
        // titled "main", both "app" and "main" match "App · main". An empty query keeps all.
        if (!trimmed.isEmpty() && !t.title.contains(trimmed, Qt::CaseInsensitive)) continue;
        out.push_back(std::move(t));
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const MoveTarget& a, const MoveTarget& b) { return standardCompare(a.title, b.title) < 0; });
    return out;
}

std::vector<AgentSession> HostModel::friendSessions(const std::optional<std::string>& handle) const {
    std::vector<AgentSession> out;
    // A null handle takes every friend's chats. Sessions in friendSessions_ must have friend_ set,
    // as it is read here and in pendingFriendPrompts without a check.
    for (const auto* s : friendSessions_)
        if (!handle || s->friend_->handle == *handle) out.push_back(*s);
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.lastActivityAt > b.lastActivityAt; });
    return out;
}

int HostModel::pendingFriendPrompts() const {
    int n = 0;
    for (const auto* s : friendSessions_) n += static_cast<int>(s->friend_->pendingPrompts.size());
    return n;
}

// ---- the free chats' index ----

std::vector<StateIcon> FreeChatIndex::shownIcons(const Session& session) {
    std::vector<StateIcon> out;
    const auto stack = stateStack(session);
    for (auto icon : stack.icons())
        if (icon != StateIcon::idle && icon != StateIcon::sleeping) out.push_back(icon);
    return out;
}

// Takes 1 on add and -1 on remove. Both read the session as it is at that moment, so a session has
// to be removed before its unread flag or state changes and added again afterwards, or the counts
// drift.
void FreeChatIndex::tally(const Session& session, int by) {
    if (session.unread) unread_ += by;
    for (auto icon : shownIcons(session)) icons_[std::size_t(icon)] += by;
}

namespace {
// One count for every index: the numbers of two hosts' chats, or of two indexes' changes, never meet.
std::uint64_t nextRevision() {
    // Counting starts at 1, so 0 is never a real revision.
    static std::uint64_t revisions = 0;
    return ++revisions;
}
// Enough for the few changes between two reads of a reader that reads after each event.
constexpr std::size_t keptChanges = 64;
} // namespace

// keptFrom_ is set from changedAt_, and members are initialised in the order the class declares
// them, so changedAt_ has to be declared first.
FreeChatIndex::FreeChatIndex() : changedAt_(nextRevision()), keptFrom_(changedAt_) {}

void FreeChatIndex::add(const Session& session) {
    if (!session.workspaceId && session.archived) archived_.insert(&session);
    // A session already in the order is refused by the insert and leaves here, so adding it twice
    // does not count it twice. The revision drawn for it is lost, which does no harm: revisions
    // need to grow, not to be gapless.
    if (!counts(session) || !order_.insert(Entry{&session, nextRevision()}).second) return;
    tally(session, 1);
    note(session, true);
}

void FreeChatIndex::remove(const Session& session) {
    if (!session.workspaceId && session.archived) archived_.erase(&session);
    // The 0 fills the place where add put a fresh revision, so the order's comparison must not
    // depend on that field, or the erase would miss the entry.
    if (!counts(session) || !order_.erase(Entry{&session, 0})) return;
    tally(session, -1);
    note(session, false);
}

void FreeChatIndex::clear() {
    order_.clear();
    archived_.clear();
    unread_ = 0;
    icons_.fill(0);
    changes_.clear();
    // The log now starts at a fresh revision: a reader with an older one gets null from
    // changesSince and reads again, instead of taking an empty log for no change.
    changedAt_ = keptFrom_ = nextRevision();
}

void FreeChatIndex::note(const Session& session, bool came) {
    if (changes_.size() == keptChanges) {
        const auto half = changes_.begin() + keptChanges / 2;
        // At 64 entries the older 32 go. keptFrom_ becomes the revision of the last one dropped,
        // read before the erase: a reader that saw exactly that revision has still missed nothing.
        keptFrom_ = (half - 1)->at;
        changes_.erase(changes_.begin(), half);
    }
    changedAt_ = nextRevision();
    changes_.push_back({changedAt_, &session, came});
}

std::optional<std::span<const FreeChatIndex::Change>> FreeChatIndex::changesSince(std::uint64_t seen) const {
    // A revision before the kept log, or one beyond the newest change here, cannot be answered
    // with a list of changes.
    if (seen < keptFrom_ || seen > changedAt_) return std::nullopt;
    // With changes at 5, 7 and 9, a reader that saw 5 gets 7 and 9, and one that saw 9 gets an
    // empty span. The span looks into changes_, so it holds only until the next add, remove or
    // clear.
    const auto from = std::upper_bound(changes_.begin(), changes_.end(), seen,
                                       [](std::uint64_t at, const Change& c) { return at < c.at; });
    return std::span<const Change>(changes_).subspan(std::size_t(from - changes_.begin()));
}

StateStack FreeChatIndex::states() const {
    std::vector<StateIcon> icons;
    for (auto icon : allStateIcons)
        if (showing(icon) > 0) icons.push_back(icon);
    return StateStack(icons);
}

QCoro::Task<mg_proto::friends::AccountSecret> HostModel::exportAccount() {
    co_return co_await request<mg_proto::friends::AccountSecret>(HostRequest::accountExport);
}

QCoro::Task<mg_proto::friends::Account> HostModel::importAccount(mg_proto::friends::AccountSecret secret) {
    co_return co_await request<mg_proto::friends::Account>(HostRequest::accountImport(std::move(secret)));
}

} // namespace mgkit
