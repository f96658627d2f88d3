/*
 * Makes git worktrees for a project's branches and fills them from the main checkout. add runs
 * add_blocking off the calling thread; that takes a pending note, lets git make the worktree, and
 * has fill clone the files that match before git writes the rest. The resulting Added carries the
 * clone mode and the note, which the caller settles afterwards through recorded or discard.
 * clone_folders_in_background picks the build folders on the calling thread and hands their copy
 * to one process-wide queue. A failed checkout reaches the caller as an exception, while a folder
 * that fails to copy is logged and passed over.
 */
#include "mgd/worktrees/worktrees.hpp"

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_set>

#include "mgd/app/app.hpp"
#include "mgd/app/host_settings.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/os/process.hpp"
#include "mgd/worktrees/pending.hpp"
#include "mgd/worktrees/unity_seam.hpp"

namespace mgd::worktrees {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static auto l = logging::get("mgd::worktrees");
    return l;
}

// Repositories whose plain-checkout notice was logged in this run.
struct LoggedPlain {
    std::mutex mutex;
    std::set<std::string> repos;
};
// Callers hold the mutex for as long as they touch repos; the static only makes the construction
// itself thread-safe.
LoggedPlain& logged_plain() {
    static LoggedPlain l;
    return l;
}

// Folder copies can take minutes (a Unity Library); at most four hold a thread of the blocking
// pool at once, so that git runs never wait behind them. Later copies queue here.
class CopyQueue {
public:
    static constexpr int most_at_once = 4;

    // Starts a drain for the first four copies and merely queues later ones. With four running, a
    // fifth stays in waiting_ until one of the drains comes back for its next copy.
    void push(std::function<void()> copy) {
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(copy));
            // Returning here loses nothing: a drain leaves only after it has seen an empty queue
            // under this same mutex, so one of the four will still find the new entry.
            if (running_ == most_at_once) return;
            ++running_;
        }
        // Posted after the lock is released, because drain takes the same mutex.
        os::offload::post([this] { drain(); });
    }

private:
    void drain() {
        for (;;) {
            std::function<void()> copy;
            {
                std::lock_guard lock(mutex_);
                // The empty check and the decrement share one lock. Were they apart, a push in
                // between could still count four drains and return, leaving its copy with nobody
                // to run it.
                if (waiting_.empty()) {
                    --running_;
                    return;
                }
                copy = std::move(waiting_.front());
                waiting_.pop_front();
            }
            // Runs without the lock, so pushes and the other drains go on during a long copy.
            copy();
        }
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
    int running_ = 0;
};

CopyQueue& copies() {
    // Never destroyed: a copy may still run on the pool while the program ends.
    static auto* queue = new CopyQueue;
    return *queue;
}

// A project's clone folder must stay inside both checkouts.
bool is_inside_relative(const std::string& entry) {
    fs::path p(entry);
    // The root name is checked apart from is_absolute, since a Windows path such as "C:build" has
    // a drive and is still relative.
    if (entry.empty() || p.is_absolute() || p.has_root_name()) return false;
    bool any = false;
    for (const auto& part : p) {
        // Refused wherever it stands, so "a/../b" fails too although it would end up inside.
        if (part == "..") return false;
        if (!part.empty() && part != ".") any = true;
    }
    // Entries such as "." have no real part and would name the checkout itself.
    return any;
}

// Looks at the entry itself, so a link whose target is gone still counts as existing. A failed
// lookup counts as absent.
bool lstat_exists(const fs::path& p) {
    std::error_code ec;
    auto st = fs::symlink_status(p, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

// The folders of `relative` below `root`, walked without following links: each must be a real
// folder (made when missing and `create` holds), so a copy never reads or writes through a link
// that leads out of the checkout.
void require_folders_below(const fs::path& root, const fs::path& relative, bool create) {
    fs::path at = root;
    for (const auto& part : relative) {
        if (part.empty() || part == ".") continue;
        at /= part;
        std::error_code ec;
        // Each level is checked before the next is added: for "a/b" first root/a, then root/a/b.
        // The root itself is not checked.
        auto type = fs::symlink_status(at, ec).type();
        if (type == fs::file_type::not_found && create) {
            fs::create_directory(at);
            continue;
        }
        // A link to a folder has the type symlink here and is refused, as is a missing folder when
        // `create` is false.
        if (type != fs::file_type::directory)
            throw std::runtime_error(git::path_text(at) + " is not a folder of " + git::path_text(root));
    }
}

} // namespace

// Tests with the HEAD of the common git folder, a file that is there even when the checkout has no
// files of its own. Any mode other than Clone becomes nullopt, so a CloneMode with a value always
// stands for copy-on-write.
CloneMode probe(const fs::path& repository, const fs::path& target) {
    fs::path common = git::blocking::common_dir(repository);
    auto cloner = clones::Cloner::probe(common / "HEAD", target);
    if (cloner.mode() == clones::Cloner::Mode::Clone) return cloner;
    return std::nullopt;
}

// Reports failure as false instead of throwing, because fill lets git write whatever is missing
// afterwards.
bool clone_into(const clones::Cloner& cloner, const fs::path& main, const fs::path& worktree, const std::string& relative) {
    try {
        fs::path target = worktree / relative;
        fs::create_directories(target.parent_path());
        cloner.clone_entry(main / relative, target);
        return true;
    } catch (const std::exception& e) {
        log()->debug("clone failed; git writes the file error={} relative={}", e.what(), relative);
        return false;
    }
}

void clone_tracked_files(const clones::Cloner& cloner, const fs::path& main, const fs::path& worktree,
                         const std::vector<std::string>& paths) {
    std::size_t cloned = 0;
    for (const auto& p : paths)
        if (clone_into(cloner, main, worktree, p)) ++cloned;
    log()->info("cloned the main checkout's files cloned={} tracked={} worktree={}", cloned, paths.size(),
                worktree.string());
}

namespace {

// Fills a worktree that git made without files: clones of the main checkout where the volume
// allows, then git writes whatever is missing or differs.
CloneMode fill(const dom::Project& project, const fs::path& folder) {
    fs::path repo(project.repoPath);
    CloneMode mode = probe(repo, folder);
    if (!mode) {
        bool first;
        {
            std::lock_guard lock(logged_plain().mutex);
            // insert tells whether the path was new, so a repository gets the notice once per run.
            first = logged_plain().repos.insert(project.repoPath).second;
        }
        if (first) log()->info("no copy-on-write clones on this volume; worktrees get plain checkouts repo={}", project.repoPath);
    } else {
        // Resolved to a commit id in the main checkout, because "HEAD" asked in the new worktree
        // means that worktree's own commit.
        std::string head = git::blocking::git(repo, {"rev-parse", "HEAD"});
        auto dirty = git::blocking::changed_paths(repo, "HEAD");
        auto differing = git::blocking::changed_paths(folder, head, std::string_view("HEAD"));
        std::vector<std::string> keep;
        // Only files that are unchanged in the main checkout and equal in both commits are cloned.
        // With a, b and c in HEAD, b edited and c different on the branch, only a is cloned and
        // git writes b and c.
        for (auto& f : git::blocking::head_files(repo))
            if (!dirty.count(f) && !differing.count(f)) keep.push_back(std::move(f));
        clone_tracked_files(*mode, repo, folder, keep);
    }
    // Needed in both modes: without clones it writes all the files, with them it fills the gaps
    // left by skipped or failed paths.
    git::blocking::checkout_differing(folder);
    return mode;
}

} // namespace

namespace {

Added add_noted(app::App& app, const dom::Project& project, std::string_view branch, std::string_view base,
                std::string_view lock) {
    fs::path repo(project.repoPath);
    auto settings = app::host_settings::get(app);
    if (!settings.cloneWorkspaces) {
        // With cloning switched off, git writes the files itself and no probe is made. The empty
        // clone mode then limits the later folder copy to the Library.
        auto made = git::blocking::add_worktree(repo, branch, base, true, lock);
        return {made.folder, std::nullopt, made.new_branch, std::nullopt};
    }
    auto made = git::blocking::add_worktree(repo, branch, base, false, lock);
    try {
        return {made.folder, fill(project, made.folder), made.new_branch, std::nullopt};
    } catch (...) {
        // A half-filled worktree is worth nothing; its branch goes too when it was made here. A
        // noted create's undo takes both, noting each step.
        if (lock.empty()) git::blocking::discard_worktree(repo, made, branch);
        throw;
    }
}

} // namespace

Added add_blocking(app::App& app, const dom::Project& project, std::string_view branch, std::string_view base) {
    // Noted before git starts: a stop during a long checkout ends git, and the next start undoes
    // what it had made.
    auto note = pending::begin(app, project.repoPath, git::worktree_path(project.repoPath, branch), std::string(branch), base);
    try {
        // An empty lock tells add_noted that no note exists and that it must discard a failed
        // worktree itself. The view points into the note, which is therefore moved only after the
        // call.
        auto added = add_noted(app, project, branch, base, note ? std::string_view(note->lock) : std::string_view());
        added.pending = std::move(note);
        return added;
    } catch (...) {
        // Kept when the undo did not get through (the daemon is stopping): the next start finishes it.
        if (note) pending::clear(app, *note);
        throw;
    }
}

void discard(const dom::Project& project, std::string_view branch, const Added& added) {
    git::blocking::discard_worktree(project.repoPath, {added.folder, added.new_branch}, branch);
    if (!added.pending) return;
    // discard_worktree's failures do not arrive here as a result, so the folder's presence decides
    // how the note is settled.
    if (lstat_exists(added.folder)) pending::let_go(*added.pending);
    else pending::finished(*added.pending);
}

boost::asio::awaitable<void> recorded(const Added& added) {
    if (!added.pending) co_return;
    // Holds `added` by reference, so the caller must keep it alive until the awaitable has
    // completed.
    auto finish = [&added] { pending::finished(*added.pending); };
    co_await os::offload::run(std::move(finish));
}

// The strings and the project are taken by value and moved into the task, which gives
// add_blocking's views an owner on the other thread. `app` is only referenced and must outlive the
// task.
boost::asio::awaitable<Added> add(app::App& app, dom::Project project, std::string branch, std::string base) {
    return os::offload::run([&app, p = std::move(project), b = std::move(branch), s = std::move(base)] {
        return add_blocking(app, p, b, s);
    });
}

// Joined with forward slashes: "Game" gives "Game/Library". The result is compared with listed
// folders as text, so an entry counts as the Library only when spelled the same.
std::optional<std::string> library_folder(const dom::Project& project) {
    if (!project.unityProject) return std::nullopt;
    return (fs::path(*project.unityProject) / "Library").generic_string();
}

std::vector<std::string> default_folders(const fs::path& root, const std::optional<std::string>& library) {
    std::vector<std::string> out;
    if (library) out.push_back(*library);
    if (lstat_exists(root / "Cargo.toml")) out.emplace_back("target");
    if (lstat_exists(root / "package.json")) out.emplace_back("node_modules");
    return out;
}

bool main_open_in_unity(app::App& app, const dom::Project& project) {
    // The first main workspace found for the project decides; without one the answer is false.
    for (const auto& ws : app.store.all<dom::Workspace>(store::Table::Workspaces))
        if (ws.projectId == project.id && ws.isMain) return unity_seam().editor_open(app, ws.id);
    return false;
}

void clone_folder(const clones::Cloner& cloner, const fs::path& source, const fs::path& destination) {
    fs::path temp = destination.parent_path() / (destination.filename().native() + ".mg-copy");
    try {
        fs::create_directories(destination.parent_path());
        // A copy a crash left half done would make the tree copy fail on its first folder.
        if (lstat_exists(temp)) fs::remove_all(temp);
        cloner.clone_tree(source, temp);
        // The temporary name is a sibling, "target.mg-copy" for "target", so this is a move within
        // one folder and the destination never shows a half-made copy.
        fs::rename(temp, destination);
    } catch (...) {
        std::error_code ec;
        if (lstat_exists(temp)) {
            fs::remove_all(temp, ec);
            if (ec) throw fs::filesystem_error("removing a partial copy failed", temp, ec);
        }
        throw;
    }
}

std::vector<std::string> folders_to_copy(app::App& app, const dom::Project& project, const dom::Workspace& workspace,
                                         const CloneMode& clone_mode) {
    fs::path main(project.repoPath), worktree(workspace.worktreePath);
    auto library = library_folder(project);
    // Only an absent list brings the defaults; a list that is present but empty copies nothing.
    std::vector<std::string> listed = project.cloneFolders ? *project.cloneFolders : default_folders(main, library);
    std::vector<std::string> kept;
    for (const auto& entry : listed) {
        if (!is_inside_relative(entry)) {
            log()->warn("clone folder outside the checkout left out folder={} project={}", entry, project.id);
            continue;
        }
        // Without a library this comparison holds for every entry, so nothing is kept.
        if (!clone_mode && entry != library) continue;
        std::error_code ec;
        if (!fs::is_directory(main / entry, ec)) continue;
        // Whatever the worktree already has under that name, even a link, is left alone.
        if (lstat_exists(worktree / entry)) continue;
        kept.push_back(entry);
    }
    // Unity is asked last and only when the Library would really be copied, so librarySkipped is
    // not set for a Library that was dropped earlier.
    if (library && std::find(kept.begin(), kept.end(), *library) != kept.end() && main_open_in_unity(app, project)) {
        kept.erase(std::remove(kept.begin(), kept.end(), *library), kept.end());
        unity_seam().update(app, workspace.id, [](dom::UnityState& s) { s.librarySkipped = true; });
    }
    return kept;
}

void copy_folders(app::App& app, const std::string& workspace_id, const std::vector<std::string>& folders,
                  const fs::path& source_root, const fs::path& target_root, const std::optional<std::string>& library,
                  const clones::Cloner& cloner) {
    for (const auto& folder : folders) {
        bool is_library = library && *library == folder;
        if (is_library) unity_seam().update(app, workspace_id, [](dom::UnityState& s) { s.copyingLibrary = true; });
        try {
            fs::path parent = fs::path(folder).parent_path();
            // Only the parents are checked: for "Game/Library" that is Game, which must exist in
            // the source and may be made in the target. A top-level folder has no parent to check.
            require_folders_below(source_root, parent, false);
            require_folders_below(target_root, parent, true);
            clone_folder(cloner, source_root / folder, target_root / folder);
        } catch (const std::exception& e) {
            log()->warn("clone folder copy failed error={} folder={} target_root={}", e.what(), folder, target_root.string());
        }
        // Reached after a failed copy too, since the catch above ends inside the loop; the next
        // folder then gets its turn.
        if (is_library) unity_seam().update(app, workspace_id, [](dom::UnityState& s) { s.copyingLibrary = false; });
    }
}

void clone_folders_in_background(const std::shared_ptr<app::App>& app, const dom::Project& project,
                                 const dom::Workspace& workspace, const CloneMode& clone_mode) {
    auto folders = folders_to_copy(*app, project, workspace, clone_mode);
    if (folders.empty()) return;
    // Without copy-on-write the Library still comes over, as a plain copy.
    clones::Cloner cloner = clone_mode ? *clone_mode : clones::Cloner::with(clones::Cloner::Mode::Copy);
    // The task owns copies of all it needs, and the shared pointer keeps the App alive while the
    // copy waits or runs.
    copies().push([app, id = workspace.id, folders = std::move(folders), source = fs::path(project.repoPath),
                   target = fs::path(workspace.worktreePath), library = library_folder(project), cloner] {
        copy_folders(*app, id, folders, source, target, library, cloner);
    });
}

} // namespace mgd::worktrees
