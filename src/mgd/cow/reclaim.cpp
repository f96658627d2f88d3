/*
 * Finds worktree files whose bytes match the main checkout and has the kernel share their storage.
 * run() selects the worktrees, takes one listing of files open for writing, checks that each
 * volume can clone, and starts a Pass per worktree. Pass::walk descends through the folders and
 * gives each regular file to Pass::reclaim, which adds to the Counts that run() sums into the
 * report. A worktree that fails the folder or clone check is noted as skipped, whereas an I/O
 * error during a walk throws and ends the whole run.
 */
#include "mgd/cow/reclaim.hpp"

#include <cerrno>
#include <map>
#include <sys/stat.h>
#include <system_error>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/app/app.hpp"
#include "mgd/worktrees/unity_seam.hpp" // reclaim leaves alone a Library that Unity has open
#include "mgd/worktrees/worktrees.hpp"   // where a project keeps its Library

namespace mgd::reclaim {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;

void Pass::walk(const fs::path& folder, Counts& counts) const {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    if (ec)
        throw std::system_error(ec, folder.string());
    for (; it != end; it.increment(ec)) {
        if (ec)
            throw std::system_error(ec, folder.string());
        const fs::path& p = it->path();
        // In a linked worktree this is a file pointing at the repository's own data, so it has no
        // counterpart to share with.
        if (p.filename() == ".git")
            continue;
        bool skip = false;
        // Paths are compared as spelled, not resolved, so entries must start with the same folder
        // text that walk() was first given, as those from open_library do.
        for (const auto& l : leave_alone)
            skip = skip || p == l;
        if (skip)
            continue;
        // Looks at the entry itself: a link to a folder is neither a directory nor a regular file
        // here, so the walk cannot leave the worktree or loop through it.
        auto st = it->symlink_status(ec);
        if (ec)
            throw std::system_error(ec, p.string());
        if (fs::is_directory(st))
            walk(p, counts);
        else if (fs::is_regular_file(st))
            reclaim(p, counts);
    }
    // A failed increment ends the loop by making the iterator equal to end, so its error has to be
    // checked once more.
    if (ec)
        throw std::system_error(ec, folder.string());
}

void Pass::reclaim(const fs::path& file, Counts& counts) const {
    // With the worktree at /w/a and the main checkout at /repo, /w/a/src/x.c is paired with
    // /repo/src/x.c.
    fs::path source = source_root / fs::relative(file, worktree_root);
    struct stat wt {}, src {};
    if (::lstat(file.c_str(), &wt) != 0)
        throw std::system_error(errno, std::generic_category(), file.string());
    if (::lstat(source.c_str(), &src) != 0)
        return; // gone from the main checkout
    // Cheap checks come first so that most mismatches cost no reading. Empty files have no storage
    // to share, files with several hard links are left out, and so is a pair with either side open
    // for writing.
    bool candidate = S_ISREG(src.st_mode) && wt.st_size != 0 && wt.st_nlink == 1 && wt.st_size == src.st_size &&
                     !(open_files && (open_files->count(file.string()) || open_files->count(source.string())));
    if (!candidate)
        return;
    if (!clones::same_content(source, file))
        return;
    auto size = static_cast<std::uint64_t>(wt.st_size);
    // A dry run stops short of the ioctl but has still compared the bytes, so it counts the files
    // that are equal at that moment. The kernel compares again for itself, which catches a change
    // since same_content.
    if (!dry_run && !clones::dedupe_file(source, file, size))
        return; // changed meanwhile
    counts.files += 1;
    counts.bytes += size;
}

namespace {

// A regular file of the main checkout to probe reflinks with.
std::optional<fs::path> sample_file(const fs::path& root) {
    // Tries two small files that a main checkout normally has, before falling back to searching
    // the tree.
    for (const char* name : {".git/HEAD", ".git/config"}) {
        std::error_code ec;
        if (fs::is_regular_file(root / name, ec))
            return root / name;
    }
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            return it->path();
    return std::nullopt;
}

} // namespace

// Gives nothing when the project has no Library folder or when neither check finds the editor
// open; run() then lets the walk enter the Library.
std::optional<fs::path> open_library(app::App& app, const dom::Project& project, const dom::Workspace& workspace) {
    auto library = worktrees::library_folder(project);
    if (!library) return std::nullopt;
    // The editor rewrites its Library while it has the project open, in this worktree or in the
    // main checkout: sharing those files with the main checkout's would mix the two.
    if (!worktrees::unity_seam().editor_open(app, workspace.id) && !worktrees::main_open_in_unity(app, project))
        return std::nullopt;
    return fs::path(workspace.worktreePath) / *library;
}

dom::ReclaimReport run(app::App& app, const std::optional<std::string>& workspace_id,
                       const std::optional<std::string>& project_id, bool dry_run) {
    std::map<std::string, dom::Project> projects;
    for (auto& p : app.store.all<dom::Project>(store::Table::Projects))
        projects.emplace(p.id, std::move(p));
    std::vector<dom::Workspace> kept;
    // Main checkouts are the source of the sharing and never its target; workspaces without a
    // branch are dropped too. When both ids are given, a workspace must match both.
    for (auto& w : app.store.all<dom::Workspace>(store::Table::Workspaces)) {
        if (w.isMain || !w.branch)
            continue;
        if (workspace_id && w.id != *workspace_id)
            continue;
        if (project_id && w.projectId != *project_id)
            continue;
        kept.push_back(std::move(w));
    }
    // Only a named workspace makes an empty selection an error; with a project id alone, or no id,
    // the report just stays empty.
    if (workspace_id && kept.empty())
        throw std::runtime_error(*workspace_id + " is no worktree of a git project");

    auto listed = clones::open_for_writing();
    // Each Pass holds a plain pointer to this set, so it has to outlive the loop below.
    std::set<std::string> open_files(listed.begin(), listed.end());

    dom::ReclaimReport report;
    for (const auto& w : kept) {
        auto project = projects.find(w.projectId);
        std::string title = w.title();
        std::error_code ec;
        if (!fs::is_directory(w.worktreePath, ec)) {
            report.skipped.push_back(title + ": its worktree folder is missing");
            continue;
        }
        if (project == projects.end())
            continue;
        auto sample = sample_file(project->second.repoPath);
        // Cloner serves purely as a test here: Copy mode means that the worktree is skipped, not
        // that files get copied. The probe covers both paths, since it clones from the main
        // checkout into the worktree.
        if (!sample || clones::Cloner::probe(*sample, w.worktreePath).mode() != clones::Cloner::Mode::Clone) {
            report.skipped.push_back(title + ": its volume has no copy-on-write clones");
            continue;
        }
        std::vector<fs::path> leave_alone;
        if (auto library = open_library(app, project->second, w)) {
            leave_alone.push_back(std::move(*library));
            report.skipped.push_back(title + ": Library left alone while the project is open in Unity");
        }
        Pass pass{project->second.repoPath, w.worktreePath, std::move(leave_alone), &open_files, dry_run};
        Counts counts;
        pass.walk(w.worktreePath, counts);
        report.workspaces += 1;
        report.files += counts.files;
        report.bytes += counts.bytes;
    }
    return report;
}

} // namespace mgd::reclaim
