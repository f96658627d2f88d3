// Whether a workspace's branch counts as merged, and the folder a removed worktree is renamed to,
// on real repositories.
#include <gtest/gtest.h>

#include <regex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "../workspaces/repo.hpp"
#include "mgd/rpc/workspace_removal.hpp"

namespace mgd::rpc {
namespace {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
using namespace mgd::workspaces_testing;

// For every test of this program.
[[maybe_unused]] auto* identity = ::testing::AddGlobalTestEnvironment(new GitIdentity);

// Drives the coroutine branch_merged to its end on a private io_context. run() returns once no
// work is left, so get() doesn't wait; it returns the result or rethrows what the coroutine threw.
bool merged(const dom::Workspace& ws, const dom::Project& p) {
    asio::io_context io;
    auto f = asio::co_spawn(io, branch_merged(ws, p), asio::use_future);
    io.run();
    return f.get();
}

// A commit of one new file on a new branch, back on main afterwards.
void commit_on(const fs::path& repo, const std::string& branch, const std::string& file) {
    // The && chain stops at the first failing step. The last step goes back to main, so the next
    // branch forks from main and not from this one.
    sh(repo, "git checkout -q -b " + branch + " && echo " + file + " > " + file + " && git add " + file +
                 " && git commit -q -m " + file + " && git checkout -q main");
}

TEST(BranchMerged, FollowsTheReflogAndTheDefaultBranchOrItsRemote) {
    testing::TempDir dir;
    fs::path repo = make_repo(dir.path(), "app");
    // The tip of fresh is a commit main already has. Being contained in main must therefore not be
    // enough to count as merged.
    sh(repo, "git branch fresh");
    commit_on(repo, "picked", "a");
    sh(repo, "git cherry-pick picked >/dev/null");
    commit_on(repo, "merged", "b");
    // Main is still the commit this branch forked from, so a plain merge would only move main
    // forward. --no-ff forces a real merge commit.
    sh(repo, "git merge -q --no-ff -m m merged");
    commit_on(repo, "open", "c");
    commit_on(repo, "pushed", "d");
    // Setting the remote-tracking ref by hand needs no remote. The commit of pushed is then in
    // origin/main but not in the local main.
    sh(repo, "git update-ref refs/remotes/origin/main pushed");

    dom::Project git_project;
    git_project.id = "p";
    git_project.repoPath = repo.string();
    git_project.isGit = true;
    git_project.defaultBranch = "main";
    dom::Project plain = git_project;
    plain.isGit = false;
    dom::Project no_default = git_project;
    no_default.defaultBranch.reset();

    auto ws = [](std::optional<std::string> branch, bool is_main = false) {
        dom::Workspace w;
        w.id = "w";
        w.projectId = "p";
        w.branch = std::move(branch);
        w.isMain = is_main;
        return w;
    };
    // The last three cases reuse picked, which the first case expects to be merged. Their false
    // can only come from the one thing each changes: isMain, isGit or defaultBranch.
    struct Case {
        std::string label;
        dom::Workspace workspace;
        dom::Project project;
        bool merged;
    } cases[] = {
        {"commit picked into main", ws("picked"), git_project, true},
        {"merged into main", ws("merged"), git_project, true},
        {"only on origin's main", ws("pushed"), git_project, true},
        {"commit of its own", ws("open"), git_project, false},
        {"created and never committed on", ws("fresh"), git_project, false},
        {"the default branch itself", ws("main"), git_project, false},
        {"no such branch", ws("ghost"), git_project, false},
        {"no branch", ws(std::nullopt), git_project, false},
        {"main checkout", ws("picked", true), git_project, false},
        {"plain folder", ws("picked"), plain, false},
        {"no default branch", ws("picked"), no_default, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merged(c.workspace, c.project), c.merged) << c.label;
}

TEST(RemovalFolder, IsAHiddenSiblingWithAFreshId) {
    // A version 7 UUID: the third group starts with the version digit 7, the fourth with a variant
    // digit from 8 to b.
    const std::string uuid = "[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";
    // Extra slashes and "." parts are dropped before the name is taken: "/src/app.worktrees//x/./"
    // gives the name x and the folder "/src/app.worktrees/.x.removing-" plus the id. Relative
    // paths and those that come down to the root have no usable name and are refused.
    struct Case {
        std::string worktree;
        std::string pattern; // empty: refused
    } cases[] = {
        {"/src/app.worktrees/feature-x", "/src/app\\.worktrees/\\.feature-x\\.removing-" + uuid},
        {"/src/app.worktrees/feature-x/", "/src/app\\.worktrees/\\.feature-x\\.removing-" + uuid},
        {"/src/app.worktrees//x/./", "/src/app\\.worktrees/\\.x\\.removing-" + uuid},
        {"/a", "/\\.a\\.removing-" + uuid},
        {"/", ""},
        {"relative/x", ""},
        {"/src/..", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.worktree);
        if (c.pattern.empty()) {
            EXPECT_THROW(removal_folder_for(c.worktree), std::runtime_error);
            continue;
        }
        auto got = removal_folder_for(c.worktree).string();
        // regex_match has to cover the whole path, so anything before or after the expected name
        // fails too.
        EXPECT_TRUE(std::regex_match(got, std::regex(c.pattern))) << got;
    }
    // The same path asked twice gives two names, so a folder left from an earlier removal can't
    // block the next rename.
    EXPECT_NE(removal_folder_for("/a/b"), removal_folder_for("/a/b"));
}

} // namespace
} // namespace mgd::rpc
