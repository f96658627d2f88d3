/*
 * Filters the workspace items, has the survivors arranged into root items and splits those into
 * nested groups. The public build does the filtering once and then enters the private overload,
 * which calls itself with a higher level index for the content of a group until no level is left.
 * Context holds references to the caller's definition, lane order and folder kinds, so it must not
 * outlive the outer call. Group ids grow along the way, since a group's id becomes the path prefix
 * for what is built under it. Folder handling leaves this recursion and comes back into it for the
 * items that no folder takes.
 */
#include "MGKit/Sidebar/SidebarBuilder.hpp"

#include <algorithm>
#include <array>
#include <map>

#include "MGKit/Records/StandardCompare.hpp"
#include "MGKit/Sidebar/SidebarBuilderDetail.hpp"
#include "MGKit/Sidebar/SidebarTree.hpp"

namespace mgkit {

namespace {

using mg_proto::domain::AgentActivity;
using sidebar_detail::child;
using sidebar_detail::latestActivity;

// The buckets of the activity key, in their natural order.
constexpr std::array<std::string_view, 5> activityLanes{"needsInput", "working", "error", "finished", "idle"};
// Parallel to activityLanes: a rank found there is used as the index here, so a new or moved lane
// must change at the same position in both arrays.
constexpr std::array<const char*, 5> activityTitles{"Needs input", "Working", "Error", "Finished", "Idle"};

// The rank is the position in activityLanes, so "error" gives 2. Text that is no lane gives no
// rank, and the callers then fall back to the raw value or to comparing titles.
std::optional<int> activityRank(std::string_view value) {
    for (std::size_t i = 0; i < activityLanes.size(); ++i)
        if (activityLanes[i] == value) return static_cast<int>(i);
    return std::nullopt;
}

// This text becomes part of the group ids, so changing the JSON name of a key also changes the id
// of each group made with it.
std::string keyText(GroupKey key) { return std::string(mg_proto::json::enum_text(key)); }

// Gives the group values an item belongs to at a level. Tags can give several, which puts the item
// into several groups. The folder key gives none; build handles folder levels before it gets here.
std::vector<std::string> values(const SidebarItem& item, GroupKey key) {
    switch (key) {
    case GroupKey::status: return {std::string(mg_proto::json::enum_text(item.workspace.status))};
    // The host id is part of the value, so equal project ids on two hosts stay two groups.
    case GroupKey::project: return {item.hostId + "/" + item.workspace.projectId};
    case GroupKey::host: return {item.hostId};
    case GroupKey::activity:
        switch (item.activity) {
        case AgentActivity::NeedsInput: return {"needsInput"};
        case AgentActivity::Working:
        case AgentActivity::Monitoring: return {"working"};
        case AgentActivity::Error: return {"error"};
        case AgentActivity::Idle: break;
        }
        // Only an idle agent reaches this line, so unread decides between the last two lanes; an
        // unread item whose agent is working still counts as "working".
        return {item.unread ? "finished" : "idle"};
    case GroupKey::tag:
        if (item.workspace.tags.empty()) return {"Untagged"};
        return item.workspace.tags;
    case GroupKey::folder: break;
    }
    return {};
}

// Project and host values are ids, so their titles come from a sample item of the group. A status
// or activity value that is not recognised is shown as it is.
QString groupTitle(const std::string& value, GroupKey key, const SidebarItem& sample) {
    switch (key) {
    case GroupKey::status:
        if (auto lane = laneNamed(value)) return title(*lane);
        break;
    case GroupKey::project: return QString::fromStdString(sample.projectName);
    case GroupKey::host: return QString::fromStdString(sample.hostName);
    case GroupKey::activity:
        if (auto rank = activityRank(value)) return QString::fromLatin1(activityTitles[static_cast<std::size_t>(*rank)]);
        break;
    case GroupKey::tag:
    case GroupKey::folder: break;
    }
    return QString::fromStdString(value);
}

// Ranks exist only for status, by position in the lane order, and for activity. For the other
// keys, and for a lane absent from the lane order, there is no rank and build compares titles
// instead.
std::optional<int> naturalRank(const std::string& value, GroupKey key, const std::vector<WorkspaceStatus>& laneOrder) {
    if (key == GroupKey::status) {
        auto lane = laneNamed(value);
        if (!lane) return std::nullopt;
        auto it = std::find(laneOrder.begin(), laneOrder.end(), *lane);
        if (it == laneOrder.end()) return std::nullopt;
        return static_cast<int>(it - laneOrder.begin());
    }
    if (key == GroupKey::activity) return activityRank(value);
    return std::nullopt;
}

struct Bucket {
    std::string value;
    std::vector<SidebarItem> items;
    QString title;
};

} // namespace

std::vector<SidebarItem> SidebarBuilder::sortItems(std::vector<SidebarItem> items, const SidebarDefinition& definition) {
    // Pinning is decided before the chosen order, so a pinned item with old activity still
    // precedes an unpinned recent one. Manual order ascends while both time orders put the newest
    // first; ties keep their input order.
    std::stable_sort(items.begin(), items.end(), [&](const SidebarItem& a, const SidebarItem& b) {
        if (definition.pinnedFirst && a.projectPinned != b.projectPinned) return a.projectPinned;
        switch (definition.itemOrder) {
        case ItemOrder::manual: return a.workspace.manualOrder < b.workspace.manualOrder;
        case ItemOrder::recent: return a.workspace.lastActivityAt > b.workspace.lastActivityAt;
        case ItemOrder::name: return standardCompare(title(a.workspace), title(b.workspace)) < 0;
        case ItemOrder::created: break;
        }
        return a.workspace.createdAt > b.workspace.createdAt;
    });
    return items;
}

std::vector<SidebarNode> SidebarBuilder::build(const std::vector<SidebarItem>& items,
                                               const SidebarDefinition& definition,
                                               const std::vector<WorkspaceStatus>& laneOrder,
                                               const std::set<FolderKind>& folders) {
    const auto& hidden = definition.filter.hiddenStatuses;
    std::vector<SidebarItem> kept;
    for (const auto& i : items) {
        if (std::find(hidden.begin(), hidden.end(), i.workspace.status) != hidden.end()) continue;
        if (definition.filter.hideMainCheckouts && i.workspace.isMain) continue;
        // Filtering happens before the tree step, so SidebarTree::roots receives only items that
        // passed both checks.
        kept.push_back(i.showingTabs(definition.showsTabsInTree));
    }
    // The tree step orders with the same rule that the last level applies below. The lambda refers
    // to the caller's definition, which outlives this call.
    const SidebarTree::Sort sort = [&](std::vector<SidebarItem> list) { return sortItems(std::move(list), definition); };
    auto roots = SidebarTree::roots(std::move(kept), sort);
    const Context context{definition, laneOrder, folders};
    return build(std::move(roots), 0, context, "", false);
}

std::vector<SidebarNode> SidebarBuilder::build(std::vector<SidebarItem> items, std::size_t level,
                                               const Context& context, const std::string& path, bool splitsPins) {
    const auto& definition = context.definition;
    std::vector<SidebarNode> out;
    // The end of the recursion. A definition without levels arrives here at once and gives a flat,
    // sorted list.
    if (level >= definition.levels.size()) {
        for (auto& i : sortItems(std::move(items), definition)) out.push_back(SidebarNode{std::move(i)});
        return out;
    }
    const auto& L = definition.levels[level];
    const auto K = L.key;
    const auto rest = level + 1;

    if (K == GroupKey::folder) {
        if (context.folders.contains(FolderKind::project))
            return projectFoldered(std::move(items), FolderLevel{L.order, 0, path, path}, level, context);
        // Without project folders the level is skipped and the path passed on unchanged, so the
        // ids below are the same as if the level were not there.
        return build(std::move(items), rest, context, path, false);
    }

    // One bucket per group value, in the order the values first appear.
    std::vector<Bucket> buckets;
    // Holds positions instead of pointers, because buckets may reallocate while it grows.
    std::map<std::string, std::size_t> at;
    // An item goes into the bucket of its last value by move: copying every item into its group
    // at every level was a good part of building a large sidebar.
    for (auto& i : items) {
        // The values are owned strings and stay valid after the item is moved. The move has to
        // wait for the last value: an item tagged "a" and "b" is copied into "a", then moved into
        // "b".
        const auto vs = values(i, K);
        for (std::size_t k = 0; k < vs.size(); ++k) {
            auto [it, added] = at.emplace(vs[k], buckets.size());
            if (added) buckets.push_back({vs[k], {}, {}});
            if (k + 1 == vs.size())
                buckets[it->second].items.push_back(std::move(i));
            else
                buckets[it->second].items.push_back(i);
        }
    }
    // A bucket is created together with its first item, so front() is valid here and in the
    // comparisons below.
    for (auto& b : buckets) b.title = groupTitle(b.value, K, b.items.front());

    sidebar_detail::stableInsertionSort(buckets, [&](const Bucket& a, const Bucket& b) {
        if (K == GroupKey::project && definition.pinnedFirst &&
            a.items.front().projectPinned != b.items.front().projectPinned)
            return a.items.front().projectPinned;
        if (L.order == GroupOrder::recent) return latestActivity(a.items) > latestActivity(b.items);
        if (L.order == GroupOrder::natural) {
            // With a lane order of two lanes these rank 0 and 1. A third lane missing from that
            // order has no rank, so it is compared with both by title.
            auto ra = naturalRank(a.value, K, context.laneOrder), rb = naturalRank(b.value, K, context.laneOrder);
            if (ra && rb) return *ra < *rb;
        }
        // Equal titles are separated by value: two projects called "app" with the values "h1/p1"
        // and "h2/p1" come out in that order whichever was met first.
        if (auto c = standardCompare(a.title, b.title); c != 0) return c < 0;
        return a.value < b.value;
    });

    for (auto& b : buckets) {
        SidebarGroup g;
        // With the path "host=h1", project p1 on that host gets the id "host=h1/project=h1/p1".
        g.id = child(path, keyText(K) + "=" + b.value);
        g.key = K;
        g.value = b.value;
        g.title = b.title;
        if (K == GroupKey::project) {
            const auto& first = b.items.front();
            g.hostId = first.hostId;
            g.hostName = first.hostName;
            g.projectId = first.workspace.projectId;
            g.projectPinned = first.projectPinned;
            g.emoji = first.projectEmoji;
        }
        if (K == GroupKey::project && context.folders.contains(FolderKind::workspace)) {
            // Continues with the levels below the project for items outside a deeper workspace
            // folder. The folder step supplies the path, so the groups made there carry that
            // folder's id.
            const Leaves leaves = [&context, rest](std::vector<SidebarItem> loose, const std::string& leafPath) {
                return build(std::move(loose), rest, context, leafPath, false);
            };
            g.children = workspaceFoldered(std::move(b.items), 0, g.id, std::nullopt, leaves);
        } else if (K == GroupKey::status && definition.pinnedFirst && rest < definition.levels.size()) {
            // The level below splits its own content into pinned and other projects.
            g.children = build(std::move(b.items), rest, context, g.id, true);
        } else if (K == GroupKey::status) {
            // A status group at the last level, or one under another split, divides its own items.
            // Otherwise the branch above has passed the split down one level, so in status, host,
            // project it is each host group that is divided.
            g.children = !definition.pinnedFirst && !splitsPins ? build(std::move(b.items), rest, context, g.id, false)
                                                                : pinnedFirst(std::move(b.items), rest, context, g.id);
        } else if (splitsPins && K != GroupKey::project) {
            g.children = pinnedFirst(std::move(b.items), rest, context, g.id);
        } else {
            g.children = build(std::move(b.items), rest, context, g.id, false);
        }
        out.push_back(SidebarNode{std::move(g)});
    }
    return out;
}

// Builds the same levels twice, first for the pinned items and then for the others. An empty half
// adds no nodes.
std::vector<SidebarNode> SidebarBuilder::pinnedFirst(std::vector<SidebarItem> items, std::size_t level,
                                                     const Context& context, const std::string& path) {
    std::vector<SidebarItem> pinned, others;
    for (auto& i : items) (i.projectPinned ? pinned : others).push_back(std::move(i));
    // The extra segment keeps ids apart when both halves hold the same group:
    // "status=x/pinned/host=h1" beside "status=x/host=h1".
    auto out = build(std::move(pinned), level, context, path + "/pinned", false);
    auto rest = build(std::move(others), level, context, path, false);
    out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return out;
}

} // namespace mgkit
