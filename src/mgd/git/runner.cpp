/*
 * Runs the git program as a child process and turns what it prints into paths, branches, worktrees
 * and change sets. The functions in blocking do the work and hold the calling thread until git
 * ends; the awaitable ones of the same names move their arguments into a task for os::offload and
 * add no logic. Commands started here go through git_with_codes, which builds the argument list,
 * judges the exit status and throws GitError, so callers read a failure as an exception. The state
 * shared between calls is a mutex per repository, held while a worktree is added.
 */
#include "mgd/git/runner.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string.h>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include "mg_proto/domain/git_numstat_z.hpp"
#include "mgd/git/untracked.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/os/process.hpp"
#include "mgd/os/process_output.hpp"
#include "mgd/text/text.hpp"

namespace mgd::git {

namespace fs = std::filesystem;
namespace asio = boost::asio;
using mg_proto::domain::ChangedFile;
using mg_proto::domain::GitBranch;
using mg_proto::domain::WorkspaceChanges;

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static auto l = logging::get("mgd::git");
    return l;
}

using Outcome = os::process::Output;

// Repository hooks and filters run as git's children: they get no descriptor and no secret of the
// daemon, and a stop of the daemon ends them with git. Git has no terminal in its own session, so
// it never waits on a prompt.
Outcome run_git(const Args& argv) { return os::process::run_captured(argv, &os::process::tool_sessions()); }

// What a git that wrote nothing to standard error says of its end.
std::string end_of_git(int status) {
    if (WIFSIGNALED(status)) {
        // sigabbrev_np gives the name without "SIG", or null for a number it does not know: signal
        // 9 reads "git was ended by signal 9 (SIGKILL)".
        const char* name = ::sigabbrev_np(WTERMSIG(status));
        return "git was ended by signal " + std::to_string(WTERMSIG(status)) + (name ? std::string(" (SIG") + name + ")" : "");
    }
    if (WIFEXITED(status)) return "git exited with status " + std::to_string(WEXITSTATUS(status));
    return "git ended with wait status " + std::to_string(status);
}

// For logs and messages: nothing is quoted, so the text cannot be split back into the arguments.
std::string joined(const Args& args) {
    std::string s;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i) s.push_back(' ');
        s += args[i];
    }
    return s;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Every text starts with an empty prefix, so without the first test an empty one would loop
// forever.
std::string_view strip_prefixes(std::string_view s, std::string_view prefix) {
    while (!prefix.empty() && starts_with(s, prefix)) s.remove_prefix(prefix.size());
    return s;
}

std::optional<std::string> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // An empty file sets the fail bit of ss, not of in, and so comes back as empty text; none
    // means the file could not be opened or read.
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

// The tree an unborn branch is compared with: the empty tree in the repository's own hash.
std::string comparison_base(const fs::path& dir) {
    static const std::vector<int> none;
    try {
        // In a repository without a commit HEAD names nothing yet, so this throws and the fallback
        // below answers.
        blocking::git_with_codes(dir, {"rev-parse", "--verify", "--quiet", "HEAD^{commit}"}, none);
        return "HEAD";
    } catch (const GitError&) {
        // With nothing on standard input this prints the id of the empty tree. Compared with it,
        // every tracked file counts as added.
        return blocking::git(dir, {"hash-object", "-t", "tree", "--stdin"});
    }
}

} // namespace

// Worktrees lie beside the repository: "/src/app" gives "/src/app.worktrees".
fs::path worktrees_dir(const fs::path& repository) {
    fs::path repo = repository;
    if (!repo.has_filename()) repo = repo.parent_path(); // "/src/app/" names the folder "app"
    // "/" has no last part at all, and "." or ".." is no name a sibling folder could be built
    // from.
    if (!repo.has_filename() || repo.filename() == "." || repo.filename() == "..")
        throw std::runtime_error(repository.string() + " has no parent folder to hold worktrees");
    return repo.parent_path() / (path_text(repo.filename()) + ".worktrees");
}

fs::path worktree_path(const fs::path& repository, std::string_view branch) {
    std::string name(branch);
    // Branch "friend/ann/chat" of "/src/app" lands in "/src/app.worktrees/friend-ann-chat",
    // directly inside the folder that removal_leftovers lists. A "-" may have been a "/", so the
    // folder name cannot be turned back into the branch.
    std::replace(name.begin(), name.end(), '/', '-');
    return worktrees_dir(repository) / name;
}

std::string trim(std::string_view text) { return text::trim_space(text); }

std::string path_text(const fs::path& path) { return text::utf8_lossy(path.native()); }

// Reads records such as "100644 blob <id>", a tab, the path and a NUL. The first tab ends the
// fixed part, so a path that holds tabs itself stays whole.
std::vector<std::string> parse_tree_listing(std::string_view output) {
    std::vector<std::string> files;
    while (!output.empty()) {
        auto at = output.find('\0');
        std::string_view piece = output.substr(0, at);
        // The last piece may lack its NUL; then everything left is consumed, which ends the loop.
        output.remove_prefix(at == std::string_view::npos ? output.size() : at + 1);
        auto tab = piece.find('\t');
        if (tab == std::string_view::npos) continue;
        if (starts_with(piece.substr(0, tab), "160000")) continue; // a submodule
        files.emplace_back(piece.substr(tab + 1));
    }
    return files;
}

std::unordered_set<std::string> parse_name_list(std::string_view output) {
    std::unordered_set<std::string> names;
    while (!output.empty()) {
        auto at = output.find('\0');
        std::string_view piece = output.substr(0, at);
        output.remove_prefix(at == std::string_view::npos ? output.size() : at + 1);
        // Empty pieces carry no name; the field lists of "worktree list -z" have one after each
        // worktree. The set keeps neither order nor duplicates.
        if (!piece.empty()) names.emplace(piece);
    }
    return names;
}

namespace blocking {

// accepted lists the exit codes besides 0 that count as success, for commands that report a
// finding through their status. A git ended by a signal fails whatever the list holds.
std::string git_with_codes(const fs::path& dir, const Args& args, std::span<const int> accepted) {
    // argv ends each text at its first NUL: git would get another name than the one asked for.
    auto holds_nul = [](std::string_view s) { return s.find('\0') != std::string_view::npos; };
    if (holds_nul(dir.native()) || std::any_of(args.begin(), args.end(), holds_nul))
        throw std::invalid_argument("a git argument holds a NUL byte");
    log()->debug("git directory={} args={}", dir.string(), joined(args));
    Args argv;
    argv.reserve(args.size() + 3);
    argv.push_back("git");
    // The child changes its folder itself. The working directory of this process is shared by all
    // its threads and must stay as it is.
    argv.push_back("-C");
    argv.push_back(dir.string());
    argv.insert(argv.end(), args.begin(), args.end());
    Outcome r = run_git(argv);
    bool fine = false;
    std::optional<int> code;
    if (WIFEXITED(r.status)) {
        code = WEXITSTATUS(r.status);
        fine = *code == 0 || std::find(accepted.begin(), accepted.end(), *code) != accepted.end();
    }
    if (!fine) {
        std::string err = trim(r.err);
        // The message takes git's own words when there are any, else how it ended. code stays
        // empty after a signal, which lets a caller tell that from an exit.
        throw GitError("git " + joined(args) + " failed: " + (err.empty() ? end_of_git(r.status) : err), code, err);
    }
    return text::utf8_lossy(r.out);
}

// For short answers: trimming drops the newline git ends them with. Output whose names may begin
// or end with spaces has to be read through git_with_codes.
std::string git(const fs::path& dir, const Args& args) { return trim(git_with_codes(dir, args, {})); }

fs::path repo_root(const fs::path& dir) { return fs::path(git(dir, {"rev-parse", "--show-toplevel"})); }

// In a linked worktree this is the repository's shared folder, such as "/src/app/.git", while
// git_dir gives the worktree's own one below it. Without the path format git may answer with a
// path relative to dir.
fs::path common_dir(const fs::path& dir) {
    return fs::path(git(dir, {"rev-parse", "--path-format=absolute", "--git-common-dir"}));
}

fs::path git_dir(const fs::path& dir) { return fs::path(git(dir, {"rev-parse", "--absolute-git-dir"})); }

// Git looks upward for a repository, so a plain folder inside some checkout would quietly work on
// the outer one. This asks that the root git finds is dir itself.
void require_checkout_root(const fs::path& dir) {
    fs::path top = repo_root(dir);
    std::error_code a, b;
    // Both sides are resolved, since dir may lead through a link that git's answer does not show.
    fs::path mine = fs::canonical(dir, a), found = fs::canonical(top, b);
    if (a) throw fs::filesystem_error("reading a checkout's folder", dir, a);
    if (b || mine != found)
        throw std::runtime_error(path_text(dir) + " is not a git checkout of its own; git finds " + path_text(top));
}

// True in any folder below a repository too. Every failure reads as no, a missing folder or a git
// that cannot run included.
bool is_repository(const fs::path& dir) {
    try {
        git(dir, {"rev-parse", "--git-dir"});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The answer is not in every case a branch: with HEAD detached and no rebase under way it is the
// short commit id. A branch without commits is still named, as symbolic-ref reads the name alone.
std::string current_branch(const fs::path& dir) {
    try {
        return git(dir, {"symbolic-ref", "--short", "HEAD"});
    } catch (const std::exception&) {
    }
    // A rebase detaches HEAD and notes the branch it works on in a head-name file, under one of
    // two folders depending on its method. These lie in the worktree's own git folder, so the
    // shared one would miss them. "refs/heads/topic" comes out as "topic".
    fs::path gd = git_dir(dir);
    auto head = read_file(gd / "rebase-merge" / "head-name");
    if (!head) head = read_file(gd / "rebase-apply" / "head-name");
    if (head) {
        std::string name = trim(*head);
        return std::string(strip_prefixes(name, "refs/heads/"));
    }
    return git(dir, {"rev-parse", "--short", "HEAD"});
}

// Goes by the remote HEAD recorded locally, without asking the network: "origin/main" gives
// "main". Where none is recorded the current branch stands in.
std::string default_branch(const fs::path& dir) {
    try {
        std::string out = git(dir, {"symbolic-ref", "--short", "refs/remotes/origin/HEAD"});
        return std::string(strip_prefixes(out, "origin/"));
    } catch (const std::exception&) {
    }
    return current_branch(dir);
}

std::vector<GitBranch> branches(const fs::path& dir) {
    return mg_proto::domain::parse_branches(git(dir, mg_proto::domain::branches_args()));
}

bool branch_exists(const fs::path& dir, std::string_view branch) {
    try {
        // The full ref path keeps a tag, a remote branch or a commit id of the same spelling from
        // counting as a local branch.
        git(dir, {"rev-parse", "--verify", "--quiet", "refs/heads/" + std::string(branch)});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// One revision is compared with the files in the worktree, two with each other. Without rename
// detection a moved file yields both its old and its new path. Files git does not track are not
// listed.
std::unordered_set<std::string> changed_paths(const fs::path& dir, std::string_view revision,
                                              std::optional<std::string_view> second) {
    Args args{"diff", "--name-only", "--no-renames", "-z", std::string(revision)};
    if (second) args.emplace_back(*second);
    // The marker keeps a path named like a revision from being read as one.
    args.emplace_back("--");
    return parse_name_list(git_with_codes(dir, args, {}));
}

std::vector<std::string> head_files(const fs::path& dir) {
    // The full tree gives paths from the repository's root even when dir is a folder below it.
    // Without a commit this throws.
    return parse_tree_listing(git_with_codes(dir, {"ls-tree", "-r", "-z", "--full-tree", "HEAD"}, {}));
}

// The remote-tracking branch of that name ("refs/remotes/<remote>/<branch>"), origin first.
static std::optional<std::string> remote_branch(const fs::path& repository, std::string_view branch) {
    std::vector<std::string> remotes;
    try {
        std::string listed = git(repository, {"remote"});
        // One remote per line. The last line has lost its newline to trimming, so its end is taken
        // from the text's size, and the step past it ends the loop.
        for (std::size_t at = 0; at < listed.size();) {
            auto end = std::min(listed.find('\n', at), listed.size());
            std::string name = trim(std::string_view(listed).substr(at, end - at));
            if (!name.empty()) remotes.push_back(std::move(name));
            at = end + 1;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Stable, so the others keep git's order: "fork, origin, up" becomes "origin, fork, up", and
    // the first remote that has the branch wins.
    std::stable_partition(remotes.begin(), remotes.end(), [](const std::string& r) { return r == "origin"; });
    for (const auto& remote : remotes) {
        std::string ref = "refs/remotes/" + remote + "/" + std::string(branch);
        try {
            git(repository, {"rev-parse", "--verify", "--quiet", ref});
            return ref;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

// Held around `git worktree add` in one repository: git looks whether the branch is checked out
// and whether the folder is empty before it makes anything, so two adds of one branch at once
// could both pass and share the folder.
static std::mutex& worktree_adding(const fs::path& repository) {
    // Protects just the map. Its nodes do not move and none is erased, so the mutex handed out
    // stays valid after this lock is gone and while other repositories are added.
    static std::mutex guard;
    static std::map<fs::path, std::mutex> by_repository;
    std::lock_guard lock(guard);
    return by_repository[repository.lexically_normal()];
}

// The commit add_worktree would start a new branch from, by the same rule: a remote branch of that
// name goes before base. None when it does not resolve to a commit.
std::optional<std::string> new_branch_start(const fs::path& repository, std::string_view branch, std::string_view base) {
    try {
        auto tracked = remote_branch(repository, branch);
        // The end of options keeps a base that begins with "-" from being read as a flag, and
        // "^{commit}" follows an annotated tag to its commit.
        return git(repository, {"rev-parse", "--verify", "--quiet", "--end-of-options",
                                (tracked ? *tracked : std::string(base)) + "^{commit}"});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

NewWorktree add_worktree(const fs::path& repository, std::string_view branch, std::string_view base, bool checkout,
                         std::string_view lock) {
    // new_branch records who owns the branch: it turns true only after this call has made it, and
    // both undo paths delete the branch on that word alone.
    NewWorktree made{worktree_path(repository, branch), false};
    if (!branch_exists(repository, branch)) {
        // The branch is made on its own first: git makes a ref only where none is, so of two
        // creates of one new branch only one makes it, and only that one may delete it again.
        Args make{"branch"};
        // A remote branch of the same name wins over base, so the local one continues that work
        // and tracks it.
        auto tracked = remote_branch(repository, branch);
        if (tracked) make.emplace_back("--track");
        make.insert(make.end(), {"--end-of-options", std::string(branch), tracked ? *tracked : std::string(base)});
        try {
            git(repository, make);
            made.new_branch = true;
        } catch (const std::exception&) {
            // Made by someone else meanwhile: theirs, checked out below like any existing branch.
            if (!branch_exists(repository, branch)) throw;
        }
    }
    Args args{"worktree", "add"};
    if (!checkout) args.emplace_back("--no-checkout");
    if (!lock.empty()) args.insert(args.end(), {"--lock", "--reason", std::string(lock)});
    args.insert(args.end(), {"--end-of-options", path_text(made.folder), std::string(branch)});
    try {
        // Covers the add alone; making the branch above needs no lock, as git lets one creator
        // win.
        std::lock_guard adding(worktree_adding(repository));
        git(repository, args);
    } catch (const std::exception&) {
        // A locked worktree's caller has noted the create, and its undo deletes the branch.
        if (made.new_branch && lock.empty()) {
            try {
                git(repository, {"branch", "-D", "--", std::string(branch)});
            } catch (const std::exception& e) {
                log()->warn("deleting the branch of a failed worktree failed branch={} error={}", branch, e.what());
            }
        }
        // The inner handler has finished by now, so this passes on the failed add and not a failed
        // deletion of the branch.
        throw;
    }
    return made;
}

void discard_worktree(const fs::path& repository, const NewWorktree& worktree, std::string_view branch) {
    try {
        // Git asks for the force twice before it removes a locked worktree; once is enough just
        // for changed files.
        git(repository, {"worktree", "remove", "--force", "--force", "--", path_text(worktree.folder)});
    } catch (const std::exception& e) {
        log()->warn("removing a failed worktree failed path={} error={}", worktree.folder.string(), e.what());
        return; // a branch still checked out there cannot go either
    }
    // A branch that was there before the worktree is not this create's to delete.
    if (!worktree.new_branch) return;
    try {
        git(repository, {"branch", "-D", "--", std::string(branch)});
    } catch (const std::exception& e) {
        log()->warn("deleting the branch of a failed worktree failed branch={} error={}", branch, e.what());
    }
}

// Drops git's record of a worktree whose folder may be gone already. A folder git does not list is
// no error, so a second call does nothing.
void forget_worktree(const fs::path& repository, const fs::path& folder) {
    std::error_code ec;
    // Resolves the part of the path that exists and keeps the rest, so it also works for a missing
    // folder.
    fs::path wanted = fs::weakly_canonical(folder, ec);
    if (ec) wanted = folder.lexically_normal();
    std::optional<std::string> listed;
    std::string out = git_with_codes(repository, {"worktree", "list", "--porcelain", "-z"}, {});
    // The set has no order, which does no harm here: each "worktree <path>" field carries its
    // whole path and is judged alone.
    for (const auto& field : parse_name_list(out)) {
        static constexpr std::string_view prefix = "worktree ";
        if (!starts_with(field, prefix)) continue;
        std::string path = field.substr(prefix.size());
        // Git may have noted the path with links resolved or as it was given, so both spellings
        // are tried. The text kept is git's own, which the removal below then names.
        if (fs::path(path).lexically_normal() == wanted || fs::path(path).lexically_normal() == folder.lexically_normal())
            listed = path;
    }
    if (!listed) return;
    // With the folder gone git deletes only this worktree's own entry; a prune would also drop
    // every other worktree whose folder is absent right now (an unmounted disk).
    git(repository, {"worktree", "remove", "--force", "--force", "--", *listed});
}

// Brings the files to HEAD while writing only those that differ. The three steps build on each
// other: the index is filled from HEAD with the files untouched, the refresh marks the files that
// already match it, and the last step writes the others. Local edits to tracked files are lost;
// untracked files stay.
void checkout_differing(const fs::path& worktree) {
    static const int refresh_codes[] = {1};
    git(worktree, {"read-tree", "HEAD"});
    // Exit code 1 means that some files differ from the index, the very case this is for, so it is
    // accepted.
    git_with_codes(worktree, {"update-index", "-q", "--refresh"}, refresh_codes);
    // Entries the refresh found up to date are skipped despite the force, which is there to
    // overwrite the differing ones. The index option notes the new files' times and sizes, so a
    // later status need not read them again.
    git(worktree, {"checkout-index", "--all", "--force", "--index"});
}

WorkspaceChanges changes(const fs::path& worktree) {
    // The status and the two diffs read the same files on their own: run side by side, a large
    // change set shows in the time of the slowest run rather than of all of them.
    auto status_run = std::async(std::launch::async,
                                 [&] { return git_with_codes(worktree, mg_proto::domain::status_args(), {}); });
    // Both diffs need it, so it is settled before either starts; the status does not and is under
    // way already.
    std::string base = comparison_base(worktree);
    // Futures from std::async wait in their destructors, so what the tasks capture by reference
    // stays alive even when a later call here throws.
    auto numstat_run = std::async(std::launch::async, [&] {
        return git_with_codes(worktree, {"diff", "--numstat", "-z", base, "--"}, {});
    });
    WorkspaceChanges result;
    result.diff = trim(git_with_codes(worktree, {"diff", "--no-color", base, "--"}, {}));
    // get passes on what the task threw, so a failed run fails the whole call rather than giving
    // half a result.
    auto counts = mg_proto::domain::parse_numstat_z(numstat_run.get());
    auto entries = mg_proto::domain::parse_status(status_run.get());

    // Untracked files are read here: one git run per file took half a minute for 1,500 of them.
    std::vector<std::string> untracked;
    for (const auto& entry : entries)
        if (entry.status == "??") untracked.push_back(entry.path);
    DiffStyle style;
    std::vector<DiffAttribute> attributes;
    if (!untracked.empty()) {
        // Two lines come back, such as "sha1" and "abc1234": sha256 is then false and abbrev 7,
        // the length git itself shortens ids to in this repository.
        std::string shown = git(worktree, {"rev-parse", "--show-object-format", "--short", base});
        auto nl = shown.find('\n');
        style.sha256 = shown.substr(0, nl) == "sha256";
        if (nl != std::string::npos) style.abbrev = trim(std::string_view(shown).substr(nl + 1)).size();
        // Asked for all paths in one call. The answers are used by position, in the order of
        // untracked.
        attributes = diff_attributes(worktree, untracked);
    }
    std::size_t next_untracked = 0;
    for (auto& entry : entries) {
        ChangedFile file{entry.path, entry.status, 0, 0};
        if (entry.status == "??") {
            auto d = untracked_diff(worktree, entry.path, attributes[next_untracked++], style);
            file.additions = d.additions;
            // Trimming took the last newline of git's diff, so one is put in before the next diff
            // is appended.
            result.diff.push_back('\n');
            result.diff += text::utf8_lossy(d.diff);
        } else if (auto it = counts.find(entry.path); it != counts.end()) {
            // A tracked entry without a count keeps 0 and 0.
            file.additions = it->second.additions;
            file.deletions = it->second.deletions;
        }
        result.files.push_back(std::move(file));
    }
    return result;
}

// what is the noun for the message, as in "'-x' is not a valid branch name".
void check_ref_name(std::string_view name, std::string_view what) {
    // Tested here because git_with_codes would answer a NUL with std::invalid_argument, while
    // callers of this check expect RefNameError.
    if (name.find('\0') != std::string_view::npos) throw RefNameError("a " + std::string(what) + " cannot hold a NUL byte");
    auto refuse = [&] { throw RefNameError("'" + std::string(name) + "' is not a valid " + std::string(what)); };
    // "@" alone is git's short name of HEAD: git branch takes it, but then every command that
    // names the branch means HEAD instead.
    if (name.empty() || name.front() == '-' || name == "@") refuse();
    // Git prints the name it accepted and a newline. Any other answer means it read the text as
    // something else, so the untrimmed output has to match exactly.
    try {
        // Run outside any repository, so "@{-1}" and the like are not expanded.
        if (git_with_codes("/", {"check-ref-format", "--branch", std::string(name)}, {}) != std::string(name) + "\n")
            refuse();
    } catch (const GitError&) {
        refuse();
    }
}

// Unlike a branch name, a base may be anything that leads to a commit: a branch, a tag or an id.
// It has to resolve in this repository now, so a well-formed but unknown name is refused too.
void check_base_ref(const fs::path& repository, std::string_view ref) {
    if (ref.find('\0') != std::string_view::npos) throw RefNameError("a base ref cannot hold a NUL byte");
    auto refuse = [&] { throw RefNameError("'" + std::string(ref) + "' is not a valid base ref"); };
    if (ref.empty() || ref.front() == '-') refuse();
    try {
        git(repository, {"rev-parse", "--verify", "--quiet", "--end-of-options", std::string(ref) + "^{commit}"});
    } catch (const GitError&) {
        refuse();
    }
}

} // namespace blocking

// ---- awaitable forms ----

asio::awaitable<std::string> git_with_codes(fs::path dir, Args args, std::vector<int> accepted) {
    // The task runs on after this function has returned, so it owns its arguments; the views and
    // spans of the blocking form then point into the lambda's own copies. The other forms below
    // follow the same pattern.
    return os::offload::run([d = std::move(dir), a = std::move(args), c = std::move(accepted)] {
        return blocking::git_with_codes(d, a, c);
    });
}

asio::awaitable<std::string> git(fs::path dir, Args args) {
    return os::offload::run([d = std::move(dir), a = std::move(args)] { return blocking::git(d, a); });
}

asio::awaitable<fs::path> repo_root(fs::path dir) {
    return os::offload::run([d = std::move(dir)] { return blocking::repo_root(d); });
}

asio::awaitable<fs::path> common_dir(fs::path dir) {
    return os::offload::run([d = std::move(dir)] { return blocking::common_dir(d); });
}

asio::awaitable<fs::path> git_dir(fs::path dir) {
    return os::offload::run([d = std::move(dir)] { return blocking::git_dir(d); });
}

asio::awaitable<void> require_checkout_root(fs::path dir) {
    return os::offload::run([d = std::move(dir)] { blocking::require_checkout_root(d); });
}

asio::awaitable<bool> is_repository(fs::path dir) {
    return os::offload::run([d = std::move(dir)] { return blocking::is_repository(d); });
}

asio::awaitable<std::string> current_branch(fs::path dir) {
    return os::offload::run([d = std::move(dir)] { return blocking::current_branch(d); });
}

asio::awaitable<std::string> default_branch(fs::path dir) {
    return os::offload::run([d = std::move(dir)] { return blocking::default_branch(d); });
}

asio::awaitable<std::vector<GitBranch>> branches(fs::path dir) {
    return os::offload::run([d = std::move(dir)] { return blocking::branches(d); });
}

asio::awaitable<bool> branch_exists(fs::path dir, std::string branch) {
    return os::offload::run([d = std::move(dir), b = std::move(branch)] { return blocking::branch_exists(d, b); });
}

asio::awaitable<std::unordered_set<std::string>> changed_paths(fs::path dir, std::string revision,
                                                               std::optional<std::string> second) {
    return os::offload::run([d = std::move(dir), r = std::move(revision), s = std::move(second)] {
        // Points into the s the task owns, so it is good for the whole call.
        std::optional<std::string_view> sv;
        if (s) sv = *s;
        return blocking::changed_paths(d, r, sv);
    });
}

asio::awaitable<std::vector<std::string>> head_files(fs::path dir) {
    return os::offload::run([d = std::move(dir)] { return blocking::head_files(d); });
}

// Offers no lock reason; a caller that needs a locked worktree has to use the blocking form.
asio::awaitable<NewWorktree> add_worktree(fs::path repository, std::string branch, std::string base, bool checkout) {
    return os::offload::run([r = std::move(repository), b = std::move(branch), s = std::move(base), checkout] {
        return blocking::add_worktree(r, b, s, checkout);
    });
}

asio::awaitable<void> forget_worktree(fs::path repository, fs::path folder) {
    return os::offload::run([r = std::move(repository), f = std::move(folder)] { blocking::forget_worktree(r, f); });
}

asio::awaitable<void> checkout_differing(fs::path worktree) {
    return os::offload::run([w = std::move(worktree)] { blocking::checkout_differing(w); });
}

asio::awaitable<WorkspaceChanges> changes(fs::path worktree) {
    return os::offload::run([w = std::move(worktree)] { return blocking::changes(w); });
}

asio::awaitable<void> check_ref_name(std::string name, std::string what) {
    return os::offload::run([n = std::move(name), w = std::move(what)] { blocking::check_ref_name(n, w); });
}

asio::awaitable<void> check_base_ref(fs::path repository, std::string ref) {
    return os::offload::run([r = std::move(repository), f = std::move(ref)] { blocking::check_base_ref(r, f); });
}

// Returns at once and reports nothing to the caller. After a failure the rest of the folder keeps
// its removal name, so removal_leftovers can find it again.
void delete_removal_folder(fs::path folder) {
    os::offload::post([folder = std::move(folder)] {
        std::error_code ec;
        // remove_all removes links themselves and never descends through them.
        fs::remove_all(folder, ec);
        if (ec) log()->warn("deleting a removed worktree failed path={} error={}", folder.string(), ec.message());
    });
}

} // namespace mgd::git
