/*
 * Lets a test build sidebar items in one chained expression and read a built tree back as a short
 * string. Setters on the item fixture change the item it holds and return the same object, and a
 * conversion copies that item out wherever a SidebarItem is wanted. The picture overloads work
 * together: the one for nodes descends into groups and passes items on, and an item passes its
 * delegated workspaces to the overload for lists. Functions and constants are inline, so several
 * test sources can include the header without clashing definitions.
 */
#pragma once
// Small sidebar fixtures: items made field by field, and a one-line picture of a tree so a
// table can say what a build should give.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MGKit/Sidebar/SidebarBuilder.hpp"
#include "MGKit/Sidebar/SidebarLayout.hpp"

namespace mgkit::testing {

using mg_proto::domain::AgentActivity;

struct It {
    SidebarItem item;
    // Each argument is moved into the item first and then read back from there, so these lines
    // can't be reordered freely. It("h", "w1") gives host name "h-name", branch "w1", path
    // "/work/w1", project "p" and the doing status.
    It(std::string host, std::string ws, std::string project = "p") {
        item.hostId = std::move(host);
        item.hostName = item.hostId + "-name";
        item.workspace.id = std::move(ws);
        item.workspace.projectId = std::move(project);
        item.workspace.branch = item.workspace.id;
        item.workspace.worktreePath = "/work/" + item.workspace.id;
        item.workspace.status = WorkspaceStatus::Doing;
        item.projectName = item.workspace.projectId;
    }
    // The comma runs the assignment first and then yields *this, which keeps a setter to one
    // return statement. The reference may point to a temporary, so a chain has to be copied or
    // converted within the same expression.
    It& status(WorkspaceStatus s) { return item.workspace.status = s, *this; }
    // Only the displayed name changes; the project id stays, so two items can share a name and
    // still belong to different projects.
    It& name(std::string n) { return item.projectName = std::move(n), *this; }
    It& pinned(bool p = true) { return item.projectPinned = p, *this; }
    It& main() { return item.workspace.isMain = true, *this; }
    It& at(std::int64_t t) { return item.workspace.lastActivityAt = t, *this; }
    It& created(std::int64_t t) { return item.workspace.createdAt = t, *this; }
    It& manual(std::int64_t n) { return item.workspace.manualOrder = n, *this; }
    // Passing nullopt removes the branch that the constructor took from the workspace id.
    It& branch(std::optional<std::string> b) { return item.workspace.branch = std::move(b), *this; }
    It& tags(std::vector<std::string> t) { return item.workspace.tags = std::move(t), *this; }
    // Both fields are set on each call, so activity(a) alone also clears an earlier unread mark.
    It& activity(AgentActivity a, bool unread = false) { return item.activity = a, item.unread = unread, *this; }
    // Folder and tag setters replace the whole list, whereas chat, subagent and panel below add
    // one entry per call.
    It& projectFolders(std::vector<Folder> f) { return item.projectFolders = std::move(f), *this; }
    It& workspaceFolders(std::vector<Folder> f) { return item.workspaceFolders = std::move(f), *this; }
    It& orchestrator(std::string ws) { return item.orchestratorWorkspaceId = std::move(ws), *this; }
    It& chat(std::string id) {
        item.chats.push_back({item.hostId, item.workspace.id, std::move(id), "chat", {}, {}, {}});
        return *this;
    }
    It& subagent(std::string id) {
        // The session id is the fixed "s", whatever chats were added, and the entry goes on the
        // item itself; a test that wants a subagent under a chat fills that chat's own list.
        item.subagents.push_back({item.hostId, item.workspace.id, "s", std::move(id), "sub"});
        return *this;
    }
    It& panel(std::string id) {
        item.panels.push_back({item.hostId, item.workspace.id, std::move(id), "panel", std::nullopt});
        return *this;
    }
    // Being implicit, this lets fixtures stand directly in a vector of items.
    operator SidebarItem() const { return item; }
};

inline Folder dir(std::string id, std::string name) { return Folder{std::move(id), std::move(name), {}, {}, 0}; }

inline SidebarDefinition levels(std::vector<std::pair<GroupKey, GroupOrder>> keys, bool pinnedFirst = true,
                                ItemOrder order = ItemOrder::recent) {
    SidebarDefinition d;
    for (auto [k, o] : keys) d.levels.push_back(GroupLevel::make(k, o));
    d.pinnedFirst = pinnedFirst;
    d.itemOrder = order;
    return d;
}

inline const std::vector<WorkspaceStatus> standardLanes{WorkspaceStatus::Doing, WorkspaceStatus::Review,
                                                        WorkspaceStatus::Done};
inline const std::set<FolderKind> allFolders{FolderKind::project, FolderKind::workspace};

// Groups as "id{children}", items by id, siblings joined with blanks; an item's delegated
// workspaces follow it in angle brackets, a tracked copy is marked with a star.
inline std::string picture(const std::vector<SidebarItem>& items);
// This overload and the one for lists call each other, which is why the list overload is declared
// ahead. An item A with a tracked copy B under it reads "A<B*>".
inline std::string picture(const SidebarItem& i) {
    auto out = i.id() + (i.isTracked ? "*" : "");
    if (!i.delegated.empty()) out += "<" + picture(i.delegated) + ">";
    return out;
}
inline std::string picture(const std::vector<SidebarItem>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : " ") + picture(i);
    return out;
}
inline std::string picture(const std::vector<SidebarNode>& nodes) {
    std::string out;
    for (const auto& n : nodes) {
        if (!out.empty()) out += " ";
        if (const auto* g = n.group())
            out += g->id + "{" + picture(g->children) + "}";
        else
            out += picture(*n.item());
    }
    return out;
}

// A wrong index or an item at that place throws, which fails the test with a message instead of
// reading out of bounds. The result refers into nodes, so the vector must outlive it.
inline const SidebarGroup& groupAt(const std::vector<SidebarNode>& nodes, std::size_t i) {
    if (i >= nodes.size() || !nodes[i].group()) throw std::runtime_error("no group at " + std::to_string(i));
    return *nodes[i].group();
}

} // namespace mgkit::testing
