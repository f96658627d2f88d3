// Project folders by path: names need not be unique among siblings, so a path resolves to the
// first sibling of each name in the order files sort.
#include <algorithm>

#include "MGKit/Model/HostModelDetail.hpp"
#include "MGKit/Records/StandardCompare.hpp"

namespace mgkit {

// Translates between folder records, which point to their parent by id, and paths made of names.
// Reads by path go through projectFolders, which gives one sorted level at a time, so
// projectFolder and projectFolderPaths agree on which of two equally named siblings a path means.
// makeProjectFolder looks a path up first and creates only the levels that are not there, from the
// top down. folderPath goes the other way, from a record to its names, and gives an empty path for
// a folder the model does not hold.
FolderPath HostModel::folderPath(const Folder& folder) const {
    if (!folders_.contains(folder.id)) return {};
    FolderPath path;
    for (const auto& f : folderChain(folder.id)) path.names.push_back(f.name);
    return path;
}

std::vector<Folder> HostModel::projectFolders(const std::optional<std::string>& parentId) const {
    std::vector<Folder> out;
    // A null parentId selects the top level. Folders that carry a projectId are left out at every
    // level.
    for (const auto& [id, f] : folders_)
        if (!f.projectId && f.parentId == parentId) out.push_back(f);
    std::sort(out.begin(), out.end(), [](const Folder& a, const Folder& b) {
        auto c = standardCompare(qs(a.name), qs(b.name));
        // The id breaks ties, so siblings with equal names keep a fixed order: of two folders
        // "Docs" with ids "a" and "b", the path "Docs" means "a".
        return c != 0 ? c < 0 : a.id < b.id;
    });
    return out;
}

std::optional<Folder> HostModel::projectFolder(const FolderPath& path) const {
    if (path.empty()) return std::nullopt;
    std::optional<std::string> parent;
    std::optional<Folder> found;
    for (const auto& name : path.names) {
        auto level = projectFolders(parent);
        auto it = std::find_if(level.begin(), level.end(), [&](const Folder& f) { return f.name == name; });
        if (it == level.end()) return std::nullopt;
        found = *it;
        parent = it->id;
    }
    return found;
}

std::vector<FolderPath> HostModel::projectFolderPaths() const {
    std::vector<FolderPath> out;
    // An explicit stack keeps a deep or cyclic tree from the host off the call stack; a folder is
    // visited once at most.
    std::set<std::string> visited;
    struct Level {
        std::vector<Folder> folders;
        std::size_t next = 0;
        FolderPath prefix;
    };
    auto keptOf = [this](const std::optional<std::string>& parent) {
        std::vector<Folder> kept;
        std::set<std::string> names;
        // Only the first sibling of a name is kept. A later one and all below it are not listed,
        // since projectFolder could not reach them by path.
        for (auto& f : projectFolders(parent))
            if (names.insert(f.name).second) kept.push_back(std::move(f));
        return kept;
    };
    std::vector<Level> stack{{keptOf(std::nullopt), 0, {}}};
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.next >= top.folders.size()) {
            stack.pop_back();
            continue;
        }
        // The push at the end of the loop may reallocate the stack and leave top dangling, so the
        // folder is copied and its path built before it. The order is depth first, parents before
        // children.
        const auto f = top.folders[top.next++];
        if (!visited.insert(f.id).second) continue;
        auto path = top.prefix.appending(f.name);
        out.push_back(path);
        stack.push_back({keptOf(f.id), 0, std::move(path)});
    }
    return out;
}

QCoro::Task<Folder> HostModel::makeProjectFolder(FolderPath path) {
    if (path.empty()) throw Error(QStringLiteral("The folder has no name."));
    // With only "a" held, the path a/b/c recurses to a/b and then to "a", which is found here; b
    // is then created under a, and c under b. Levels already made stay if a later one fails.
    if (auto held = projectFolder(path)) co_return *held;
    std::optional<std::string> parentId;
    if (auto parent = path.parent()) {
        auto made = co_await makeProjectFolder(*parent);
        parentId = made.id;
    }
    auto folder = co_await createFolder(path.name(), parentId, std::nullopt);
    co_return folder;
}

QCoro::Task<std::optional<std::string>> HostModel::makeProjectFolderId(std::optional<FolderPath> path) {
    if (!path) co_return std::nullopt;
    auto folder = co_await makeProjectFolder(std::move(*path));
    co_return folder.id;
}

} // namespace mgkit
