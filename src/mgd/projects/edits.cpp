/*
 * Changes stored projects and builds new workspace records. The project setters check and
 * normalize their input first, then go through edit, which writes the record and emits
 * "projectChanged" under the records lock. Bad input therefore throws before anything is stored or
 * announced. new_workspace fills in a record and leaves saving it to the caller.
 */
#include "mgd/projects/edits.hpp"

#include <mutex>
#include <stdexcept>

#include "mgd/app/app.hpp"
#include "mgd/projects/emoji.hpp"
#include "mgd/projects/names.hpp"
#include "mgd/text/client_text.hpp"
#include "mgd/text/text.hpp"

namespace mgd::projects {

namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using store::Table;

dom::Project edit(app::App& app, std::string_view project_id, const std::function<void(dom::Project&)>& change) {
    // The lock covers both the write and the event, so edits are announced in the order they were
    // stored.
    std::lock_guard lock(app.projects.records);
    auto project = app.store.update<dom::Project>(Table::Projects, project_id, change);
    app.emit(core::events::make("projectChanged", project));
    return project;
}

dom::Project pin(app::App& app, std::string_view project_id, bool pinned) {
    return edit(app, project_id, [&](dom::Project& p) { p.pinned = pinned; });
}

dom::Project rename(app::App& app, std::string_view project_id, const std::optional<std::string>& display_name) {
    std::optional<std::string> name;
    // "  My App " is stored as "My App", while a name of nothing but spaces leaves `name` absent,
    // and message_name then falls back to the folder's name.
    if (display_name)
        if (auto trimmed = trim_space(*display_name); !trimmed.empty())
            name = std::move(trimmed);
    return edit(app, project_id, [&](dom::Project& p) { p.displayName = name; });
}

dom::Project set_emoji(app::App& app, std::string_view project_id, const std::optional<std::string>& emoji) {
    if (emoji && !is_single_emoji(*emoji))
        throw std::runtime_error(*emoji + " is not a single emoji");
    return edit(app, project_id, [&](dom::Project& p) {
        p.emoji = emoji;
        // With the source at User, a pick still under way is dropped, since store_pick writes only
        // to a Pending project.
        p.emojiSource = dom::EmojiSource::User;
    });
}

dom::Project auto_emoji(app::App& app, std::string_view project_id) {
    auto project = edit(app, project_id, [](dom::Project& p) {
        p.emoji.reset();
        p.emojiSource = dom::EmojiSource::Pending;
    });
    // Asked after edit has stored Pending and released the lock, so the picker finds the project
    // waiting. The function is unset until the picker's install has run.
    if (app.projects.request_emoji)
        app.projects.request_emoji(project.id);
    return project;
}

// One bad entry refuses the whole list. " src/lib/ " becomes "src/lib", and "src/../x" throws.
// Duplicates are kept.
std::vector<std::string> normalize_clone_folders(const std::vector<std::string>& folders) {
    std::vector<std::string> out;
    for (const auto& entry : folders) {
        text::require_no_nul(entry, "a clone folder");
        std::string folder = trim_space(entry);
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        // A lone "/" has become empty by now, so it is dropped here and not refused as an absolute
        // path.
        if (folder.empty())
            continue;
        bool ordinary = folder.front() != '/';
        for (const auto& part : fs::path(folder))
            if (part == "." || part == ".." || part == ".git")
                ordinary = false;
        if (!ordinary)
            throw std::runtime_error(folder + " is not a folder inside the repository");
        out.push_back(std::move(folder));
    }
    return out;
}

dom::Project set_clone_folders(app::App& app, std::string_view project_id,
                               const std::optional<std::vector<std::string>>& folders) {
    std::optional<std::vector<std::string>> normalized;
    // A list whose entries were all dropped is stored as an empty list, which stays distinct from
    // an absent one.
    if (folders)
        normalized = normalize_clone_folders(*folders);
    return edit(app, project_id, [&](dom::Project& p) { p.cloneFolders = normalized; });
}

dom::Workspace new_workspace(std::string project_id, std::optional<std::string> branch, const fs::path& worktree,
                             bool is_main, dom::WorkspaceStatus status) {
    dom::Workspace w;
    w.id = store::new_id();
    w.projectId = std::move(project_id);
    w.branch = std::move(branch);
    w.worktreePath = text::utf8_lossy(worktree.native());
    w.isMain = is_main;
    w.status = status;
    // Read once, so the three fields below are exactly equal.
    std::int64_t now = store::now();
    w.manualOrder = now;
    w.lastActivityAt = now;
    w.createdAt = now;
    return w;
}

} // namespace mgd::projects
