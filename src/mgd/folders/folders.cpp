/*
 * Edits the tree of folders in the store and moves folders, projects and workspaces within it. The
 * operations that change something lock app.projects.tree once and then use helpers that expect it
 * to be held; the mutex is not recursive, so one of these operations must not call another. Checks
 * run first, on a map of folders or on single records, then records are written and announced, and
 * after a move or a removal the folders left empty are pruned. The functions that take a FolderMap
 * lock nothing and see only that snapshot.
 */
#include "mgd/folders/folders.hpp"

#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "mgd/app/app.hpp"
#include "mgd/projects/names.hpp"

namespace mgd::folders {

namespace dom = mg_proto::domain;
using store::Table;

namespace {

using Lock = std::lock_guard<std::mutex>;

std::runtime_error refusal(std::string text) { return std::runtime_error(std::move(text)); }

std::string checked_name(std::string_view name) {
    std::string trimmed = projects::trim_space(name);
    if (trimmed.empty())
        throw refusal("a folder needs a name");
    return trimmed;
}

std::runtime_error too_deep() { return refusal("folders nest at most " + std::to_string(max_levels) + " levels"); }

void put_folder(app::App& app, const dom::Folder& folder) {
    app.store.put(Table::Folders, folder.id, folder);
    app.emit(core::events::make("folderChanged", folder));
}

// The caller holds the tree lock. The event carries just the id, and the folder's content is
// neither checked nor changed here.
void delete_locked(app::App& app, std::string_view folder_id) {
    app.store.remove(Table::Folders, folder_id);
    mg_proto::json::Object data;
    data.emplace_back("folderId", mg_proto::json::Value(std::string(folder_id)));
    app.emit(core::events::Event{"folderRemoved", mg_proto::json::Value(std::move(data))});
}

// Looks for subfolders, then projects, then workspaces, and stops at the first hit. An item at the
// top level has an empty optional, which equals no id, so it does not count.
bool holds_anything(app::App& app, const std::string& id) {
    for (const auto& f : app.store.all<dom::Folder>(Table::Folders))
        if (f.parentId == id)
            return true;
    for (const auto& p : app.store.all<dom::Project>(Table::Projects))
        if (p.folderId == id)
            return true;
    for (const auto& w : app.store.all<dom::Workspace>(Table::Workspaces))
        if (w.folderId == id)
            return true;
    return false;
}

// The caller holds the tree lock. With A > B > C and C just emptied, C goes, then B if it held
// only C, and the walk ends at the first folder that still holds something.
void prune_locked(app::App& app, std::optional<std::string> folder_id) {
    // Upwards as long as each folder is left empty; the set stops a chain that loops.
    std::set<std::string> seen;
    while (folder_id && seen.insert(*folder_id).second) {
        auto folder = app.store.require<dom::Folder>(Table::Folders, *folder_id);
        if (holds_anything(app, folder.id))
            return;
        delete_locked(app, folder.id);
        // The copy read before the delete still knows the parent, which is the next folder to look
        // at.
        folder_id = folder.parentId;
    }
}

} // namespace

FolderMap load(app::App& app) {
    FolderMap map;
    for (auto& f : app.store.all<dom::Folder>(Table::Folders)) {
        // The id is copied because f is moved as a whole: moving f.id into the key would leave the
        // stored folder without its id.
        std::string id = f.id;
        map.insert_or_assign(std::move(id), std::move(f));
    }
    return map;
}

// The reference points into the map, so it is valid only while the map lives and keeps that entry.
const dom::Folder& require(const FolderMap& map, std::string_view id) {
    auto it = map.find(id);
    if (it == map.end())
        throw store::NotFound(Table::Folders, id);
    return it->second;
}

// For A > B > C, C has depth 3 and A has 1. An id that is not in the map gives 0.
std::size_t depth(const FolderMap& map, std::string_view id) {
    std::size_t n = 0;
    std::set<std::string, std::less<>> seen;
    for (auto it = map.find(id); it != map.end() && seen.insert(it->first).second;) {
        ++n;
        if (!it->second.parentId)
            break;
        it = map.find(*it->second.parentId);
    }
    return n;
}

namespace {

// A folder knows its parent but not its children, so each level scans the whole map. The path
// holds the ids from the start down to here; meeting one of them again adds 0, which ends a loop
// of parents.
std::size_t height_from(const FolderMap& map, std::string_view id, std::set<std::string, std::less<>>& path) {
    if (!path.insert(std::string(id)).second)
        return 0;
    std::size_t below = 0;
    for (const auto& [child_id, child] : map)
        if (child.parentId && *child.parentId == id)
            below = std::max(below, height_from(map, child_id, path));
    // Taken off again so that the path covers only the current branch. The erase goes through find
    // because the key is a string_view.
    path.erase(path.find(id));
    return 1 + below;
}

} // namespace

std::size_t height(const FolderMap& map, std::string_view id) {
    std::set<std::string, std::less<>> path;
    return height_from(map, id, path);
}

dom::Folder create(app::App& app, std::string_view name, const std::optional<std::string>& parent_id,
                   const std::optional<std::string>& project_id) {
    Lock lock(app.projects.tree);
    if (project_id && !app.store.get_text(Table::Projects, *project_id))
        throw store::NotFound(Table::Projects, *project_id);
    if (parent_id) {
        // Only the chain above the new folder: reading every folder here made each create cost
        // as much as the whole tree, under the lock every create takes.
        FolderMap chain;
        // At most max_levels + 1 folders are read, here 4, which is enough for the depth check
        // below to see that the limit is reached. A chain that loops ends at the first id already
        // read.
        for (std::optional<std::string> id = parent_id; id && chain.size() <= max_levels && !chain.contains(*id);) {
            auto f = id == parent_id ? std::optional(app.store.require<dom::Folder>(Table::Folders, *id))
                                     : app.store.get<dom::Folder>(Table::Folders, *id);
            if (!f)
                break; // as when the whole tree was read: the chain ends at a folder that is gone
            auto next = f->parentId;
            chain.insert_or_assign(*id, std::move(*f));
            id = std::move(next);
        }
        const auto& parent = require(chain, *parent_id);
        // Both are empty for folders of projects, or both name the same project.
        if (parent.projectId != project_id)
            throw refusal(parent.name + " holds other items than the new folder");
        // A parent at depth 2 takes the new folder as level 3; a parent at depth 3 is refused.
        if (depth(chain, *parent_id) >= max_levels)
            throw too_deep();
    }
    // A blank name throws while the record is being built, so nothing has been stored yet.
    dom::Folder folder{store::new_id(), checked_name(name), parent_id, project_id, store::now()};
    put_folder(app, folder);
    return folder;
}

dom::Folder rename(app::App& app, std::string_view folder_id, std::string_view name) {
    Lock lock(app.projects.tree);
    if (!app.store.get_text(Table::Folders, folder_id))
        throw store::NotFound(Table::Folders, folder_id);
    std::string trimmed = checked_name(name);
    auto folder = app.store.update<dom::Folder>(Table::Folders, folder_id, [&](dom::Folder& f) { f.name = trimmed; });
    app.emit(core::events::make("folderChanged", folder));
    return folder;
}

dom::Folder move_folder(app::App& app, std::string_view folder_id, const std::optional<std::string>& parent_id) {
    Lock lock(app.projects.tree);
    // The whole tree is needed here, since the height of the moved folder depends on its
    // descendants.
    auto map = load(app);
    const dom::Folder& moved = require(map, folder_id);
    std::size_t d = 0;
    if (parent_id) {
        const auto& parent = require(map, *parent_id);
        if (parent.projectId != moved.projectId)
            throw refusal(parent.name + " holds other items than " + moved.name);
        // Walks from the new parent to the top. Meeting the moved folder there means that the
        // parent is the folder itself or lies inside it, and the move would close a loop.
        std::set<std::string, std::less<>> seen;
        for (auto it = map.find(*parent_id); it != map.end() && seen.insert(it->first).second;) {
            if (it->first == moved.id)
                throw refusal(moved.name + " cannot move into itself");
            if (!it->second.parentId)
                break;
            it = map.find(*it->second.parentId);
        }
        d = depth(map, *parent_id);
    }
    // A folder with one level below it has height 2: under a parent at depth 1 that makes 3 and
    // passes, under depth 2 it makes 4 and is refused. At the top level d is 0.
    if (d + height(map, folder_id) > max_levels)
        throw too_deep();
    std::optional<std::string> old_parent;
    auto folder = app.store.update<dom::Folder>(Table::Folders, folder_id, [&](dom::Folder& f) {
        old_parent = f.parentId;
        f.parentId = parent_id;
    });
    app.emit(core::events::make("folderChanged", folder));
    // Runs after the move, so the folder no longer counts as content of its old parent. If old and
    // new parent are the same, that parent still holds it and stays.
    prune_locked(app, old_parent);
    return folder;
}

dom::Project move_project(app::App& app, std::string_view project_id, const std::optional<std::string>& folder_id) {
    Lock lock(app.projects.tree);
    if (!app.store.get_text(Table::Projects, project_id))
        throw store::NotFound(Table::Projects, project_id);
    if (folder_id) {
        auto folder = app.store.require<dom::Folder>(Table::Folders, *folder_id);
        if (folder.projectId)
            throw refusal(folder.name + " is a workspace folder, not a project folder");
    }
    std::optional<std::string> old_folder;
    dom::Project project;
    {
        // The records lock is taken inside the tree lock, as in remove; the opposite order
        // elsewhere could deadlock. It is released before the pruning.
        Lock records(app.projects.records);
        project = app.store.update<dom::Project>(Table::Projects, project_id, [&](dom::Project& p) {
            old_folder = p.folderId;
            p.folderId = folder_id;
        });
        app.emit(core::events::make("projectChanged", project));
    }
    prune_locked(app, old_folder);
    return project;
}

dom::Workspace move_workspace(app::App& app, std::string_view workspace_id,
                              const std::optional<std::string>& folder_id) {
    Lock lock(app.projects.tree);
    auto current = app.store.require<dom::Workspace>(Table::Workspaces, workspace_id);
    if (folder_id) {
        auto folder = app.store.require<dom::Folder>(Table::Folders, *folder_id);
        if (folder.projectId != current.projectId)
            throw refusal(folder.name + " is not a workspace folder of the workspace's project");
    }
    std::optional<std::string> old_folder;
    auto workspace = app.edit_workspace(workspace_id, [&](dom::Workspace& w) {
        old_folder = w.folderId;
        w.folderId = folder_id;
    });
    prune_locked(app, old_folder);
    return workspace;
}

void remove(app::App& app, std::string_view folder_id) {
    Lock lock(app.projects.tree);
    auto removed = app.store.require<dom::Folder>(Table::Folders, folder_id);
    // Empty when the removed folder is at the top level, and its content then goes there too.
    // Content only moves up, so no depth check is needed.
    const auto& up = removed.parentId;
    for (const auto& f : app.store.all<dom::Folder>(Table::Folders)) {
        if (f.parentId != removed.id)
            continue;
        auto child = app.store.update<dom::Folder>(Table::Folders, f.id, [&](dom::Folder& c) { c.parentId = up; });
        app.emit(core::events::make("folderChanged", child));
    }
    for (const auto& p : app.store.all<dom::Project>(Table::Projects)) {
        if (p.folderId != removed.id)
            continue;
        Lock records(app.projects.records);
        auto project = app.store.update<dom::Project>(Table::Projects, p.id, [&](dom::Project& c) { c.folderId = up; });
        app.emit(core::events::make("projectChanged", project));
    }
    for (const auto& w : app.store.all<dom::Workspace>(Table::Workspaces)) {
        if (w.folderId != removed.id)
            continue;
        app.edit_workspace(w.id, [&](dom::Workspace& c) { c.folderId = up; });
    }
    // Deleted after its content has moved, so that no item points to a folder that is gone in
    // between.
    delete_locked(app, removed.id);
    // The parent goes only if the removed folder was empty and the parent held nothing else.
    prune_locked(app, up);
}

void prune(app::App& app, const std::optional<std::string>& folder_id) {
    Lock lock(app.projects.tree);
    prune_locked(app, folder_id);
}

// Unlike remove, this leaves the content as it is: a subfolder keeps its parentId, and depth then
// counts it as a top folder.
void delete_folder(app::App& app, std::string_view folder_id) {
    Lock lock(app.projects.tree);
    delete_locked(app, folder_id);
}

} // namespace mgd::folders
