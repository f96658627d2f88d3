/*
 * Gathers the messages of all hosts into one list, filters it, and derives the texts and
 * destinations of each message. An item stores only the message and its host model; chat,
 * schedule, workspace and project are looked up by id on each call, so the texts follow the host's
 * current state. A record that is gone gives a fallback text or an empty result. The filters of
 * InboxList keep the order they are given, which inboxItems sets to newest first.
 */
#include "MGKit/Directory/InboxList.hpp"

#include <algorithm>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Schedules/ScheduleTimeText.hpp"

namespace mgkit {

// The result points into the host's session table, so use it at once and do not keep it across a
// change of the sessions.
const AgentSession* InboxItem::chat() const {
    auto it = host->sessions().find(message.sessionId);
    return it == host->sessions().end() ? nullptr : &it->second;
}

std::optional<WorkspaceSelection> InboxItem::chatWorkspace() const {
    const auto* c = chat();
    if (!c || !c->workspaceId) return std::nullopt;
    return WorkspaceSelection{host->id(), *c->workspaceId};
}

// The counterpart of chatWorkspace: a chat that exists fills exactly one of the two, and a removed
// chat fills neither.
std::optional<FreeChatSelection> InboxItem::freeChat() const {
    const auto* c = chat();
    if (!c || c->workspaceId) return std::nullopt;
    return FreeChatSelection{host->id(), c->id};
}

QString InboxItem::source() const {
    if (isRun()) {
        // isRun has just shown that scheduleId is set, which makes the dereference valid.
        auto s = host->schedules().find(*message.scheduleId);
        return s == host->schedules().end() ? InboxText::removedSchedule : qs(s->second.settings.name);
    }
    const auto* c = chat();
    return c ? qs(c->title) : InboxText::closedChat;
}

// A missing workspace gives no location at all, while a missing project only drops its part,
// leaving the workspace title alone.
std::optional<QString> InboxItem::location() const {
    if (isRun()) return std::nullopt;
    const auto* c = chat();
    if (!c) return std::nullopt;
    if (!c->workspaceId) return QStringLiteral("Chats");
    auto w = host->workspaces().find(*c->workspaceId);
    if (w == host->workspaces().end()) return std::nullopt;
    QStringList parts;
    if (auto p = host->projects().find(w->second.projectId); p != host->projects().end()) parts << label(p->second);
    parts << title(w->second);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString InboxItem::sentText(const QDateTime& now, const QTimeZone& zone) const {
    const auto sent = ScheduleTimeText::dateOf(message.createdAt);
    auto text = ScheduleTimeText::day(sent, now, zone) + QStringLiteral(" at ") + ScheduleTimeText::format(QStringLiteral("HH:mm"), sent, zone);
    // Only the first character is changed, so a text starting with "today" would start with
    // "Today".
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

std::vector<InboxItem> InboxList::unread() const {
    std::vector<InboxItem> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), [](const InboxItem& i) { return !i.message.read; });
    return out;
}

std::vector<InboxItem> InboxList::read() const {
    std::vector<InboxItem> out;
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), [](const InboxItem& i) { return i.message.read; });
    return out;
}

std::vector<InboxItem> InboxList::shown(bool showsRead, const std::optional<InboxSelection>& keeping) const {
    std::vector<InboxItem> out;
    // With showsRead off, an unread A, a read B and a read C, and B kept, the list is A and B.
    // Keeping the selected message stops it from leaving the list the moment it is marked as read.
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const InboxItem& i) {
        return showsRead || !i.message.read || (keeping && i.selection() == *keeping);
    });
    return out;
}

// ---- on the directory ----

std::vector<InboxItem> HostDirectory::inboxItems() const {
    std::vector<InboxItem> out;
    for (auto* h : hosts_)
        for (auto& m : h->sortedInbox()) out.push_back(InboxItem{h, std::move(m)});
    // Each host's messages arrive sorted on their own, so the joined list needs this sort.
    // Messages with equal times stay in the order of the hosts.
    std::stable_sort(out.begin(), out.end(),
                     [](const InboxItem& a, const InboxItem& b) { return a.message.createdAt > b.message.createdAt; });
    return out;
}

std::optional<InboxItem> HostDirectory::inboxItem(const InboxSelection& selection) const {
    auto* h = host(selection.hostId);
    if (!h) return std::nullopt;
    auto m = h->inbox().find(selection.messageId);
    if (m == h->inbox().end()) return std::nullopt;
    return InboxItem{h, m->second};
}

int HostDirectory::unreadInboxCount() const {
    int n = 0;
    for (auto* h : hosts_) n += h->unreadInboxCount();
    return n;
}

QCoro::Task<void> HostDirectory::markAllInboxRead() {
    // The hosts as they are now, in order; each is asked only with something unread.
    std::vector<QPointer<HostModel>> visit(hosts_.begin(), hosts_.end());
    for (auto& h : visit) {
        // The pointer is null if the model was destroyed during an earlier await. The count is
        // read when the host's turn comes, not when the call began.
        if (!h || h->unreadInboxCount() == 0) continue;
        co_await h->markAllInboxRead();
    }
}

} // namespace mgkit
