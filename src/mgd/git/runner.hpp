#pragma once
// The one way the daemon runs git: `git -C <dir> <args...>` as a child process, argv only (never
// a shell), standard input empty, both output streams captured whole. Every operation comes in
// two forms: an awaitable one (the child runs on the daemon's blocking pool, mgd::os::offload, so no
// runtime thread waits on it) and a blocking one under `git::blocking`, for code that already
// runs on a blocking thread.
//
// Failures are thrown: std::system_error when git cannot be started or waited for, GitError
// ("git {args} failed: {stderr}") for an exit code that is not accepted or a signal, and
// std::invalid_argument for an argument (or folder) holding a NUL byte, which argv would cut.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/git.hpp"

namespace mgd::git {

using Args = std::vector<std::string>;

// A git run whose exit was not accepted (or that a signal ended).
class GitError : public std::runtime_error {
public:
    GitError(std::string message, std::optional<int> exit_code, std::string stderr_text)
        : std::runtime_error(std::move(message)), exit_code_(exit_code), stderr_(std::move(stderr_text)) {}
    // None when a signal ended the child.
    std::optional<int> exit_code() const noexcept { return exit_code_; }
    // Standard error, trimmed.
    const std::string& stderr_text() const noexcept { return stderr_; }

private:
    std::optional<int> exit_code_;
    std::string stderr_;
};

// A client-given branch or base ref that git would not take as a branch name.
class RefNameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What add_worktree made.
struct NewWorktree {
    std::filesystem::path folder;
    bool new_branch = false; // the branch did not exist before
};

// ---- pure helpers ----

// `<repo>.worktrees` beside the repository (/src/app -> /src/app.worktrees). Throws for a folder
// without a last component (the root), which has no sibling to hold them.
std::filesystem::path worktrees_dir(const std::filesystem::path& repository);
// worktrees_dir joined with the branch, "/" replaced by "-" (feature/x -> feature-x).
std::filesystem::path worktree_path(const std::filesystem::path& repository, std::string_view branch);
// Without leading and trailing white space (ASCII and Unicode spaces, line ends included).
std::string trim(std::string_view text);
// Path text as UTF-8 with replacement.
std::string path_text(const std::filesystem::path& path);

// Output pieces of `head_files`, `changed_paths` and `branches`.
std::vector<std::string> parse_tree_listing(std::string_view output); // ls-tree -r -z, submodules dropped
std::unordered_set<std::string> parse_name_list(std::string_view output); // NUL-separated names

// ---- blocking forms ----
namespace blocking {

// Standard output untrimmed; exit 0 and every code of `accepted` count as success.
std::string git_with_codes(const std::filesystem::path& dir, const Args& args, std::span<const int> accepted = {});
// Exit 0 only; output trimmed.
std::string git(const std::filesystem::path& dir, const Args& args);

std::filesystem::path repo_root(const std::filesystem::path& dir);  // rev-parse --show-toplevel
std::filesystem::path common_dir(const std::filesystem::path& dir); // absolute --git-common-dir
std::filesystem::path git_dir(const std::filesystem::path& dir);    // --absolute-git-dir
// Throws unless git finds `dir` itself as a checkout's top folder: a worktree folder that lost its
// ".git" inside another repository would otherwise answer for that repository.
void require_checkout_root(const std::filesystem::path& dir);
// Whether `dir` lies inside a git work tree or repository; never fails.
bool is_repository(const std::filesystem::path& dir);

// The branch (also while a rebase detaches HEAD), else the abbreviated commit.
std::string current_branch(const std::filesystem::path& dir);
// origin's HEAD without "origin/", else the current branch.
std::string default_branch(const std::filesystem::path& dir);
// Local and remote branches, newest commit first.
std::vector<mg_proto::domain::GitBranch> branches(const std::filesystem::path& dir);
// A local branch of that name; every failure reads as false.
bool branch_exists(const std::filesystem::path& dir, std::string_view branch);
// Paths that differ between `revision` and the second revision (or the working tree).
std::unordered_set<std::string> changed_paths(const std::filesystem::path& dir, std::string_view revision,
                                              std::optional<std::string_view> second = std::nullopt);
// Tracked files of HEAD in git's order, submodules left out.
std::vector<std::string> head_files(const std::filesystem::path& dir);
// A worktree at worktree_path(repository, branch): the existing local branch; else a new branch
// tracking the remote branch of that name (origin first); else a new branch at `base`.
// `checkout` false leaves the files unwritten. A branch made for a worktree git then refused is
// deleted again, unless a `lock` reason is given: that keeps the worktree locked with it from
// git's first step on, and leaves what a refused add made to the caller's undo.
NewWorktree add_worktree(const std::filesystem::path& repository, std::string_view branch, std::string_view base,
                         bool checkout, std::string_view lock = {});
// The commit add_worktree would make a new `branch` at (the remote branch's, else `base`'s);
// none when it does not resolve.
std::optional<std::string> new_branch_start(const std::filesystem::path& repository, std::string_view branch,
                                            std::string_view base);
// Undoes add_worktree: the worktree (folder and registration) goes, and the branch too when the
// worktree made it. Failures are logged; nothing is thrown.
void discard_worktree(const std::filesystem::path& repository, const NewWorktree& worktree, std::string_view branch);
// Forgets the registration of the worktree at `folder` (whose files were moved away) and of no
// other worktree. Nothing to do when git does not list it.
void forget_worktree(const std::filesystem::path& repository, const std::filesystem::path& folder);
// Completes a worktree's index and files from its HEAD, writing only what is missing or differs.
void checkout_differing(const std::filesystem::path& worktree);
// Uncommitted changes of a worktree: status, line counts and the diff (untracked files included).
// A repository without a commit compares against the empty tree.
mg_proto::domain::WorkspaceChanges changes(const std::filesystem::path& worktree);

// Refuses (RefNameError "'{name}' is not a valid {what}") a name that is empty, starts with "-",
// is "@" (git reads it as HEAD) or that `git check-ref-format --branch` does not give back
// unchanged; a name holding a NUL byte is refused with a message of its own.
void check_ref_name(std::string_view name, std::string_view what = "branch name");
// Refuses (RefNameError "'{ref}' is not a valid base ref") a ref that is empty, starts with "-",
// holds a NUL byte or that `git rev-parse --verify` does not resolve to a commit in `repository`.
void check_base_ref(const std::filesystem::path& repository, std::string_view ref);

} // namespace blocking

// ---- awaitable forms (same meaning as above) ----

boost::asio::awaitable<std::string> git_with_codes(std::filesystem::path dir, Args args, std::vector<int> accepted = {});
boost::asio::awaitable<std::string> git(std::filesystem::path dir, Args args);
boost::asio::awaitable<std::filesystem::path> repo_root(std::filesystem::path dir);
boost::asio::awaitable<std::filesystem::path> common_dir(std::filesystem::path dir);
boost::asio::awaitable<std::filesystem::path> git_dir(std::filesystem::path dir);
boost::asio::awaitable<bool> is_repository(std::filesystem::path dir);
boost::asio::awaitable<void> require_checkout_root(std::filesystem::path dir);
boost::asio::awaitable<std::string> current_branch(std::filesystem::path dir);
boost::asio::awaitable<std::string> default_branch(std::filesystem::path dir);
boost::asio::awaitable<std::vector<mg_proto::domain::GitBranch>> branches(std::filesystem::path dir);
boost::asio::awaitable<bool> branch_exists(std::filesystem::path dir, std::string branch);
boost::asio::awaitable<std::unordered_set<std::string>> changed_paths(std::filesystem::path dir, std::string revision,
                                                                      std::optional<std::string> second = std::nullopt);
boost::asio::awaitable<std::vector<std::string>> head_files(std::filesystem::path dir);
boost::asio::awaitable<NewWorktree> add_worktree(std::filesystem::path repository, std::string branch, std::string base,
                                                 bool checkout);
boost::asio::awaitable<void> forget_worktree(std::filesystem::path repository, std::filesystem::path folder);
boost::asio::awaitable<void> checkout_differing(std::filesystem::path worktree);
boost::asio::awaitable<mg_proto::domain::WorkspaceChanges> changes(std::filesystem::path worktree);
boost::asio::awaitable<void> check_ref_name(std::string name, std::string what = "branch name");
boost::asio::awaitable<void> check_base_ref(std::filesystem::path repository, std::string ref);

// Deletes a left-over folder and everything under it (links are removed, never followed) on the
// blocking pool; a failure is logged ("deleting a removed worktree failed"). Returns at once.
void delete_removal_folder(std::filesystem::path folder);

} // namespace mgd::git
