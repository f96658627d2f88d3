// The edits of a workspace's arrangement and its reconciling with the tabs that exist. Every
// tree edit goes through compactMap, so a pane that empties drops out and its sibling takes the
// place of their split.
#include <QUuid>

#include "MGKit/Layout/TabPlacement.hpp"
#include "MGKit/Layout/WorkspaceLayout.hpp"

namespace mgkit {

namespace {

bool listed(const std::vector<WorkspaceTab>& tabs, const WorkspaceTab& t) {
    return std::find(tabs.begin(), tabs.end(), t) != tabs.end();
}

std::string freshPaneId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString(); }

} // namespace

// Rebuilds the tree from its leaves up: `f` answers for each pane, the first side before the
// second. A split stays only when both sides give a tree; otherwise the one left is returned in
// its place, and none when no pane is left. This tree itself is not changed.
std::optional<PaneTree> PaneTree::compactMap(const std::function<std::optional<PaneTree>(const Pane&)>& f) const {
    if (const auto* p = leaf()) return f(*p);
    auto a = first().compactMap(f);
    auto b = second().compactMap(f);
    if (a && b) return split(axis(), std::move(*a), std::move(*b));
    if (a) return a;
    return b;
}

std::optional<PaneTree> PaneTree::filter(const TabTest& keep) const {
    return compactMap([&](const Pane& p) -> std::optional<PaneTree> {
        if (auto kept = p.filter(keep)) return PaneTree(std::move(*kept));
        return std::nullopt;
    });
}

std::optional<PaneTree> PaneTree::removing(const WorkspaceTab& tab) const {
    return filter([&](const WorkspaceTab& t) { return t != tab; });
}

std::optional<PaneTree> PaneTree::updating(const std::string& paneId,
                                           const std::function<std::optional<PaneTree>(const Pane&)>& change) const {
    // A `change` that returns none removes the pane, and one that returns a split nests it where
    // the pane was. An unknown id yields an equal tree, with no sign that nothing matched.
    return compactMap([&](const Pane& p) -> std::optional<PaneTree> {
        if (p.id == paneId) return change(p);
        return PaneTree(p);
    });
}

// The pane named by `paneId` becomes a split of itself and the new pane, so only that pane's room
// is divided. When the id is not in the tree the new pane is silently left out; callers check
// first.
PaneTree PaneTree::inserting(Pane pane, PaneEdge edge, const std::string& paneId) const {
    auto out = updating(paneId, [&](const Pane& old) -> std::optional<PaneTree> {
        if (isLeading(edge)) return split(mgkit::axis(edge), PaneTree(pane), PaneTree(old));
        return split(mgkit::axis(edge), PaneTree(old), PaneTree(pane));
    });
    return out ? std::move(*out) : *this;
}

// ---- edits ----

namespace {

// Changes the pane with that id in place.
void editPane(std::optional<PaneTree>& tree, const std::string& id, const std::function<void(Pane&)>& edit) {
    if (!tree) return;
    tree = tree->updating(id, [&](const Pane& p) -> std::optional<PaneTree> {
        // The tree's nodes are shared and const, so the edit works on a copy and the rebuilt tree
        // replaces the old one.
        auto copy = p;
        edit(copy);
        return PaneTree(std::move(copy));
    });
}

} // namespace

// Makes the tab its pane's selected one and takes away an agent panel shown over it, since
// Pane::shown() prefers that panel. The layout's own `selected` is left to the caller.
void WorkspaceLayout::show(const WorkspaceTab& tab) {
    if (!panes) return;
    auto holder = panes->paneContaining(tab);
    if (!holder) return;
    editPane(panes, holder->id, [&](Pane& p) {
        p.selected = tab;
        p.shownPanel.reset();
    });
}

void WorkspaceLayout::select(const WorkspaceTab& tab, const std::optional<std::string>& paneId) {
    // An agent panel shown over a different pane than the one asked for is taken off there first.
    // Otherwise the shows() check below would return early and leave it where it was.
    if (tab.isAgentPanel() && paneId && panes) {
        auto over = panes->paneShowing(tab);
        if (over && over->id != *paneId && !panes->contains(tab))
            editPane(panes, over->id, [](Pane& p) { p.shownPanel.reset(); });
    }
    const auto previous = selected;
    if (!panes) {
        selected = tab;
        return;
    }
    // A tab that a pane already holds is selected where it is; `paneId` does not move it.
    if (panes->contains(tab)) {
        selected = tab;
        show(tab);
        return;
    }
    if (panes->shows(tab)) {
        selected = tab;
        return;
    }
    // The target is the named pane, else the pane showing the previous selection, else the first
    // one. A tree has at least one leaf, so front() exists.
    std::optional<Pane> target;
    if (paneId) target = panes->pane(*paneId);
    if (!target && previous) target = panes->paneShowing(*previous);
    if (!target) target = panes->panes().front();
    editPane(panes, target->id, [&](Pane& p) {
        if (tab.isAgentPanel())
            p.shownPanel = tab.name();
        else
            p.tabs.push_back(tab);
    });
    selected = tab;
    show(tab);
}

// Drops the tabs that are gone, adds the new ones and then settles the selection. With panes [A,
// B] and [C], C selected and the tabs A, C, D, the result is [A] and [C, D] with C still selected.
WorkspaceLayout WorkspaceLayout::resolved(const std::vector<WorkspaceTab>& tabs) const {
    WorkspaceLayout out{panels, std::nullopt, std::nullopt, browserURL};
    std::optional<WorkspaceTab> keep;
    if (selected && listed(tabs, *selected)) keep = selected;
    std::optional<PaneTree> tree;
    if (panes) tree = panes->filter([&](const WorkspaceTab& t) { return listed(tabs, t); });

    std::vector<WorkspaceTab> missing;
    const auto present = tree ? tree->tabs() : std::vector<WorkspaceTab>{};
    // Agent panels are not given a place of their own here, and a tab listed twice is added once.
    for (const auto& t : tabs)
        if (!t.isAgentPanel() && !listed(present, t) && !listed(missing, t)) missing.push_back(t);
    // Only a selected agent panel gets here: any other listed tab would already be in `missing`
    // when no tree is left. It becomes the root pane's one tab.
    if (!tree && keep && missing.empty()) missing.push_back(*keep);

    // Looks for the selection in the old tree, as its tab may have been filtered out, and then for
    // the same pane id in the new tree.
    auto anchorOf = [&](const PaneTree& current) -> Pane {
        if (selected && panes)
            if (auto old = panes->paneShowing(*selected))
                if (auto now = current.pane(old->id)) return *now;
        return current.panes().front();
    };

    if (!missing.empty()) {
        if (!tree) {
            tree = PaneTree(Pane::make(Pane::rootId, missing));
        } else {
            const auto anchor = anchorOf(*tree);
            editPane(tree, anchor.id, [&](Pane& p) { p.tabs.insert(p.tabs.end(), missing.begin(), missing.end()); });
        }
    }
    if (!tree) return out;
    out.panes = tree;
    // Asked again after the additions, because the tree may only now have been made.
    const auto anchor = anchorOf(*tree);
    if (keep)
        out.select(*keep, anchor.id);
    else
        out.selected = anchor.shown();
    return out;
}

WorkspaceLayout WorkspaceLayout::following(const std::optional<WorkspaceTab>& tab,
                                           const std::vector<WorkspaceTab>& tabs) const {
    auto out = resolved(tabs);
    if (tab && listed(tabs, *tab)) out.select(*tab);
    return out;
}

WorkspaceLayout WorkspaceLayout::hiding(const std::set<WorkspaceTab>& hidden) const {
    WorkspaceLayout out{panels, selected, std::nullopt, browserURL};
    if (panes) out.panes = panes->filter([&](const WorkspaceTab& t) { return !hidden.contains(t); });
    if (!selected || !hidden.contains(*selected)) return out;
    out.selected.reset();
    // A hidden selection passes to what its old pane still shows, or to the first pane when that
    // one went too. With every tab hidden, both `panes` and `selected` end up empty.
    if (panes)
        if (auto old = panes->paneShowing(*selected); old && out.panes)
            if (auto now = out.panes->pane(old->id)) {
                out.selected = now->shown();
                return out;
            }
    if (out.panes) out.selected = out.panes->panes().front().shown();
    return out;
}

// `index` counts positions in the target pane as it is before the move, and may equal its size to
// mean the end.
bool WorkspaceLayout::move(const WorkspaceTab& tab, const std::string& paneId, std::size_t index) {
    if (!panes) return false;
    auto target = panes->pane(paneId);
    if (!target || index > target->tabs.size()) return false;
    // Removing a pane's only tab would drop the pane it is to be put back into, so here the tab is
    // just selected.
    if (target->tabs.size() == 1 && target->tabs.front() == tab) {
        selected = tab;
        show(tab);
        return true;
    }
    auto at = std::find(target->tabs.begin(), target->tabs.end(), tab);
    // Taking the tab out shifts the later ones down by one. Moving A to index 3 in [A, B, C]
    // inserts at 2 of [B, C], giving [B, C, A].
    if (at != target->tabs.end() && static_cast<std::size_t>(at - target->tabs.begin()) < index) --index;
    auto tree = panes->removing(tab);
    // The target still holds another tab, so the tree and the pane survive the removal.
    editPane(tree, paneId, [&](Pane& p) {
        p.tabs.insert(p.tabs.begin() + static_cast<std::ptrdiff_t>(std::min(index, p.tabs.size())), tab);
    });
    panes = std::move(tree);
    selected = tab;
    show(tab);
    return true;
}

// Refuses only splitting a pane's sole tab off that same pane. A missing tree or an unknown pane
// answers true here; split() checks those itself.
bool WorkspaceLayout::canSplit(const WorkspaceTab& tab, const std::string& paneId) const {
    if (!panes) return true;
    auto p = panes->pane(paneId);
    return !(p && p->tabs.size() == 1 && p->tabs.front() == tab);
}

bool WorkspaceLayout::split(const WorkspaceTab& tab, PaneEdge edge, const std::string& paneId) {
    if (!panes || !canSplit(tab, paneId) || !panes->pane(paneId)) return false;
    // Removal comes before insertion, so the tab never sits in two panes.
    auto tree = panes->removing(tab);
    if (!tree || !tree->pane(paneId)) return false;
    panes = tree->inserting(Pane::make(freshPaneId(), {tab}), edge, paneId);
    selected = tab;
    show(tab);
    return true;
}

bool WorkspaceLayout::closePane(const std::string& paneId) {
    if (!panes || !panes->isSplit()) return false;
    auto closed = panes->pane(paneId);
    if (!closed) return false;
    auto tree = panes->updating(paneId, [](const Pane&) { return std::nullopt; });
    if (!tree) return false;
    // The closed pane's tabs go to the end of the first remaining pane, so none is lost. An agent
    // panel shown over the closed pane is not carried along.
    const auto first = tree->panes().front();
    editPane(tree, first.id, [&](Pane& p) { p.tabs.insert(p.tabs.end(), closed->tabs.begin(), closed->tabs.end()); });
    panes = std::move(tree);
    if (selected && *selected == closed->shown()) selected = panes->panes().front().shown();
    return true;
}

// The holder is looked up before the removal, since afterwards no pane has the tab. If that pane
// survives, what it now shows becomes the selection.
void WorkspaceLayout::removeTab(const WorkspaceTab& tab) {
    std::optional<Pane> holder;
    if (panes) {
        holder = panes->paneContaining(tab);
        panes = panes->removing(tab);
    }
    if (selected != tab) return;
    if (!panes) {
        selected.reset();
        return;
    }
    if (holder)
        if (auto now = panes->pane(holder->id)) {
            selected = now->shown();
            return;
        }
    selected = panes->panes().front().shown();
}

// select() leaves a tab in the pane that holds it, so a tab sitting in another pane is moved to
// the end of the named one. If there is nothing to move or the move fails, a plain select()
// follows.
void selectMade(WorkspaceLayout& layout, const WorkspaceTab& tab, const std::optional<std::string>& paneId) {
    if (paneId && layout.panes)
        if (auto target = layout.panes->pane(*paneId)) {
            auto holder = layout.panes->paneContaining(tab);
            if (holder && holder->id != target->id && layout.move(tab, target->id, target->tabs.size())) return;
        }
    layout.select(tab, paneId);
}

} // namespace mgkit
