#include "mgd/worktrees/pending.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/json/io.hpp"
#include "mg_proto/json/parse.hpp"
#include "mgd/app/app.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/descriptors.hpp"
#include "mgd/os/process.hpp"

namespace mgd::worktrees::pending {

namespace fs = std::filesystem;
namespace json = mg_proto::json;

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static auto l = logging::get("mgd::worktrees");
    return l;
}

fs::path notes_dir(app::App& app) { return app.paths.root / "worktree-creates"; }

// Where the undo stops for the daemon's stop, before work of its own between its gits: no git
// starts once the stop began (os::process::Stopping), and the next start undoes it with nothing
// in its way.
void unless_stopping() {
    if (os::process::tool_sessions().stopping()) throw os::process::Stopping();
}

bool lstat_exists(const fs::path& p) {
    std::error_code ec;
    auto st = fs::symlink_status(p, ec);
    return !ec && st.type() != fs::file_type::not_found;
}

fs::path normal(const fs::path& p) {
    std::error_code ec;
    auto out = fs::weakly_canonical(p, ec);
    return ec ? p.lexically_normal() : out;
}

struct RegisteredWorktree {
    std::string branch; // "" when detached
    std::optional<std::string> lock;
};

// The worktree git has registered at `folder`, or none.
std::optional<RegisteredWorktree> registered_at(const fs::path& repository, const fs::path& folder) {
    std::string out = git::blocking::git_with_codes(repository, {"worktree", "list", "--porcelain", "-z"}, {});
    const fs::path wanted = normal(folder);
    std::optional<RegisteredWorktree> found;
    bool in_wanted = false;
    std::size_t at = 0;
    while (at < out.size()) {
        auto end = out.find('\0', at);
        if (end == std::string::npos) end = out.size();
        std::string_view field(out.data() + at, end - at);
        at = end + 1;
        if (field.empty()) {
            in_wanted = false; // the end of one worktree's record
        } else if (field.starts_with("worktree ")) {
            fs::path path(std::string(field.substr(9)));
            in_wanted = normal(path) == wanted || path.lexically_normal() == folder.lexically_normal();
            if (in_wanted) found = RegisteredWorktree{};
        } else if (in_wanted && field.starts_with("branch refs/heads/")) {
            found->branch = std::string(field.substr(18));
        } else if (in_wanted && (field == "locked" || field.starts_with("locked "))) {
            found->lock = field.size() > 7 ? std::string(field.substr(7)) : std::string();
        }
    }
    return found;
}

std::optional<std::string> registered_branch(const fs::path& repository, const fs::path& folder) {
    auto found = registered_at(repository, folder);
    if (!found) return std::nullopt;
    return found->branch;
}

// The folder git keeps for the create's worktree (its HEAD, index and lock): the one locked with
// the create's own reason, found whatever a cut add or a cut removal left of either.
std::optional<fs::path> admin_of(const Create& create) {
    if (create.lock.empty()) return std::nullopt;
    const fs::path common(git::blocking::git(create.repository, {"rev-parse", "--path-format=absolute", "--git-common-dir"}));
    std::error_code ec;
    for (fs::directory_iterator it(common / "worktrees", ec), end; !ec && it != end; it.increment(ec)) {
        std::ifstream in(it->path() / "locked", std::ios::binary);
        if (!in) continue;
        std::string reason{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        while (!reason.empty() && reason.back() == '\n') reason.pop_back();
        if (reason == create.lock) return it->path();
    }
    return std::nullopt;
}

// Whether the folder holds nothing but the `.git` file git writes first.
bool only_git_file(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() != ".git" || !it->is_regular_file(ec)) return false;
    return !ec;
}

std::vector<std::string> nul_separated(const std::string& out) {
    std::vector<std::string> items;
    for (std::size_t at = 0; at < out.size();) {
        auto end = std::min(out.find('\0', at), out.size());
        if (end > at) items.emplace_back(out, at, end - at);
        at = end + 1;
    }
    return items;
}

struct HeadEntry {
    std::string mode;
    std::string blob;
};

// HEAD's files of a worktree read through `through`, by path, from `ls-tree -r -z --full-tree`.
std::map<std::string, HeadEntry> head_entries(const std::string& listing) {
    std::map<std::string, HeadEntry> entries;
    for (const auto& line : nul_separated(listing)) {
        // "<mode> <type> <object>\t<path>"
        const auto tab = line.find('\t');
        const auto first = line.find(' ');
        const auto second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (tab == std::string::npos || second == std::string::npos || second > tab) continue;
        entries.emplace(line.substr(tab + 1), HeadEntry{line.substr(0, first), line.substr(second + 1, tab - second - 1)});
    }
    return entries;
}

using Git = std::function<std::string(const git::Args&)>;

std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name a copy-on-write probe of the folder takes (`.mg-clone-probe-<pid>-<n>`, at its top).
bool probe_name(const std::string& path) {
    constexpr std::string_view prefix = ".mg-clone-probe-";
    return path.starts_with(prefix) && path.size() > prefix.size() &&
           path.find_first_not_of("0123456789-", prefix.size()) == std::string::npos;
}

// The first of `paths` (files of `folder`) that the create did not write as it is: a file `held`
// does not list, a link whose target is not its blob, a file whose bytes are neither its blob nor
// a start of it (git and the copies write a file in place, so a cut leaves the first part of it)
// or whose executable bit is not its mode's. A probe of copy-on-write clones is a start of the
// common `HEAD` file. Blobs are read through `with`, files hashed as they are, no filter run.
std::optional<std::string> first_not_written(const Git& with, const fs::path& folder, const fs::path& common,
                                             const std::map<std::string, HeadEntry>& held,
                                             const std::vector<std::string>& paths) {
    const auto start_of = [](const std::string& part, const std::string& whole) {
        return part.size() <= whole.size() && whole.compare(0, part.size(), part) == 0;
    };
    std::vector<std::string> files;
    for (const auto& path : paths) {
        std::error_code ec;
        const auto status = fs::symlink_status(folder / path, ec);
        auto it = held.find(path);
        if (it == held.end()) {
            if (probe_name(path) && status.type() == fs::file_type::regular &&
                start_of(file_bytes(folder / path), file_bytes(common / "HEAD")))
                continue;
            return path;
        }
        if (it->second.mode == "120000") {
            // A link's blob is its target.
            if (status.type() != fs::file_type::symlink) return path;
            const auto target = fs::read_symlink(folder / path, ec);
            if (ec || with({"cat-file", "blob", it->second.blob}) != target.native()) return path;
            continue;
        }
        if (status.type() != fs::file_type::regular || it->second.mode.rfind("100", 0) != 0) return path;
        const bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
        if (executable != (it->second.mode == "100755")) return path;
        files.push_back(path);
    }
    constexpr std::size_t per_run = 256;
    for (std::size_t at = 0; at < files.size(); at += per_run) {
        git::Args hash{"hash-object", "--no-filters", "--"};
        const auto end = std::min(files.size(), at + per_run);
        for (std::size_t i = at; i < end; ++i) hash.push_back((folder / files[i]).string());
        std::istringstream ids(with(hash));
        std::string id;
        for (std::size_t i = at; i < end; ++i) {
            const auto& blob = held.at(files[i]).blob;
            if (!std::getline(ids, id)) return files[i];
            if (id != blob && !start_of(file_bytes(folder / files[i]), with({"cat-file", "blob", blob})))
                return files[i];
        }
    }
    return std::nullopt;
}

// The first path in the create's worktree that the create did not make as it is: a file its HEAD
// does not hold, one whose bytes are not HEAD's nor a start of them (git's index may not have
// been written, so a file is judged by its content, never by its name), a change to one the index
// holds that is not such a write, or a change staged. Files of HEAD that are missing (a checkout
// cut short) are the create's. With no HEAD yet (an add cut before it set one) every file is
// another's. Read through the worktree's git folder `admin`: a cut removal may have taken the
// folder's `.git`.
std::optional<std::string> path_not_made(const Create& create, const fs::path& admin) {
    if (only_git_file(create.folder)) return std::nullopt; // cut before its HEAD was set, or emptied
    const git::Args through{"--git-dir=" + admin.string(), "--work-tree=" + create.folder.string()};
    const Git with = [&](const git::Args& args) {
        auto all = through;
        all.insert(all.end(), args.begin(), args.end());
        return git::blocking::git_with_codes(create.folder, all, {});
    };
    std::map<std::string, HeadEntry> held;
    try {
        held = head_entries(with({"ls-tree", "-r", "-z", "--full-tree", "HEAD"}));
    } catch (const git::GitError& e) {
        if (!e.exit_code()) throw; // ended by a signal: no answer
        std::error_code ec;
        for (fs::directory_iterator it(create.folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename() != ".git") return it->path().filename().string();
        return std::nullopt;
    }
    std::string out = with({"--no-optional-locks", "status", "--porcelain=v1", "-z", "--untracked-files=all",
                            "--ignored=matching", "--no-renames"});
    // Files judged by their content after the listing: unindexed ones, and ones the index holds
    // whose bytes differ from it.
    std::vector<std::string> files;
    for (const auto& entry : nul_separated(out)) {
        if (entry.size() < 4) continue;
        const char staged = entry[0], worktree = entry[1];
        std::string path = entry.substr(3);
        const bool unindexed = (staged == '?' && worktree == '?') || (staged == '!' && worktree == '!');
        if (!unindexed) {
            if (staged == ' ' && worktree == 'M') files.push_back(std::move(path));
            else if ((worktree != ' ' && worktree != 'D') || (staged != ' ' && staged != 'D')) return path;
            continue;
        }
        files.push_back(std::move(path));
    }
    return first_not_written(with, create.folder, admin.parent_path().parent_path(), held, files);
}

// Whether the folder of the create, which git neither lists nor keeps a git folder of, holds only
// what a cut `git worktree add` of it leaves when git removed its own git folder first: files of
// the commit it checks out (or their starts) and a `.git` file naming a git folder of this
// repository's that is gone.
bool only_a_cut_adds(const Create& create) {
    std::string commit = create.branch_existed ? "refs/heads/" + create.branch : create.start;
    if (commit.empty()) return false;
    const fs::path common(git::blocking::git(create.repository, {"rev-parse", "--path-format=absolute", "--git-common-dir"}));
    const Git with = [&](const git::Args& args) { return git::blocking::git_with_codes(create.repository, args, {}); };
    std::map<std::string, HeadEntry> held;
    try {
        held = head_entries(with({"ls-tree", "-r", "-z", "--full-tree", commit}));
    } catch (const git::GitError& e) {
        if (!e.exit_code()) throw;
        return false;
    }
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(create.folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto type = it->symlink_status(ec).type();
        const auto path = it->path().lexically_relative(create.folder).generic_string();
        if (path == ".git") {
            std::string text = file_bytes(it->path());
            if (type != fs::file_type::regular || !text.starts_with("gitdir: ")) return false;
            const fs::path named(git::trim(text.substr(8)));
            if (normal(named.parent_path()) != normal(common / "worktrees") || lstat_exists(named)) return false;
        } else if (type != fs::file_type::directory) {
            files.push_back(path);
        }
    }
    return !ec && !first_not_written(with, create.folder, common, held, files);
}

// A commit of the create's worktree that only its HEAD or HEAD's log reaches (one made on a
// detached HEAD, or left behind by a reset): no branch, remote branch or tag holds it, and
// removing the worktree would lose it.
std::optional<std::string> commit_only_there(const Create& create, const fs::path& admin) {
    std::set<std::string> ids;
    auto take = [&](std::string id) {
        if (id.size() >= 40 && id.find_first_not_of("0123456789abcdef") == std::string::npos &&
            id.find_first_not_of('0') != std::string::npos)
            ids.insert(std::move(id));
    };
    {
        std::ifstream in(admin / "HEAD");
        std::string head;
        std::getline(in, head);
        take(head); // a detached HEAD; one on a branch is read through the branch
    }
    std::ifstream log_of_head(admin / "logs" / "HEAD");
    for (std::string line; std::getline(log_of_head, line);) {
        // "<old> <new> <who> <when>\t<message>"
        std::istringstream fields(line);
        std::string before, after;
        fields >> before >> after;
        take(std::move(before));
        take(std::move(after));
    }
    if (ids.empty()) return std::nullopt;
    git::Args args{"rev-list", "--max-count=1", "--ignore-missing"};
    args.insert(args.end(), ids.begin(), ids.end());
    args.insert(args.end(), {"--not", "--branches", "--remotes", "--tags"});
    std::string own = git::blocking::git(create.repository, args);
    if (own.empty()) return std::nullopt;
    return own;
}

// Removes the create's worktree, what is in it having been checked: by git when git lists it and
// takes it, else (an add cut before it wrote the worktree's record whole) its `.git` file, its
// then empty folder and its git folder.
void remove_worktree(const Create& create, const fs::path& admin, bool listed) {
    unless_stopping();
    std::error_code ec;
    if (listed) {
        // Git checks a folder it removes by its `.git`, which a cut removal may have taken first.
        if (lstat_exists(create.folder) && !lstat_exists(create.folder / ".git")) {
            fs::remove_all(create.folder, ec);
            if (ec) throw fs::filesystem_error("removing a worktree's folder failed", create.folder, ec);
        }
        try {
            git::blocking::git(create.repository, {"worktree", "remove", "--force", "--force", "--", git::path_text(create.folder)});
            return;
        } catch (const git::GitError& e) {
            // Git refuses a worktree whose git folder a cut add left half written; what is in the
            // folder has been checked, so it goes as a whole.
            if (!e.exit_code()) throw;
            log()->info("git could not remove a stopped create's worktree; removing it by hand path={} error={}",
                        create.folder.string(), e.what());
            fs::remove_all(create.folder, ec);
            if (ec) throw fs::filesystem_error("removing a worktree's folder failed", create.folder, ec);
        }
    }
    fs::remove(create.folder / ".git", ec);
    if (fs::is_directory(create.folder, ec) && fs::is_empty(create.folder, ec)) fs::remove(create.folder, ec);
    fs::remove_all(admin, ec);
    if (ec) throw fs::filesystem_error("removing a worktree's git folder failed", admin, ec);
}

// Takes the create's own lock off its worktree: from its git folder `admin` when that was found
// by the lock (a cut add or removal may have left git unable to find the worktree by its
// folder), else by git when git lists the worktree with that lock. False when a lock of the
// create's is left (a stop ended git).
bool unlock_if_ours(const Create& create, const std::optional<fs::path>& admin = std::nullopt) {
    if (create.lock.empty()) return true;
    try {
        if (admin) {
            std::error_code ec;
            fs::remove(*admin / "locked", ec);
            if (ec) throw fs::filesystem_error("unlocking a worktree's git folder failed", *admin, ec);
        } else if (auto found = registered_at(create.repository, create.folder); found && found->lock == create.lock) {
            git::blocking::git(create.repository, {"worktree", "unlock", "--", git::path_text(create.folder)});
        }
        return true;
    } catch (const std::exception& e) {
        log()->warn("unlocking a new worktree failed path={} error={}", create.folder.string(), e.what());
        return false;
    }
}

// Whether the branch holds a commit that no other branch, remote branch or tag holds.
bool has_commits_of_its_own(const fs::path& repository, const std::string& branch) {
    std::string own = git::blocking::git(repository, {"rev-list", "--max-count=1", "refs/heads/" + branch, "--not",
                                                      "--exclude=" + branch, "--branches", "--remotes", "--tags"});
    return !own.empty();
}

bool recorded(app::App& app, const fs::path& folder) {
    const fs::path wanted = normal(folder);
    for (const auto& ws : app.store.all<mg_proto::domain::Workspace>(store::Table::Workspaces))
        if (normal(ws.worktreePath) == wanted) return true;
    return false;
}

std::optional<Create> read_note(const fs::path& note) {
    std::ifstream in(note, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto v = json::parse(text.str());
    const auto* repository = v.find("repository");
    const auto* folder = v.find("folder");
    const auto* branch = v.find("branch");
    const auto* existed = v.find("branchExisted");
    if (!repository || !repository->is_string() || !folder || !folder->is_string() || !branch ||
        !branch->is_string() || !existed || !existed->is_bool())
        return std::nullopt;
    Create c{repository->as_string(), folder->as_string(), branch->as_string(), existed->as_bool(), note, {}};
    if (const auto* lock = v.find("lock"); lock && lock->is_string()) c.lock = lock->as_string();
    if (const auto* start = v.find("start"); start && start->is_string()) c.start = start->as_string();
    const auto flag = [&](const char* name) {
        const auto* value = v.find(name);
        return value && value->is_bool() && value->as_bool();
    };
    c.worktree_undone = flag("worktreeUndone");
    c.branch_deleted = flag("branchDeleted");
    return c;
}

std::string note_text(const Create& c) {
    return json::to_text(json::Value::object({{"repository", json::Value(git::path_text(c.repository))},
                                              {"folder", json::Value(git::path_text(c.folder))},
                                              {"branch", json::Value(c.branch)},
                                              {"branchExisted", json::Value(c.branch_existed)},
                                              {"lock", json::Value(c.lock)},
                                              {"start", json::Value(c.start)},
                                              {"worktreeUndone", json::Value(c.worktree_undone)},
                                              {"branchDeleted", json::Value(c.branch_deleted)}}));
}

// A note's rewrite is written beside it and renamed over it: a cut leaves the one or the other.
constexpr std::string_view rewrite_suffix = ".next";

// Notes a step of the undo as done.
void note_done(Create& c, bool Create::* step) {
    if (c.*step) return;
    c.*step = true;
    const fs::path next = c.note.native() + std::string(rewrite_suffix);
    int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "writing " + next.string());
    auto ec = os::descriptors::write_all(fd, note_text(c));
    if (!ec && ::fsync(fd) != 0) ec = std::error_code(errno, std::generic_category());
    ::close(fd);
    if (!ec) fs::rename(next, c.note, ec);
    if (ec) throw std::system_error(ec, "writing " + c.note.string());
}

// The notes of the creates running in this process. A second create of a folder is refused while
// the first runs: the first, on failing, undoes what is registered at its folder, which would be
// the second's worktree.
std::mutex claims_mutex;
std::set<std::string> claims;

void let_go_of(const fs::path& note) {
    std::lock_guard lock(claims_mutex);
    claims.erase(note.string());
}

void drop_note(const fs::path& note) {
    std::error_code ec;
    fs::remove(note, ec);
    if (ec) log()->warn("removing a worktree create's note failed path={} error={}", note.string(), ec.message());
}

} // namespace

namespace {

enum class Outcome { cleared, kept, failed };

struct Undone {
    Outcome outcome;
    std::string why = {}; // of a failed undo, in words for the person
};

// The folder other than the create's where git has `branch` checked out, if any.
std::optional<fs::path> checked_out_elsewhere(const Create& create) {
    std::string out = git::blocking::git_with_codes(create.repository, {"worktree", "list", "--porcelain", "-z"}, {});
    const fs::path ours = normal(create.folder);
    std::optional<fs::path> at;
    for (const auto& field : nul_separated(out)) {
        if (field.starts_with("worktree ")) at = fs::path(field.substr(9));
        else if (at && field == "branch refs/heads/" + create.branch && normal(*at) != ours) return at;
    }
    return std::nullopt;
}

// Deletes the branch the create made, and only that one: still where the create started it, with
// nothing of its own, and not deleted by an earlier undo. A branch of that name made again since
// (a person's) is left alone.
Undone delete_branch_made(Create& create) {
    if (create.branch_existed || create.branch_deleted || !git::blocking::branch_exists(create.repository, create.branch) ||
        registered_branch(create.repository, create.folder))
        return {Outcome::cleared};
    const std::string tip = git::blocking::git(create.repository, {"rev-parse", "--verify", "refs/heads/" + create.branch});
    if (create.start.empty() || tip != create.start) {
        log()->warn("the branch of a stopped create is not where the create started it; kept branch={}", create.branch);
        return {Outcome::cleared};
    }
    if (has_commits_of_its_own(create.repository, create.branch)) {
        log()->warn("the branch of a stopped create holds commits of its own; kept branch={}", create.branch);
        return {Outcome::cleared};
    }
    if (auto other = checked_out_elsewhere(create)) {
        log()->warn("the branch of a stopped create is checked out elsewhere; kept branch={} path={}", create.branch,
                    other->string());
        return {Outcome::failed, fmt::format("its branch '{}' is checked out at '{}'", create.branch, git::path_text(*other))};
    }
    unless_stopping();
    git::blocking::git(create.repository, {"branch", "-D", "--", create.branch});
    note_done(create, &Create::branch_deleted);
    return {Outcome::cleared};
}

// What a kept worktree of the create's holds is the person's: it is handed back unlocked, or the
// note stays until it is.
Undone kept_unlocked(const Create& create, const fs::path& admin) {
    if (!unlock_if_ours(create, admin)) return {Outcome::failed};
    return {Outcome::kept};
}

// Takes what git made of the create's worktree, or says why it is kept.
std::optional<Undone> undo_worktree(const Create& create) {
    auto found = registered_at(create.repository, create.folder);
    const bool missing = !lstat_exists(create.folder);
    if (auto admin = admin_of(create)) {
        // Locked with the create's own reason: its worktree, at whatever moment it was cut.
        if (auto commit = commit_only_there(create, *admin)) {
            log()->warn("the worktree a stopped create left holds a commit no branch holds; left alone path={} "
                        "commit={}",
                        create.folder.string(), *commit);
            return kept_unlocked(create, *admin);
        }
        if (!missing) {
            if (auto other = path_not_made(create, *admin)) {
                log()->warn("the worktree a stopped create left holds what the create did not make; left alone "
                            "path={} file={}",
                            create.folder.string(), *other);
                return kept_unlocked(create, *admin);
            }
        }
        remove_worktree(create, *admin, found.has_value());
        log()->info("removed a worktree a stopped create left path={}", create.folder.string());
    } else if (found && missing && !found->lock && found->branch == create.branch) {
        // Its lock went first in a cut removal: a record of a folder that is gone, with
        // nothing in it to keep, as git's own prune would take.
        unless_stopping();
        git::blocking::git(create.repository, {"worktree", "remove", "--force", "--force", "--", git::path_text(create.folder)});
        log()->info("removed the record of a worktree a stopped create left, its folder gone path={}",
                    create.folder.string());
    } else if (found && found->branch == create.branch) {
        log()->warn("the worktree at the folder of a stopped create is not the one it made (a person's); left "
                    "alone path={}",
                    create.folder.string());
        return Undone{Outcome::kept};
    } else if (found) {
        log()->warn("a worktree on another branch is at the folder of a stopped create; left alone path={}",
                    create.folder.string());
        return Undone{Outcome::kept};
    } else if (!missing) {
        // Git makes the folder before it registers the worktree; only an empty one is ours, or
        // what git's own cleanup of a cut add left of it.
        std::error_code ec;
        if (fs::is_directory(create.folder, ec) && fs::is_empty(create.folder, ec)) {
            fs::remove(create.folder, ec);
        } else if (fs::is_directory(create.folder, ec) && only_a_cut_adds(create)) {
            fs::remove_all(create.folder, ec);
            if (ec) throw fs::filesystem_error("removing a worktree's folder failed", create.folder, ec);
            log()->info("removed what a stopped create's git left of its folder path={}", create.folder.string());
        } else {
            log()->warn("the folder of a stopped create holds files; left alone path={}", create.folder.string());
        }
    }
    return std::nullopt;
}

// clear() without the claim: begin() clears a note that a start could not, under its own claim.
Undone undo(app::App& app, Create create) {
    try {
        unless_stopping();
        if (recorded(app, create.folder)) {
            // Recorded, then cut before its lock and note went.
            if (!unlock_if_ours(create)) return {Outcome::failed};
        } else {
            if (!create.worktree_undone) {
                if (auto kept = undo_worktree(create)) return *kept;
                note_done(create, &Create::worktree_undone);
            }
            if (auto branch = delete_branch_made(create); branch.outcome != Outcome::cleared) return branch;
            if (registered_branch(create.repository, create.folder)) return {Outcome::kept};
        }
        drop_note(create.note);
        return {Outcome::cleared};
    } catch (const os::process::Stopping&) {
        log()->info("the undo of a stopped worktree create is left to the next start path={}", create.folder.string());
        return {Outcome::failed};
    } catch (const std::exception& e) {
        // A stop ends the git of an undo that runs as the daemon stops; the note is still there.
        if (const auto* ended = dynamic_cast<const git::GitError*>(&e); ended && !ended->exit_code())
            log()->info("the undo of a stopped worktree create was cut short; the next start finishes it path={} error={}",
                        create.folder.string(), e.what());
        else
            log()->warn("undoing a stopped worktree create failed path={} error={}", create.folder.string(), e.what());
        return {Outcome::failed};
    }
}

} // namespace

std::optional<Create> begin(app::App& app, const fs::path& repository, const fs::path& folder, std::string branch,
                            std::string_view base) {
    Create c{repository, folder, std::move(branch), false, {}, {}, {}};
    fs::create_directories(notes_dir(app));
    c.note = notes_dir(app) / fmt::format("{:016x}.json", std::hash<std::string>{}(normal(folder).string()));
    {
        std::lock_guard lock(claims_mutex);
        if (!claims.insert(c.note.string()).second)
            throw std::runtime_error(fmt::format("'{}' already exists", git::path_text(folder)));
    }
    try {
        // A note no create of this process holds is one whose undo a start could not finish:
        // what it names is undone first, as its lock still tells its worktree.
        if (lstat_exists(c.note)) {
            std::optional<Create> earlier;
            try {
                earlier = read_note(c.note);
            } catch (const std::exception&) {
            }
            if (earlier) {
                if (auto undone = undo(app, *earlier); undone.outcome == Outcome::failed)
                    throw std::runtime_error(
                        undone.why.empty()
                            ? fmt::format("what a stopped create left at '{}' could not be undone; the host's log says why",
                                          git::path_text(folder))
                            : fmt::format("what a stopped create left at '{}' could not be undone: {}", git::path_text(folder),
                                          undone.why));
            }
            drop_note(c.note);
        }
        if (lstat_exists(folder)) {
            // Git takes an empty folder, and refuses one of its worktrees in words of its own.
            std::error_code ec;
            if ((fs::is_directory(folder, ec) && fs::is_empty(folder, ec)) || registered_at(repository, folder)) {
                let_go_of(c.note);
                return std::nullopt;
            }
            throw std::runtime_error(fmt::format("'{}' already exists: move or delete that folder (with git worktree "
                                                 "remove when it is a worktree), or choose another branch name",
                                                 git::path_text(folder)));
        }
        c.branch_existed = git::blocking::branch_exists(repository, c.branch);
        if (!c.branch_existed) c.start = git::blocking::new_branch_start(repository, c.branch, base).value_or("");
        std::random_device random;
        c.lock = fmt::format("mgd create {:08x}{:08x}", random(), random());
        // Made exclusively: another process's create of the folder would have made it first.
        int fd = ::open(c.note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "writing " + c.note.string());
        if (auto ec = os::descriptors::write_all(fd, note_text(c))) {
            ::close(fd);
            drop_note(c.note);
            throw std::system_error(ec, "writing " + c.note.string());
        }
        ::close(fd);
    } catch (...) {
        let_go_of(c.note);
        throw;
    }
    return c;
}

void finished(const Create& create) {
    // Its note goes only with its lock: the next start unlocks a recorded worktree it finds noted.
    if (unlock_if_ours(create)) drop_note(create.note);
    let_go_of(create.note);
}

void let_go(const Create& create) { let_go_of(create.note); }

bool clear(app::App& app, const Create& create) {
    struct LetGo {
        const fs::path& note;
        ~LetGo() { let_go_of(note); }
    } let_go{create.note};
    return undo(app, create).outcome == Outcome::cleared;
}

void clear_left_over(app::App& app) {
    std::error_code ec;
    fs::directory_iterator it(notes_dir(app), ec);
    if (ec) return; // no note was ever written
    std::vector<fs::path> notes;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        // A rewrite cut before its rename: the note it was to replace is still whole.
        if (it->path().native().ends_with(rewrite_suffix)) drop_note(it->path());
        else notes.push_back(it->path());
    }
    for (const auto& note : notes) {
        std::optional<Create> create;
        try {
            create = read_note(note);
        } catch (const std::exception& e) {
            log()->warn("unreadable worktree create note path={} error={}", note.string(), e.what());
        }
        // A note that names nothing readable was cut short before its git started. One whose
        // undo failed stays for the next start, or for the next create of its folder.
        if (!create || undo(app, *create).outcome == Outcome::kept) drop_note(note);
    }
}

} // namespace mgd::worktrees::pending
