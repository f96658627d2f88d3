// The builder's folder steps: project folders at a folder level, grouped by folder names across
// projects and hosts, and workspace folders inside a project group, grouped by folder record.
#include <algorithm>

#include "MGKit/Records/StandardCompare.hpp"
#include "MGKit/Sidebar/SidebarBuilder.hpp"
#include "MGKit/Sidebar/SidebarBuilderDetail.hpp"

namespace mgkit {

namespace {

using sidebar_detail::child;
using sidebar_detail::latestActivity;

// Used with two separators on the same names: "/" for the group id and an arrow-like sign for the
// group value. No parts give an empty string.
std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : separator) + p;
    return out;
}

template <class Key>
struct FolderBucket {
    // A name for project folders and a whole Folder record for workspace folders. It is a copy,
    // since the item it was read from is moved into the bucket.
    Key key;
    std::vector<SidebarItem> items;
};

// The items by the folder `keyAt` gives them, in the order the folders first appear; items it
// gives none (not that deep in folders) go to `loose`.
template <class Key, class KeyAt>
std::vector<FolderBucket<Key>> bucketed(std::vector<SidebarItem> items, std::vector<SidebarItem>& loose, KeyAt keyAt) {
    std::vector<FolderBucket<Key>> buckets;
    for (auto& i : items) {
        // The key points into the item itself, so it has to be compared and copied before the item
        // is moved at the end of the loop.
        const Key* key = keyAt(i);
        if (!key) {
            loose.push_back(std::move(i));
            continue;
        }
        auto b = std::find_if(buckets.begin(), buckets.end(), [&](const auto& x) { return x.key == *key; });
        if (b == buckets.end()) {
            buckets.push_back({*key, {}});
            // Adding a bucket may reallocate the vector, so the iterator is taken anew.
            b = buckets.end() - 1;
        }
        b->items.push_back(std::move(i));
    }
    return buckets;
}

} // namespace

// Calls itself with a greater depth but the same level until no item has a folder that deep. With
// items in Work/Apps, in Work and in no folder, depth 0 gives the bucket Work and one loose item;
// inside it, depth 1 gives Apps and one loose item.
std::vector<SidebarNode> SidebarBuilder::projectFoldered(std::vector<SidebarItem> items, const FolderLevel& folder,
                                                         std::size_t level, const Context& context) {
    const auto& levels = context.definition.levels;
    const auto next = level + 1;
    const auto depth = folder.depth;

    std::vector<SidebarItem> loose;
    auto buckets = bucketed<std::string>(std::move(items), loose, [depth](const SidebarItem& i) -> const std::string* {
        return i.projectFolders.size() > depth ? &i.projectFolders[depth].name : nullptr;
    });
    // Folder names have no natural rank, so each order but recent sorts by name. Equal latest
    // activity keeps the order of first appearance.
    sidebar_detail::stableInsertionSort(buckets, [&](const auto& a, const auto& b) {
        if (folder.order == GroupOrder::recent) return latestActivity(a.items) > latestActivity(b.items);
        if (auto c = standardCompare(QString::fromStdString(a.key), QString::fromStdString(b.key)); c != 0) return c < 0;
        return a.key < b.key;
    });

    std::vector<SidebarNode> out;
    for (auto& b : buckets) {
        // The outer calls have already split by the shallower names, so each item here shares the
        // chain down to this depth and the first can stand for all. It must be read before the
        // items are moved into the recursive call.
        const auto& first = b.items.front();
        std::vector<std::string> chain;
        for (std::size_t d = 0; d <= depth; ++d) chain.push_back(first.projectFolders[d].name);
        // At depth 1 under Work this gives "folder=Work/Apps" below the base path.
        SidebarGroup g;
        // The whole name chain, so the id does not depend on the enclosing folder group.
        g.id = child(folder.basePath, "folder=" + joined(chain, "/"));
        g.key = GroupKey::folder;
        g.value = joined(chain, " \u203A ");
        g.title = QString::fromStdString(b.key);
        g.hostId = first.hostId;
        const bool oneHost = std::all_of(b.items.begin(), b.items.end(),
                                         [&](const SidebarItem& i) { return i.hostId == first.hostId; });
        // A folder name can gather projects from several hosts, and then no host name is set. The
        // host id and the folder record still come from the first item.
        if (oneHost) g.hostName = first.hostName;
        g.folder = first.projectFolders[depth];
        g.folderPath = FolderPath(chain);
        const FolderLevel inner{folder.order, depth + 1, folder.basePath, g.id};
        g.children = projectFoldered(std::move(b.items), inner, level, context);
        out.push_back(SidebarNode{std::move(g)});
    }
    if (!loose.empty()) {
        // Project groups keep their ids wherever folders put them.
        const bool projectNext = next < levels.size() && levels[next].key == GroupKey::project;
        // Loose items follow the folders and go on with the next level. Other groups take the
        // folder's path, so "folder=Work/host=h1" stays apart from "host=h1", while a project
        // group is "project=h1/p1" both inside and outside a folder.
        auto nodes = build(std::move(loose), next, context, projectNext ? folder.basePath : folder.path, false);
        out.insert(out.end(), std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
    }
    return out;
}

// The path stays the project group's id at every depth, while leafPath names the folder being
// filled and is empty only at the top.
std::vector<SidebarNode> SidebarBuilder::workspaceFoldered(std::vector<SidebarItem> items, std::size_t depth,
                                                           const std::string& path,
                                                           const std::optional<std::string>& leafPath,
                                                           const Leaves& leaves) {
    std::vector<SidebarItem> loose;
    // Compares whole records, so two folders with the same name but different ids stay separate,
    // unlike project folders.
    auto buckets = bucketed<Folder>(std::move(items), loose, [depth](const SidebarItem& i) -> const Folder* {
        return i.workspaceFolders.size() > depth ? &i.workspaceFolders[depth] : nullptr;
    });
    // Takes no group order: names decide, and ids settle equal names.
    sidebar_detail::stableInsertionSort(buckets, [](const auto& a, const auto& b) {
        if (auto c = standardCompare(QString::fromStdString(a.key.name), QString::fromStdString(b.key.name)); c != 0)
            return c < 0;
        return a.key.id < b.key.id;
    });

    std::vector<SidebarNode> out;
    for (auto& b : buckets) {
        const auto& first = b.items.front();
        SidebarGroup g;
        // Under the project group at every depth: folder ids are unique on their host.
        g.id = child(path, "folder=" + first.hostId + "/" + b.key.id);
        g.key = GroupKey::folder;
        g.value = b.key.id;
        g.title = QString::fromStdString(b.key.name);
        g.hostId = first.hostId;
        g.folder = b.key;
        g.children = workspaceFoldered(std::move(b.items), depth + 1, path, g.id, leaves);
        out.push_back(SidebarNode{std::move(g)});
    }
    if (!loose.empty()) {
        // Calls back into the levels below the project. At the top, items without a folder use the
        // project's path; deeper down they use the id of their folder, which keeps equal groups in
        // two folders apart.
        auto nodes = leaves(std::move(loose), leafPath.value_or(path));
        out.insert(out.end(), std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
    }
    return out;
}

} // namespace mgkit
