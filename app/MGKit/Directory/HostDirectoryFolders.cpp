// Folders across hosts: where a member sits, how many levels it brings, where it may go, and
// the moves, renames and removals. A project folder is one folder for the user but a copy on
// each host that has its path; every operation on it is done to each copy.
#include <algorithm>
#include <memory>

#include <QPointer>

#include "MGKit/Client/RequestFailure.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/StandardCompare.hpp"

namespace mgkit {

namespace {

// The returned pointer leads into the map itself, or is null for an unknown id. It holds only
// while the entry stays in the table, so copy what you need before a co_await.
template <class T>
const T* find(const std::map<std::string, T>& table, const std::string& id) {
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

// A total order of names: as files sort, then by text for names that differ only in case.
int compareNames(const std::string& a, const std::string& b) {
    if (a == b) return 0;
    // standardCompare may give 0 for names with different text, so plain text order settles the
    // tie. Without that, precedes would take two distinct folders for one and go on to compare the
    // levels below them.
    if (auto c = standardCompare(qs(a), qs(b)); c != 0) return c;
    return a < b ? -1 : 1;
}

} // namespace

// ---- FolderMember ----

std::optional<FolderMember> FolderMember::of(const SidebarGroup& group) {
    if (!group.hostId) return std::nullopt;
    // The folder is tested before the project, so a group that carries both stands for its folder.
    if (group.folder) return folder(*group.hostId, group.folder->id);
    if (group.projectId) return project(*group.hostId, *group.projectId);
    return std::nullopt;
}

// Writes kind, host id and record id, for example "folder:h1/f7". The words must stay the same as
// those tested in fromPayload, or a member written here no longer parses there.
std::string FolderMember::payload() const {
    const char* word = kind == Case::workspace ? "workspace:" : kind == Case::project ? "project:" : "folder:";
    return word + hostId + "/" + recordId;
}

std::optional<FolderMember> FolderMember::fromPayload(std::string_view text) {
    auto colon = text.find(':');
    // There must be text on both sides of the first colon: "folder:" and ":h1/f7" are both
    // refused.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    auto word = text.substr(0, colon);
    // The same id parser serves all three kinds, so for a project or folder the field workspaceId
    // holds the project or folder id.
    auto ids = WorkspaceSelection::fromItemId(text.substr(colon + 1));
    if (!ids) return std::nullopt;
    if (word == "workspace") return workspace(std::move(*ids));
    if (word == "project") return project(std::move(ids->hostId), std::move(ids->workspaceId));
    if (word == "folder") return folder(std::move(ids->hostId), std::move(ids->workspaceId));
    return std::nullopt;
}

// ---- where members sit ----

std::optional<std::string> HostDirectory::containingFolderId(const FolderMember& m) const {
    // An empty result means the top level, but also an unknown host or record; the result alone
    // does not tell these apart.
    auto* h = host(m.hostId);
    if (!h) return std::nullopt;
    switch (m.kind) {
    case FolderMember::Case::workspace:
        if (const auto* w = find(h->workspaces(), m.recordId)) return w->folderId;
        break;
    case FolderMember::Case::project:
        if (const auto* p = find(h->projects(), m.recordId)) return p->folderId;
        break;
    case FolderMember::Case::folder:
        if (const auto* f = find(h->folders(), m.recordId)) return f->parentId;
        break;
    }
    return std::nullopt;
}

// Gives the project a member is bound to. Projects and project folders have none, and moveTargets,
// move, moveToNewFolder and dropTarget use that to choose between the folders inside a project and
// the project folders shared across hosts. An unknown host or record gives nothing too.
std::optional<std::string> HostDirectory::scope(const FolderMember& m) const {
    auto* h = host(m.hostId);
    if (!h) return std::nullopt;
    if (m.kind == FolderMember::Case::workspace) {
        if (const auto* w = find(h->workspaces(), m.recordId)) return w->projectId;
    } else if (m.kind == FolderMember::Case::folder) {
        if (const auto* f = find(h->folders(), m.recordId)) return f->projectId;
    }
    return std::nullopt;
}

int HostDirectory::height(const FolderMember& m) const {
    auto* h = host(m.hostId);
    // Workspaces and projects add no folder level of their own, so they count as 0.
    if (!h || m.kind != FolderMember::Case::folder) return 0;
    const auto* f = find(h->folders(), m.recordId);
    if (!f) return 0;
    if (f->projectId) return h->height(*f);
    // Moving a project folder moves every copy, so it is as tall as its tallest copy.
    const auto path = h->folderPath(*f);
    int tallest = 0;
    // Hosts are not filtered by connection here, so a tall copy on a disconnected host limits the
    // move as well. Copies of height 1 and 3 give 3.
    for (auto* other : hosts_)
        if (auto copy = other->projectFolder(path)) tallest = std::max(tallest, other->height(*copy));
    return tallest;
}

std::optional<FolderPath> HostDirectory::containingFolderPath(const FolderMember& m) const {
    auto* h = host(m.hostId);
    if (!h) return std::nullopt;
    auto chain = h->folderChain(containingFolderId(m));
    // The top level is reported as no path, not as a path without names; moveToNewFolder turns it
    // into an empty path where it needs one.
    if (chain.empty()) return std::nullopt;
    FolderPath path;
    for (const auto& f : chain) path.names.push_back(f.name);
    return path;
}

// Compares level by level, and a path that is the start of another comes first. A parent is thus
// followed by its subtree: Work, Work/A, Work/B, Zoo.
bool HostDirectory::precedes(const FolderPath& a, const FolderPath& b) {
    const auto n = std::min(a.names.size(), b.names.size());
    for (std::size_t i = 0; i < n; ++i)
        if (auto c = compareNames(a.names[i], b.names[i]); c != 0) return c < 0;
    return a.names.size() < b.names.size();
}

std::vector<FolderPath> HostDirectory::projectFolderPaths() const {
    std::vector<FolderPath> out;
    for (auto* h : hosts_)
        for (auto& p : h->projectFolderPaths())
            if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(std::move(p));
    std::stable_sort(out.begin(), out.end(), precedes);
    return out;
}

// ---- where members may go ----

std::vector<FolderTarget> HostDirectory::moveTargets(const FolderMember& m) const {
    // Lists the folders a member may enter, with the one it sits in marked as current. The top
    // level is not in the list; it is expressed by passing move no target.
    auto* h = host(m.hostId);
    if (!h) return {};
    const Folder* own = nullptr;
    // The test also sets own. A folder its host no longer has gets no targets, while for
    // workspaces and projects own stays null and the search goes on.
    if (m.kind == FolderMember::Case::folder && !(own = find(h->folders(), m.recordId))) return {};
    const int tall = height(m);
    if (auto s = scope(m)) return workspaceFolderTargets(m, *s, tall, *h);

    std::optional<FolderPath> ownPath;
    if (own) ownPath = h->folderPath(*own);
    const auto current = containingFolderPath(m);
    std::vector<FolderTarget> out;
    for (auto& p : projectFolderPaths()) {
        // The depth of the target plus the levels brought along must stay within the limit. If the
        // limit were 3, a folder 2 levels tall could enter depth 1 (1 + 2 = 3) but not depth 2 (2
        // + 2 = 4).
        if (static_cast<int>(p.depth()) + tall > folderMaxDepth) continue;
        // Leaves out paths within the moved folder, as a folder placed there would become its own
        // ancestor.
        if (ownPath && ownPath->contains(p)) continue;
        FolderTarget t;
        // The id stays empty when the path exists only on other hosts. moveToProjectFolder works
        // from the path and asks the host for the id, so such a target is still usable.
        if (auto f = h->projectFolder(p)) t.folderId = f->id;
        // This has to come before p is moved into the target on the next line.
        t.isCurrent = current && *current == p;
        t.path = std::move(p);
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<FolderTarget> HostDirectory::workspaceFolderTargets(const FolderMember& m, const std::string& scope,
                                                                int height, const HostModel& h) const {
    std::vector<FolderTarget> out;
    const auto containing = containingFolderId(m);
    const std::optional<std::string> moved =
        m.kind == FolderMember::Case::folder ? std::optional(m.recordId) : std::nullopt;
    // The depth bound also ends a cyclic tree from the host.
    auto visit = [&](auto& self, const std::optional<std::string>& parentId, int depth, const FolderPath& path) -> void {
        // Here depth is the level of the folders about to be listed. Once the member does not fit
        // at that level, it fits nowhere deeper either, so the whole branch ends.
        if (depth + height > folderMaxDepth) return;
        std::vector<Folder> children;
        // Skipping the moved folder also leaves out its subtree, which is reached only through it.
        // For a workspace, moved is empty and no folder is skipped.
        for (const auto& [id, f] : h.folders())
            if (f.parentId == parentId && f.projectId == scope && id != moved) children.push_back(f);
        // The table is read in id order and the sort is stable, so siblings whose names compare
        // equal keep a fixed order.
        std::stable_sort(children.begin(), children.end(),
                         [](const Folder& a, const Folder& b) { return standardCompare(qs(a.name), qs(b.name)) < 0; });
        for (const auto& c : children) {
            auto p = path.appending(c.name);
            // The parent is added before the recursion, so the list reads from top to bottom like
            // an unfolded tree.
            out.push_back(FolderTarget{p, c.id, containing == c.id});
            self(self, std::optional(c.id), depth + 1, p);
        }
    };
    visit(visit, std::nullopt, 1, FolderPath());
    return out;
}

bool HostDirectory::canMoveToNewFolder(const FolderMember& m) const {
    auto* h = host(m.hostId);
    if (!h) return false;
    // The new folder is made where the member sits now, so the levels above it, the new one and
    // those it brings must fit together. A workspace two folders deep needs 0 + 2 + 1 = 3.
    const auto levels = static_cast<int>(h->folderChain(containingFolderId(m)).size());
    return height(m) + levels + 1 <= folderMaxDepth;
}

std::vector<std::pair<HostModel*, Folder>> HostDirectory::projectFolderCopies(const FolderPath& path,
                                                                            const std::string& hostId) const {
    std::vector<std::pair<HostModel*, Folder>> out;
    for (auto* h : hosts_) {
        // The host named by hostId is kept even when it is not connected, so the operation is
        // still tried there. Other disconnected hosts are passed over and their copies stay as
        // they are.
        if (!h->isConnected() && h->id() != hostId) continue;
        if (auto f = h->projectFolder(path)) out.emplace_back(h, std::move(*f));
    }
    return out;
}

// ---- changing folders ----

namespace {

// Shared by all runCopy tasks of one forEachCopy call. The error stays null when every copy
// succeeds, and failures after the first are dropped.
struct CopyRun {
    std::exception_ptr firstError;
};

// Stores an exception instead of letting it out, so that forEachCopy can go on to await the
// remaining copies. The parameters are held by value because the coroutine outlives the loop step
// that starts it.
QCoro::Task<void> runCopy(std::function<QCoro::Task<void>(HostModel&, Folder)> body, QPointer<HostModel> host,
                          Folder copy, std::shared_ptr<CopyRun> run) {
    try {
        // A host that has been deleted counts as a failed copy, not as one that is done.
        if (!host) throw HostConnectionError::closed();
        co_await body(*host, std::move(copy));
    } catch (...) {
        if (!run->firstError) run->firstError = std::current_exception();
    }
}

} // namespace

QCoro::Task<void> HostDirectory::forEachCopy(Folder folder, std::string hostId, CopyBody body) {
    auto* h = host(hostId);
    if (!h) co_return;
    // A folder inside a project lives on one host, so the body runs once and its exception goes
    // straight to the caller.
    if (folder.projectId) {
        co_await body(*h, std::move(folder));
        co_return;
    }
    // All copies at once; every one is awaited, then the first failure to arrive is thrown.
    auto run = std::make_shared<CopyRun>();
    std::vector<QCoro::Task<void>> children;
    // QCoro tasks start when they are created, so this loop already sets the work going. Each body
    // receives that host's own folder record and must use its id, not the id of the folder passed
    // in.
    for (auto& [copyHost, copy] : projectFolderCopies(h->folderPath(folder), hostId))
        children.push_back(runCopy(body, QPointer<HostModel>(copyHost), std::move(copy), run));
    for (auto& c : children) co_await c;
    // Nothing is undone for the copies that succeeded, so after an error the hosts may hold
    // different states.
    if (run->firstError) std::rethrow_exception(run->firstError);
}

QCoro::Task<void> HostDirectory::move(FolderMember member, std::optional<FolderTarget> target) {
    // Named locals: g++ 12 frees conditional-expression temporaries in co_await arguments wrongly.
    std::optional<std::string> folderId;
    std::optional<FolderPath> path;
    if (target) {
        folderId = target->folderId;
        path = target->path;
    }
    // Inside a project the folder id is enough. Project folders go by path, because the id in the
    // target belongs to the member's own host alone.
    if (scope(member))
        co_await moveToFolder(std::move(member), std::move(folderId));
    else
        co_await moveToProjectFolder(std::move(member), std::move(path));
}

QCoro::Task<void> HostDirectory::moveToFolder(FolderMember m, std::optional<std::string> folderId) {
    auto* h = host(m.hostId);
    // Nothing is sent when the member already sits there; two empty ids mean that it is at the top
    // level and stays there.
    if (!h || containingFolderId(m) == folderId) co_return;
    // Not a switch: g++ 12 mishandles co_await inside switch cases.
    if (m.kind == FolderMember::Case::workspace)
        co_await h->moveWorkspace(m.recordId, std::move(folderId));
    else if (m.kind == FolderMember::Case::project)
        co_await h->moveProject(m.recordId, std::move(folderId));
    else
        co_await h->moveFolder(m.recordId, std::move(folderId));
}

QCoro::Task<void> HostDirectory::moveToProjectFolder(FolderMember m, std::optional<FolderPath> path) {
    QPointer<HostModel> h(host(m.hostId));
    if (!h) co_return;
    if (m.kind == FolderMember::Case::project) {
        auto targetId = co_await h->makeProjectFolderId(path);
        if (!h) throw HostConnectionError::closed();
        // Looked up only after the wait, since the host's records may have changed in the
        // meantime. A project that is no longer listed is treated as being at the top level.
        const auto* p = find(h->projects(), m.recordId);
        const auto current = p ? p->folderId : std::nullopt;
        if (current == targetId) co_return;
        co_await h->moveProject(m.recordId, targetId);
    } else if (m.kind == FolderMember::Case::folder) {
        const auto* f = find(h->folders(), m.recordId);
        if (!f) co_return;
        CopyBody body = [path](HostModel& copyHost, Folder copy) -> QCoro::Task<void> {
            // The inner coroutine gets everything as parameters, which live in its own frame.
            // Captures would live in the closure, which can be gone by the time the coroutine
            // resumes. The host is guarded because it may be deleted while the folder id is
            // fetched.
            return [](QPointer<HostModel> on, Folder copy, std::optional<FolderPath> path) -> QCoro::Task<void> {
                auto targetId = co_await on->makeProjectFolderId(std::move(path));
                if (!on) throw HostConnectionError::closed();
                // Checked for each copy by itself, as one host's copy may already be in place
                // while another's is not.
                if (copy.parentId == targetId) co_return;
                co_await on->moveFolder(copy.id, std::move(targetId));
            }(&copyHost, std::move(copy), path);
        };
        // Copies the record out of the host's table, so that later changes to the table cannot
        // affect the running operation.
        Folder held = *f;
        co_await forEachCopy(std::move(held), m.hostId, std::move(body));
    }
}

QCoro::Task<void> HostDirectory::moveToNewFolder(FolderMember member, std::string name) {
    QPointer<HostModel> h(host(member.hostId));
    if (!h) co_return;
    if (auto s = scope(member)) {
        auto parentId = containingFolderId(member);
        // The folder must exist first, because moveToFolder needs its id. It is made in the
        // member's current folder, so the member ends up one level deeper.
        auto folder = co_await h->createFolder(std::move(name), std::move(parentId), *s);
        co_await moveToFolder(std::move(member), folder.id);
        co_return;
    }
    // No folder is made here; moveToProjectFolder resolves the path on each host concerned. From
    // Work the name New gives Work/New, and from the top level just New.
    auto path = containingFolderPath(member).value_or(FolderPath()).appending(std::move(name));
    co_await moveToProjectFolder(std::move(member), std::move(path));
}

QCoro::Task<void> HostDirectory::renameFolder(Folder folder, std::string hostId, std::string name) {
    // The body is a named local: g++ 12 destroys temporaries of a co_await operand twice.
    CopyBody body = [name](HostModel& h, Folder copy) { return h.renameFolder(copy.id, name); };
    co_await forEachCopy(std::move(folder), std::move(hostId), std::move(body));
}

QCoro::Task<void> HostDirectory::removeFolder(Folder folder, std::string hostId) {
    CopyBody body = [](HostModel& h, Folder copy) { return h.removeFolder(copy.id); };
    co_await forEachCopy(std::move(folder), std::move(hostId), std::move(body));
}

// ---- drops on sidebar groups ----

std::function<QCoro::Task<void>()> HostDirectory::dropTarget(const FolderMember& m, const SidebarGroup& group) {
    // Nothing changes until the returned function is called. An empty function means that the
    // group does not take this member or that the member is already there.
    const auto s = scope(m);
    auto moveTo = [this, m](std::optional<FolderTarget> t) -> std::function<QCoro::Task<void>()> {
        return [this, m, t] { return move(m, t); };
    };
    // The group has to match an entry of moveTargets, so the depth limit and the ban on a folder
    // entering itself hold for drops too.
    auto firstTarget = [&](auto pred) -> std::function<QCoro::Task<void>()> {
        auto targets = moveTargets(m);
        auto it = std::find_if(targets.begin(), targets.end(), pred);
        if (it == targets.end() || it->isCurrent) return {};
        return moveTo(*it);
    };

    if (group.key == GroupKey::tag) {
        if (m.kind != FolderMember::Case::workspace) return {};
        auto* h = host(m.hostId);
        const auto* w = h ? find(h->workspaces(), m.recordId) : nullptr;
        if (!w || std::find(w->tags.begin(), w->tags.end(), group.value) != w->tags.end()) return {};
        // The patch carries the whole tag list as it stood when the drop was examined: tags a and
        // b dropped on c give a, b, c.
        WorkspacePatch patch;
        patch.tags = w->tags;
        patch.tags->push_back(group.value);
        QPointer<HostModel> on(h);
        auto id = m.recordId;
        return [on, id, patch]() -> QCoro::Task<void> {
            if (!on) throw HostConnectionError::closed();
            return on->updateWorkspace(id, patch);
        };
    }
    if (group.folderPath) {
        if (s) return {};
        return firstTarget([&](const FolderTarget& t) { return t.path == *group.folderPath; });
    }
    if (group.folder) {
        // Comparing the project with the scope keeps the two kinds of folder apart: a project
        // folder takes members without a scope, a folder inside a project only members of that
        // same project.
        if (!group.hostId || *group.hostId != m.hostId || group.folder->projectId != s) return {};
        return firstTarget([&](const FolderTarget& t) { return t.folderId == group.folder->id; });
    }
    if (group.key == GroupKey::project) {
        // The group of a project takes its own workspaces and folders out of their folders. A
        // project member has no scope, so it does not match a group that names a project.
        if (group.projectId != s || !group.hostId || *group.hostId != m.hostId) return {};
    } else if (s) {
        return {};
    }
    // A member outside any folder has nothing to leave, so the drop is refused.
    if (!containingFolderId(m)) return {};
    return moveTo(std::nullopt);
}

bool HostDirectory::drop(const FolderMember& member, const SidebarGroup& group, std::function<void(const QString&)> failed) {
    auto action = dropTarget(member, group);
    if (!action) return false;
    // Everything is passed as a parameter, because the lambda object is gone after this statement
    // while the coroutine may still be waiting. The caller gets true once the work has started; a
    // later failure is told only through the callback.
    [](std::function<QCoro::Task<void>()> action, std::function<void(const QString&)> failed) -> QCoro::Task<void> {
        const QString failure = co_await failureOf(action());
        if (failed && !failure.isEmpty()) failed(failure);
    }(std::move(action), std::move(failed));
    return true;
}

} // namespace mgkit
