/*
 * Answers a search query from three sources. Workspaces and settings are filtered in memory and
 * returned as finished lists, while chats return a function that asks the connected hosts for a
 * page when called. chatPage merges the hosts' hits and puts a further function in page.next that
 * carries each host's new offset, so the paging state lives in these closures and not in the
 * category. Hosts and directory are held through QPointer, because either may be destroyed while a
 * request is awaited.
 */
#include "MGKit/Search/SearchCategories.hpp"

#include <algorithm>

#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/StandardCompare.hpp"

namespace mgkit {

namespace {

const QString dot = QStringLiteral(" \u00B7 ");

// The hosts of one page with how many hits each has given already.
struct HostOffset {
    // Becomes null if the host is destroyed; hostId is kept beside it so that a failure can still
    // be named.
    QPointer<HostModel> host;
    std::string hostId;
    std::uint32_t offset = 0;
};

struct ChatHit {
    SearchResult result;
    std::int64_t lastActivity = 0;
};

std::optional<ChatHit> chatResult(const HostModel& host, const ChatSearchHit& hit, bool showsHosts) {
    // The chat must be in the host's own records, which supply the title, place and last activity;
    // a hit without such a record is dropped.
    auto s = host.sessions().find(hit.sessionId);
    if (s == host.sessions().end()) return std::nullopt;
    const auto& chat = s->second;
    ChatHit out;
    auto& r = out.result;
    // seq, or "title", is part of the id so that several hits in one chat stay separate results.
    r.id = "chat:" + host.id() + "/" + hit.sessionId + "/" + (hit.seq ? std::to_string(*hit.seq) : std::string("title"));
    r.title = qs(chat.title);
    if (hit.field != ChatSearchField::Title) r.snippet = qs(hit.snippet);
    r.symbol = hit.field == ChatSearchField::Title  ? QStringLiteral("bubble.left.and.text.bubble.right")
               : hit.field == ChatSearchField::User ? QStringLiteral("person")
                                                    : QStringLiteral("sparkles");
    out.lastActivity = chat.lastActivityAt;
    const auto hostPart = showsHosts ? dot + host.hostNameText() : QString();
    if (!chat.workspaceId) {
        r.detail = QStringLiteral("Chats") + hostPart;
        r.target = SearchTarget{SearchTarget::FreeChat{{host.id(), chat.id}, hit.seq}};
        return out;
    }
    // Inside a workspace, chats with a scheduleId or friend_ are left out, as is a hit without a
    // workspaceId to open.
    if (chat.scheduleId || chat.friend_ || !hit.workspaceId) return std::nullopt;
    auto w = host.workspaces().find(*hit.workspaceId);
    if (w == host.workspaces().end()) return std::nullopt;
    QString project;
    if (auto p = host.projects().find(w->second.projectId); p != host.projects().end()) project = title(p->second);
    r.detail = title(w->second) + dot + project + hostPart;
    r.target = SearchTarget{SearchTarget::Chat{{host.id(), w->first}, chat.id, hit.seq}};
    return out;
}

// One page over the hosts: each host's request is started, then all are awaited in host
// order. A host that fails keeps the others' hits; its error shows beside them.
QCoro::Task<SearchPage> chatPage(QString query, std::vector<HostOffset> offsets, QPointer<HostDirectory> directory) {
    SearchPage page;
    if (offsets.empty() || !directory) co_return page;
    const bool showsHosts = directory->showsHosts();
    std::vector<std::pair<HostOffset, QCoro::Task<ChatSearchPage>>> started;
    for (auto& o : offsets) {
        if (!o.host) continue;
        // A QCoro task starts running when it is called, so the hosts' requests overlap; awaiting
        // inside this loop would make each host wait for the one before.
        started.emplace_back(o, o.host->searchChats(query.toStdString(), o.offset, ChatSearchCategory::pageSize));
    }
    std::vector<ChatHit> hits;
    std::vector<HostOffset> next;
    QStringList failures;
    for (auto& [o, task] : started) {
        try {
            auto got = co_await std::move(task);
            if (!o.host) continue;
            for (const auto& hit : got.hits)
                if (auto r = chatResult(*o.host, hit, showsHosts)) hits.push_back(std::move(*r));
            // The offset moves by the size asked for, not by the results kept, since chatResult
            // may drop hits: 0, then 20, then 40.
            if (got.hasMore) next.push_back({o.host, o.hostId, o.offset + ChatSearchCategory::pageSize});
        } catch (const std::exception& e) {
            const auto name = o.host ? o.host->hostNameText() : qs(o.hostId);
            failures << name + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    }
    // Newest chat first within this page; the stable sort keeps one chat's hits in the order its
    // host gave them.
    std::stable_sort(hits.begin(), hits.end(), [](const ChatHit& a, const ChatHit& b) { return a.lastActivity > b.lastActivity; });
    for (auto& h : hits) page.results.push_back(std::move(h.result));
    if (!failures.isEmpty()) page.error = failures.join(QStringLiteral("\n"));
    if (!next.empty())
        page.next = [query, next, directory]() { return chatPage(query, next, directory); };
    co_return page;
}

} // namespace

SearchResults WorkspaceSearchCategory::search(const QString& query) const {
    std::vector<SearchResult> out;
    if (!directory_) return out;
    auto items = directory_->sidebarItems();
    std::erase_if(items, [&](const SidebarItem& i) { return !i.matches(query); });
    // Project order comes first because a group header is shown wherever the group changes from
    // one result to the next; within a project the latest activity leads.
    std::stable_sort(items.begin(), items.end(), [](const SidebarItem& a, const SidebarItem& b) {
        const int c = standardCompare(qs(a.projectName), qs(b.projectName));
        if (c != 0) return c < 0;
        return a.workspace.lastActivityAt > b.workspace.lastActivityAt;
    });
    const bool showsHosts = directory_->showsHosts();
    for (const auto& i : items) {
        SearchResult r;
        r.id = "workspace:" + i.hostId + "/" + i.workspace.id;
        r.title = mgkit::title(i.workspace);
        QStringList tags;
        for (const auto& t : i.workspace.tags) tags << qs(t);
        r.detail = tags.join(QStringLiteral(", "));
        r.symbol = i.workspace.isMain ? QStringLiteral("house") : symbol();
        r.group = qs(i.projectLabel()) + (showsHosts ? dot + qs(i.hostName) : QString());
        r.target = SearchTarget{SearchTarget::Workspace{i.selection()}};
        out.push_back(std::move(r));
    }
    return out;
}

SearchResults ChatSearchCategory::search(const QString& query) const {
    std::vector<HostOffset> offsets;
    // The hosts are fixed when the query is made, so one that connects later joins with the next
    // search.
    if (directory_)
        for (auto* h : directory_->hosts())
            if (h->isConnected()) offsets.push_back({h, h->id(), 0});
    QPointer<HostDirectory> directory = directory_;
    return SearchPageFunction([query, offsets, directory]() { return chatPage(query, offsets, directory); });
}

SearchResults SettingsSearchCategory::search(const QString& query) const {
    std::vector<SearchResult> out;
    for (const auto& s : settings_) {
        // The location is shown in the result but not searched.
        const bool found = matchesFolded(s.title, query) ||
                           std::any_of(s.keywords.begin(), s.keywords.end(), [&](const QString& k) { return matchesFolded(k, query); });
        if (!found) continue;
        SearchResult r;
        r.id = "setting:" + s.id.toStdString();
        r.title = s.title;
        r.detail = s.location;
        r.symbol = s.symbol;
        r.target = SearchTarget{SearchTarget::Setting{s.id}};
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace mgkit
