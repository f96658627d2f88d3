/*
 * Builds the nested item list in two phases. The first indexes the items by id and links each one
 * to its orchestrator, skipping links that are part of a same-project loop. The second walks those
 * links from each remaining root and copies the delegated items into place. Lookups use pointers
 * into the caller's vector, so the roots are moved out only after all the copying is done.
 */
#include "MGKit/Sidebar/SidebarTree.hpp"

#include <map>
#include <set>
#include <string>

namespace mgkit {

namespace {

// Both maps point at items in the vector that roots() owns, so that vector must not grow or have
// its items moved while these lookups are in use.
struct Delegation {
    std::map<std::string, const SidebarItem*> index; // the first item of each key
    std::map<std::string, std::vector<const SidebarItem*>> children; // by orchestrator key
    const SidebarTree::Sort* sort = nullptr;

    // Null both when the item names no orchestrator and when the named one isn't among the items;
    // either way the item stays a root.
    const SidebarItem* orchestrator(const SidebarItem& item) const {
        auto key = item.orchestratorItemId();
        if (!key) return nullptr;
        auto it = index.find(*key);
        return it == index.end() ? nullptr : it->second;
    }

    // Following the same-project orchestrators from `item` comes back to it.
    bool loops(const SidebarItem& item) const {
        std::set<std::string> seen;
        const SidebarItem* at = &item;
        // With A driven by B, B by C and C by B, the walk from B returns to B, so B and C count as
        // loops. From A it meets B a second time and stops with false, so A still nests under B.
        while (const auto* o = orchestrator(*at)) {
            // A link into another project never hides an item, so a loop through it can't make one
            // disappear.
            if (o->workspace.projectId != at->workspace.projectId) return false;
            if (o->id() == item.id()) return true;
            if (!seen.insert(o->id()).second) return false; // a loop further up, not through item
            at = o;
        }
        return false;
    }

    // `visited` holds the ids on the path from the root down to `item`. Each child gets its own
    // extended copy, so one branch never blocks a sibling's.
    std::vector<SidebarItem> delegatedOf(const SidebarItem& item, const std::set<std::string>& visited) const {
        auto found = children.find(item.id());
        if (found == children.end()) return {};
        std::vector<SidebarItem> group;
        for (const auto* c : found->second) group.push_back(*c);
        std::vector<SidebarItem> out;
        for (auto& child : (*sort)(std::move(group))) {
            const auto key = child.id();
            if (visited.contains(key)) continue;
            if (child.workspace.projectId == item.workspace.projectId) {
                auto inner = visited;
                inner.insert(key);
                child.delegated = delegatedOf(child, inner);
            } else {
                // A tracked copy isn't descended into: what it delegates is nested at its own
                // place.
                child.subagents.clear();
                child.chats.clear();
                child.panels.clear();
                child.isTracked = true;
            }
            out.push_back(std::move(child));
        }
        return out;
    }
};

} // namespace

std::vector<SidebarItem> SidebarTree::roots(std::vector<SidebarItem> items, const Sort& sort) {
    Delegation d;
    d.sort = &sort;
    for (const auto& i : items) d.index.emplace(i.id(), &i);
    std::set<std::string> nested;
    for (const auto& i : items) {
        const auto* o = d.orchestrator(i);
        if (!o || d.loops(i)) continue;
        d.children[o->id()].push_back(&i);
        // If A in project P drives B in P and C in Q, only B is marked nested. C stays a root and
        // also gets a tracked copy under A.
        if (o->workspace.projectId == i.workspace.projectId) nested.insert(i.id());
    }
    // Every root's delegated copies are taken before any root is moved out: a tracked copy can
    // be of an item that is a root itself.
    std::vector<std::pair<std::size_t, std::vector<SidebarItem>>> kept;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const auto& i = items[k];
        const auto id = i.id();
        if (nested.contains(id)) continue;
        kept.emplace_back(k, d.delegatedOf(i, {id}));
    }
    std::vector<SidebarItem> out;
    out.reserve(kept.size());
    for (auto& [k, delegated] : kept) {
        out.push_back(std::move(items[k]));
        out.back().delegated = std::move(delegated);
    }
    return out;
}

} // namespace mgkit
