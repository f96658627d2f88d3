/*
 * Walks the node tree depth first and appends a line for each row it visits. Flattener holds the
 * state of one walk: the collapsed ids, the line ids already given and the growing list. step()
 * hands each sibling to the visit() overload for its type, which adds the row and steps into its
 * children. A group that starts a block marks its lines once its subtree has been added. finish()
 * must run last, because gaps and stems depend on neighbouring lines.
 */
#include "MGKit/Sidebar/SidebarLayout.hpp"

#include <optional>

namespace mgkit {

namespace {

using Entry = std::variant<const SidebarGroup*, const SidebarItem*, const SidebarSubagent*, const SidebarChat*,
                           const SidebarPanel*>;
using Ancestors = std::optional<std::vector<bool>>;

bool isLaneGroup(const SidebarGroup& g) { return g.lane().has_value(); }

// Some group below (through groups only) is a status lane.
bool holdsLane(const SidebarGroup& group) {
    for (const auto& c : group.children)
        if (const auto* g = c.group(); g && (isLaneGroup(*g) || holdsLane(*g))) return true;
    return false;
}

// The entries point into `nodes` and own nothing, so the tree must outlive the walk.
std::vector<Entry> entries(const std::vector<SidebarNode>& nodes) {
    std::vector<Entry> out;
    for (const auto& n : nodes) {
        if (const auto* g = n.group())
            out.emplace_back(g);
        else
            out.emplace_back(n.item());
    }
    return out;
}

template <class T>
void append(std::vector<Entry>& out, const std::vector<T>& rows) {
    for (const auto& r : rows) out.emplace_back(&r);
}

struct Flattener {
    const std::set<std::string>& collapsed;
    std::set<std::string> given;
    std::vector<SidebarLine> lines;

    // A row reached twice (a delegated copy, a workspace in two tag groups) is told apart by
    // the group it stands in.
    std::string lineId(const std::string& base, const std::string& path) {
        // The first row met keeps the plain id. Under group "g" a second "item:h/w" becomes
        // "g#item:h/w", and a third "g#item:h/w#2".
        auto id = base;
        if (given.contains(id)) id = path + "#" + base;
        for (int n = 2; given.contains(id); ++n) id = path + "#" + base + "#" + std::to_string(n);
        given.insert(id);
        return id;
    }

    // The returned reference lasts only until the next add(), which may reallocate the list.
    SidebarLine& add(std::string base, const std::string& path, SidebarLine::Content content, int depth, int narrow,
                     std::optional<SidebarTreeGuide> tree) {
        SidebarLine line;
        line.id = lineId(base, path);
        line.content = std::move(content);
        line.depth = depth;
        line.narrowSteps = narrow;
        line.tree = std::move(tree);
        lines.push_back(std::move(line));
        return lines.back();
    }

    void step(const std::vector<Entry>& list, int depth, const std::string& path, const Ancestors& ancestors,
              bool inBlock, int narrow) {
        const auto n = list.size();
        for (std::size_t i = 0; i < n; ++i) {
            const bool last = i + 1 == n;
            std::optional<SidebarTreeGuide> guide;
            std::vector<bool> below;
            // No ancestors means these rows get no guide, but their children still receive an
            // empty list and so do get one. Under a flat group the items have no guide, a chat
            // below an item has one with no ancestors, and a sub-agent below that chat has one
            // with a single flag.
            if (ancestors) {
                guide = SidebarTreeGuide{*ancestors, last};
                below = *ancestors;
                // The flag tells the rows below whether this row has siblings still to come.
                below.push_back(!last);
            }
            const Ancestors childAncestors = below;
            std::visit([&](const auto* e) { visit(*e, depth, path, childAncestors, guide, inBlock, narrow); }, list[i]);
        }
    }

    void visit(const SidebarItem& item, int depth, const std::string& path, const Ancestors& below,
               const std::optional<SidebarTreeGuide>& guide, bool inBlock, int narrow) {
        add("item:" + item.hostId + "/" + item.workspace.id, path, item, depth, narrow, guide);
        // Checked after the item's own line is added, so a collapsed item stays visible and hides
        // only its children.
        if (collapsed.contains(item.treeId())) return;
        std::vector<Entry> children;
        append(children, item.subagents);
        append(children, item.chats);
        append(children, item.panels);
        append(children, item.delegated);
        step(children, depth + 1, path, below, inBlock, narrow);
    }

    void visit(const SidebarChat& chat, int depth, const std::string& path, const Ancestors& below,
               const std::optional<SidebarTreeGuide>& guide, bool inBlock, int narrow) {
        add("chat:" + chat.hostId + "/" + chat.sessionId, path, chat, depth, narrow, guide);
        // Chats have no collapse check of their own; their children disappear only with an item or
        // group above.
        std::vector<Entry> children;
        append(children, chat.subagents);
        append(children, chat.panels);
        step(children, depth + 1, path, below, inBlock, narrow);
    }

    void visit(const SidebarSubagent& s, int depth, const std::string& path, const Ancestors&,
               const std::optional<SidebarTreeGuide>& guide, bool, int narrow) {
        add("subagent:" + s.hostId + "/" + s.subagentId, path, s, depth, narrow, guide);
    }

    void visit(const SidebarPanel& p, int depth, const std::string& path, const Ancestors&,
               const std::optional<SidebarTreeGuide>& guide, bool, int narrow) {
        add("panel:" + p.hostId + "/" + p.panelId, path, p, depth, narrow, guide);
    }

    void visit(const SidebarGroup& group, int depth, const std::string& path, const Ancestors& below,
               const std::optional<SidebarTreeGuide>& guide, bool inBlock, int narrow) {
        bool flat = false, startsBlock = false;
        // Blocks do not nest: a lane group inside a block is drawn as a tree level and starts no
        // block of its own.
        if (inBlock) {
            flat = depth == 0 || group.key == GroupKey::host;
        } else if (isLaneGroup(group)) {
            flat = startsBlock = true;
        } else if (depth == 0) {
            flat = true;
            // A top-level group with lanes below it gets no frame, which leaves the lanes to
            // become the blocks.
            startsBlock = !holdsLane(group);
        } else {
            flat = group.key == GroupKey::host;
        }
        // Taken before the group's own line is added, so that line becomes the first of the block.
        const auto start = lines.size();
        add("group:" + group.id, path, group, depth, narrow, flat ? std::nullopt : guide);
        if (!collapsed.contains(group.id))
            step(entries(group.children), depth + 1, group.id, flat ? Ancestors() : below, inBlock || startsBlock,
                 flat ? narrow + 1 : narrow);
        // At this point the list ends with the group's last descendant, so the block covers
        // exactly its subtree. A collapsed group gives a block of one line that is both start and
        // end.
        if (startsBlock) markBlock(start, group);
    }

    // Lines from `start` to the end are the group and everything below it.
    void markBlock(std::size_t start, const SidebarGroup& group) {
        const auto lane = group.lane();
        // Both values are copied first because the loop rewrites the start line's own narrow
        // steps. For a lane under a top-level project, the lane line has depth 1 and 1 narrow step
        // and its items have 2 and 2; afterwards the lane line has 0 narrow steps and its items 1.
        const int blockDepth = lines[start].depth;
        const int blockNarrow = lines[start].narrowSteps;
        for (auto i = start; i < lines.size(); ++i) {
            auto& l = lines[i];
            l.blockId = group.id;
            l.lane = lane;
            l.blockDepth = blockDepth;
            l.blockNarrowSteps = blockNarrow;
            l.narrowSteps -= blockNarrow;
        }
        lines[start].isBlockStart = true;
        lines.back().isBlockEnd = true;
    }

    void finish() {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto& l = lines[i];
            const auto* previous = i > 0 ? &lines[i - 1] : nullptr;
            const auto* previousGroup = previous ? previous->group() : nullptr;
            // The first case that fits wins. A block start takes the block gap even after a lane
            // header, and a group right below its parent's line gets no gap because the previous
            // line is shallower.
            if (l.isBlockStart)
                l.gap = SidebarGap::block;
            else if (previousGroup && isLaneGroup(*previousGroup) && previous->depth < l.depth)
                l.gap = SidebarGap::lane;
            else if (const auto* g = l.group(); g && previous && previous->depth >= l.depth)
                l.gap = g->key == GroupKey::host ? SidebarGap::hostGroup : SidebarGap::group;
            // A child drawn flat has no guide and so gives its parent no stem; the last line keeps
            // the default.
            if (i + 1 < lines.size()) l.hasStem = lines[i + 1].tree && lines[i + 1].depth == l.depth + 1;
        }
    }
};

} // namespace

std::vector<SidebarLine> SidebarLayout::lines(const std::vector<SidebarNode>& nodes,
                                              const std::set<std::string>& collapsed) {
    Flattener f{collapsed, {}, {}};
    f.step(entries(nodes), 0, "", std::nullopt, false, 0);
    f.finish();
    // A member of a local object is not moved implicitly on return, so without the move the whole
    // list would be copied.
    return std::move(f.lines);
}

std::vector<SidebarBlock> SidebarLayout::blocks(const std::vector<SidebarLine>& lines) {
    std::vector<SidebarBlock> out;
    for (const auto& l : lines)
        if (l.isBlockStart && l.blockId) out.push_back({*l.blockId, l.lane});
    return out;
}

} // namespace mgkit
