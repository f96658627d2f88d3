// The git runner and repository queries against real repositories.
#include <gtest/gtest.h>

#include <functional>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "mgd/git/removals.hpp"
#include "mgd/git/runner.hpp"
#include "repo.hpp"

namespace {

namespace fs = std::filesystem;
namespace mgit = mgd::git;
namespace dom = mg_proto::domain;
using namespace mgd::workspaces_testing;

// For every test of this program.
[[maybe_unused]] auto* identity = ::testing::AddGlobalTestEnvironment(new GitIdentity);

class GitQueries : public ::testing::Test {
protected:
    mgd::testing::TempDir tmp;
};

TEST_F(GitQueries, AcceptedCodesAndTheFailureText) {
    fs::path repo = make_repo(tmp.path(), "r");
    write_file(repo / "new.txt", "x\n");
    struct Case {
        std::vector<int> accepted;
        bool succeeds;
    } cases[] = {{{}, false}, {{1}, true}, {{2, 1}, true}, {{2}, false}};
    // A no-index diff of a new file exits 1.
    mgit::Args args{"diff", "--no-index", "--", "/dev/null", "new.txt"};
    for (const auto& c : cases) {
        if (c.succeeds) {
            EXPECT_NE(mgit::blocking::git_with_codes(repo, args, c.accepted).find("+x"), std::string::npos);
        } else {
            try {
                mgit::blocking::git_with_codes(repo, args, c.accepted);
                ADD_FAILURE() << "exit 1 was accepted";
            } catch (const mgit::GitError& e) {
                EXPECT_EQ(e.exit_code(), 1);
                EXPECT_EQ(std::string(e.what()).rfind("git diff --no-index -- /dev/null new.txt failed: ", 0), 0u) << e.what();
            }
        }
    }
    try {
        mgit::blocking::git(repo, {"rev-parse", "--verify", "no-such-ref"});
        ADD_FAILURE();
    } catch (const mgit::GitError& e) {
        EXPECT_EQ(std::string(e.what()), "git rev-parse --verify no-such-ref failed: fatal: Needed a single revision");
    }
}

// A git that says nothing on standard error still fails with a reason: how it ended.
TEST_F(GitQueries, AFailureWithNothingOnStandardErrorSaysHowGitEnded) {
    fs::path repo = make_repo(tmp.path(), "r", {{"a.txt", "a\n"}});
    write_file(repo / "a.txt", "changed\n");
    // An alias that ends git's own process with a signal, as a stop does.
    git(repo, {"config", "alias.ended", "!kill -TERM $PPID"});
    const struct {
        mgit::Args args;
        std::string said;
    } cases[] = {
        {{"diff", "--quiet"}, "git diff --quiet failed: git exited with status 1"},
        {{"ended"}, "git ended failed: git was ended by signal 15 (SIGTERM)"},
    };
    for (const auto& c : cases) {
        try {
            mgit::blocking::git(repo, c.args);
            ADD_FAILURE() << c.said << ": git succeeded";
        } catch (const mgit::GitError& e) {
            EXPECT_EQ(std::string(e.what()), c.said);
            EXPECT_EQ(e.stderr_text(), "");
        }
    }
}

TEST_F(GitQueries, TrimmingAndInvalidUtf8) {
    fs::path repo = make_repo(tmp.path(), "r");
    EXPECT_EQ(mgit::blocking::git_with_codes(repo, {"rev-parse", "--abbrev-ref", "HEAD"}), "main\n");
    EXPECT_EQ(mgit::blocking::git(repo, {"rev-parse", "--abbrev-ref", "HEAD"}), "main");
    // A file name with a byte that is not UTF-8 comes back with U+FFFD in its place.
    write_file(repo / std::string("bad\xff.txt"), "x");
    sh(repo, "git add -A && git commit -q -m bad");
    auto files = mgit::blocking::head_files(repo);
    EXPECT_NE(std::find(files.begin(), files.end(), "bad\xEF\xBF\xBD.txt"), files.end());
    EXPECT_EQ(mgit::trim(" \n\t a b \xC2\xA0\r\n"), "a b");
}

TEST_F(GitQueries, PathQueriesOfAWorktree) {
    fs::path repo = make_repo(tmp.path(), "r");
    sh(repo, "git worktree add -q -b side ../side");
    fs::path side = tmp / "side";
    EXPECT_EQ(mgit::blocking::repo_root(side / ""), side);
    EXPECT_EQ(mgit::blocking::common_dir(side), repo / ".git");
    EXPECT_EQ(mgit::blocking::git_dir(side), repo / ".git/worktrees/side");
    EXPECT_TRUE(mgit::blocking::is_repository(side));
    EXPECT_FALSE(mgit::blocking::is_repository(tmp.path()));
}

TEST_F(GitQueries, CurrentBranchOnABranchDetachedAndDuringARebase) {
    fs::path repo = make_repo(tmp.path(), "r");
    EXPECT_EQ(mgit::blocking::current_branch(repo), "main");
    sh(repo, "git checkout -q -b feature/x && echo 2 > b && git add b && git commit -q -m two");
    EXPECT_EQ(mgit::blocking::current_branch(repo), "feature/x");
    // An interactive rebase stopped at "edit" detaches HEAD and keeps the branch in its state.
    sh(repo, "GIT_SEQUENCE_EDITOR='sed -i 1s/^pick/edit/' git rebase -q -i HEAD~1");
    EXPECT_EQ(mgit::blocking::current_branch(repo), "feature/x");
    sh(repo, "git rebase --abort");
    std::string head = mgit::blocking::git(repo, {"rev-parse", "--short", "HEAD"});
    sh(repo, "git checkout -q --detach");
    EXPECT_EQ(mgit::blocking::current_branch(repo), head);
}

TEST_F(GitQueries, DefaultBranchFollowsOriginElseTheCurrentBranch) {
    fs::path upstream = make_repo(tmp.path(), "up");
    sh(upstream, "git checkout -q -b trunk");
    EXPECT_EQ(mgit::blocking::default_branch(upstream), "trunk");
    sh(tmp.path(), "git clone -q up clone");
    fs::path clone = tmp / "clone";
    sh(clone, "git checkout -q -b elsewhere");
    EXPECT_EQ(mgit::blocking::default_branch(clone), "trunk");
}

TEST_F(GitQueries, BranchesAndBranchExists) {
    fs::path upstream = make_repo(tmp.path(), "up");
    sh(upstream, "git branch remote-only");
    sh(tmp.path(), "git clone -q up clone");
    fs::path clone = tmp / "clone";
    sh(clone, "git checkout -q -b feature/x");
    auto list = mgit::blocking::branches(clone);
    auto has = [&](const std::string& name, bool remote) {
        return std::find(list.begin(), list.end(), dom::GitBranch{name, remote}) != list.end();
    };
    EXPECT_TRUE(has("feature/x", false));
    EXPECT_TRUE(has("main", false));
    EXPECT_TRUE(has("origin/main", true));
    EXPECT_TRUE(has("origin/remote-only", true));
    for (const auto& b : list) EXPECT_EQ(b.name.find("HEAD"), std::string::npos) << b.name;

    struct Case {
        const char* name;
        bool exists;
    } cases[] = {{"feature/x", true}, {"main", true}, {"remote-only", false}, {"origin/main", false}, {"nope", false}};
    for (const auto& c : cases) EXPECT_EQ(mgit::blocking::branch_exists(clone, c.name), c.exists) << c.name;
    EXPECT_FALSE(mgit::blocking::branch_exists(tmp / "not-a-repo", "main"));
}

TEST_F(GitQueries, HeadFilesLeaveOutSubmodulesAndKeepLinksAndExecutables) {
    fs::path sub = make_repo(tmp.path(), "sub");
    fs::path repo = make_repo(tmp.path(), "r", {{"dir/a.txt", "a"}, {"run.sh", "#!/bin/sh\n"}});
    sh(repo, "chmod +x run.sh && ln -s dir/a.txt link && git -c protocol.file.allow=always submodule add -q ../sub mod"
             " && git add -A && git commit -q -m more");
    auto files = mgit::blocking::head_files(repo);
    std::vector<std::string> expected{".gitmodules", "dir/a.txt", "link", "run.sh"};
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, expected);
}

TEST_F(GitQueries, ChangedPaths) {
    fs::path repo = make_repo(tmp.path(), "r", {{"a", "1"}, {"b", "1"}, {"c d", "1"}});
    sh(repo, "git checkout -q -b other && echo 2 > b && git add b && git commit -q -m b && git checkout -q main");
    write_file(repo / "a", "2");
    write_file(repo / "c d", "2");
    EXPECT_EQ(mgit::blocking::changed_paths(repo, "HEAD"), (std::unordered_set<std::string>{"a", "c d"}));
    EXPECT_EQ(mgit::blocking::changed_paths(repo, "main", std::string_view("other")), (std::unordered_set<std::string>{"b"}));
}

TEST_F(GitQueries, RefNamesThatGitRefuses) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {{"feature/x", true}, {"fix-1", true}, {"v1.2", true}, {"-x", false},   {"--end-of-options", false},
                 {"a..b", false},     {"", false},     {"a b", false},  {"@{-1}", false}, {"HEAD", false},
                 {"x.lock", false},   {"a~1", false},  {"a:b", false},  {"/x", false},
                 {"@", false},        {"a@b", true},   {"x/@", true}};
    for (const auto& c : cases) {
        if (c.valid) {
            EXPECT_NO_THROW(mgit::blocking::check_ref_name(c.name)) << c.name;
        } else {
            try {
                mgit::blocking::check_ref_name(c.name, "base ref");
                ADD_FAILURE() << c.name << " was taken";
            } catch (const mgit::RefNameError& e) {
                EXPECT_EQ(std::string(e.what()), "'" + std::string(c.name) + "' is not a valid base ref");
            }
        }
    }
}

TEST_F(GitQueries, ANulByteInANameOrArgumentIsRefusedNotCut) {
    fs::path repo = make_repo(tmp.path(), "r");
    const std::string cut("main\0--force", 13);
    struct Case {
        std::function<void()> run;
        std::string message;
    } cases[] = {
        {[&] { mgit::blocking::check_ref_name(cut); }, "a branch name cannot hold a NUL byte"},
        {[&] { mgit::blocking::check_base_ref(repo, cut); }, "a base ref cannot hold a NUL byte"},
        {[&] { mgit::blocking::git(repo, {"rev-parse", "--verify", cut}); }, "a git argument holds a NUL byte"},
        {[&] { mgit::blocking::git(repo / std::string("x\0y", 3), {"status"}); }, "a git argument holds a NUL byte"},
    };
    for (const auto& c : cases) {
        try {
            c.run();
            ADD_FAILURE() << c.message << ": taken";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST_F(GitQueries, BaseRefsAreWhatRevParseResolvesToACommit) {
    fs::path repo = make_repo(tmp.path(), "r");
    sh(repo, "echo 2 > two && git add two && git commit -q -m two && git tag v1 && git branch side HEAD~1");
    std::string first = mgd::workspaces_testing::git(repo, {"rev-parse", "HEAD~1"});
    struct Case {
        std::string ref;
        bool valid;
    } cases[] = {{"HEAD~1", true},  {"main", true},          {"main^", true},    {"v1", true},         {first, true},
                 {"side", true},    {"@", true},             {"HEAD@{0}", true}, {first.substr(0, 8), true},
                 {"", false},       {"-x", false},           {"--all", false},   {"nope", false},      {"HEAD~9", false},
                 {"main:two", false}, {"main..side", false}, {"HEAD^{tree}", false}};
    for (const auto& c : cases) {
        if (c.valid) {
            EXPECT_NO_THROW(mgit::blocking::check_base_ref(repo, c.ref)) << c.ref;
            continue;
        }
        try {
            mgit::blocking::check_base_ref(repo, c.ref);
            ADD_FAILURE() << c.ref << " was taken";
        } catch (const mgit::RefNameError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + c.ref + "' is not a valid base ref");
        }
    }
}

TEST(WorktreePaths, BesideTheRepositoryWithSlashesReplaced) {
    struct Case {
        const char* repo;
        const char* branch;
        const char* folder;
    } cases[] = {{"/src/app", "feature/x", "/src/app.worktrees/feature-x"},
                 {"/src/app/", "team/fix-1", "/src/app.worktrees/team-fix-1"},
                 {"/a/b c", "a/b/c", "/a/b c.worktrees/a-b-c"}};
    for (const auto& c : cases) EXPECT_EQ(mgit::worktree_path(c.repo, c.branch), fs::path(c.folder)) << c.repo;
    EXPECT_EQ(mgit::worktrees_dir("/src/app"), fs::path("/src/app.worktrees"));
    EXPECT_THROW(mgit::worktrees_dir("/"), std::runtime_error);
}

TEST(RemovalFolders, Names) {
    struct Case {
        const char* name;
        bool matches;
    } cases[] = {{".feature.removing-0190", true}, {".a.removing-x.removing-", true}, {".removing-0190", false},
                 {".feature.removing-", false},    {"feature.removing-0190", false},  {".x.removin-1", false},
                 {"..removing-1", false}, {"..x.removing-1", true}};
    for (const auto& c : cases) EXPECT_EQ(mgit::is_removal_folder_name(c.name), c.matches) << c.name;
}

TEST(RemovalFolders, LeftoversAreDirectoriesOnlyAndNeverLinks) {
    mgd::testing::TempDir tmp;
    fs::path d = tmp / "app.worktrees";
    fs::create_directories(d / ".a.removing-1/inner");
    fs::create_directories(d / "feature");
    fs::create_directories(tmp / "elsewhere");
    write_file(d / ".file.removing-2", "x");
    fs::create_directory_symlink(tmp / "elsewhere", d / ".link.removing-3");
    EXPECT_EQ(mgit::removal_leftovers(d), std::vector<fs::path>{d / ".a.removing-1"});
    EXPECT_TRUE(mgit::removal_leftovers(tmp / "missing.worktrees").empty());
    EXPECT_THROW(mgit::removal_leftovers(d / ".file.removing-2"), fs::filesystem_error);
}

// ---- changes ----

const dom::ChangedFile* find_file(const dom::WorkspaceChanges& c, const std::string& path) {
    for (const auto& f : c.files)
        if (f.path == path) return &f;
    return nullptr;
}

TEST_F(GitQueries, ChangesOfModifiedRenamedUntrackedAndUnusualPaths) {
    const std::string unicode = "caf\xC3\xA9 \xE2\x98\x83.txt"; // café ☃.txt
    fs::path repo = make_repo(tmp.path(), "r",
                              {{"mod.txt", "1\n2\n3\n"},
                               {"old name.txt", "keep\nthese\nlines\nalike\n"},
                               {unicode, "a\n"},
                               {"tab\there.txt", "a\n"},
                               {"gone.txt", "x\ny\n"}});
    write_file(repo / "mod.txt", "1\nTWO\n3\n4\n");
    sh(repo, "git mv 'old name.txt' 'new name.txt'");
    write_file(repo / unicode, "a\nb\n");
    write_file(repo / "tab\there.txt", "b\n");
    fs::remove(repo / "gone.txt");
    write_file(repo / "fresh dir/new file.txt", "n1\nn2\n++n3\n");
    write_file(repo / "-n", "opt\n");

    auto c = mgit::blocking::changes(repo);
    struct Want {
        std::string path, status;
        std::uint32_t additions, deletions;
    } wants[] = {{"mod.txt", "M", 2, 1},
                 {"new name.txt", "R", 0, 0},
                 {unicode, "M", 1, 0},
                 {"tab\there.txt", "M", 1, 1},
                 {"gone.txt", "D", 0, 2},
                 {"fresh dir/new file.txt", "??", 3, 0},
                 {"-n", "??", 1, 0}};
    for (const auto& w : wants) {
        const auto* f = find_file(c, w.path);
        ASSERT_NE(f, nullptr) << w.path;
        EXPECT_EQ(f->status, w.status) << w.path;
        EXPECT_EQ(f->additions, w.additions) << w.path;
        EXPECT_EQ(f->deletions, w.deletions) << w.path;
    }
    EXPECT_EQ(find_file(c, "old name.txt"), nullptr);
    EXPECT_EQ(c.files.size(), std::size(wants));
    EXPECT_NE(c.diff.find("+TWO"), std::string::npos);
    EXPECT_NE(c.diff.find("\n+n1"), std::string::npos);
    EXPECT_NE(c.diff.find("+opt"), std::string::npos);
}

// What git itself prints and counts for a new file: the no-index diff and its numstat.
struct GitsView {
    std::string diff;
    std::uint32_t additions = 0;
};
GitsView gits_view(const fs::path& repo, const std::string& path) {
    static const int one[] = {1};
    GitsView v;
    v.diff = mgit::blocking::git_with_codes(repo, {"diff", "--no-color", "--no-index", "--", "/dev/null", path}, one);
    std::string numstat =
        mgit::blocking::git_with_codes(repo, {"diff", "--numstat", "--no-index", "--", "/dev/null", path}, one);
    if (!numstat.empty() && numstat[0] != '-') v.additions = static_cast<std::uint32_t>(std::stoul(numstat));
    return v;
}

TEST_F(GitQueries, UntrackedFilesAreCountedAndShownAsGitDoes) {
    fs::path repo = make_repo(tmp.path(), "r", {{".gitattributes", "*.lock -diff\n*.forced diff\n"}});
    const std::string late_nul = std::string(8000, 'a') + "\n" + std::string("x\0y\n", 4);
    struct Case {
        std::string path, content;
    } cases[] = {
        {"text.txt", "one\ntwo\nthree\n"},
        {"open-end.txt", "one\ntwo"},
        {"single.txt", "alone"},
        {"blank-line.txt", "\n"},
        {"empty.txt", ""},
        {"nul.bin", std::string("a\0b\n", 4)},
        {"late-nul.txt", late_nul},
        {"crlf.txt", "a\r\nb\r\n"},
        {"lone-cr.txt", "a\rb\rc"},
        {"plus.txt", "++a\n+++ b\n--- c\n"},
        {"deps.lock", "text that git calls binary\n"},
        {"x.forced", std::string("text\0despite the NUL\n", 21)},
        {"with space.txt", "s\n"},
        {"caf\xC3\xA9 \"q\".txt", "u\n"},
        {"back\\slash.txt", "b\n"},
        {"-n", "option-like\n"},
        {"deep/er/file.txt", "d\n"},
    };
    for (const auto& c : cases) write_file(repo / c.path, c.content);
    sh(repo, "printf 'run\\n' > run.sh && chmod +x run.sh && ln -s text.txt link");

    auto changes = mgit::blocking::changes(repo);
    std::vector<std::string> paths{"run.sh", "link"};
    for (const auto& c : cases) paths.push_back(c.path);
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const auto* f = find_file(changes, path);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->status, "??");
        auto theirs = gits_view(repo, path);
        EXPECT_EQ(f->additions, theirs.additions);
        EXPECT_EQ(f->deletions, 0u);
        EXPECT_NE(changes.diff.find("\n" + theirs.diff), std::string::npos) << "git shows:\n" << theirs.diff;
    }
    EXPECT_EQ(changes.files.size(), paths.size());
}

TEST_F(GitQueries, ChangesOfARepositoryWithoutACommit) {
    fs::path repo = tmp / "unborn";
    fs::create_directories(repo);
    sh(repo, "git init -q -b main");
    write_file(repo / "staged.txt", "s1\ns2\n");
    sh(repo, "git add staged.txt");
    write_file(repo / "loose.txt", "l\n");
    auto c = mgit::blocking::changes(repo);
    ASSERT_EQ(c.files.size(), 2u);
    const auto* staged = find_file(c, "staged.txt");
    ASSERT_NE(staged, nullptr);
    EXPECT_EQ(staged->status, "A");
    EXPECT_EQ(staged->additions, 2u);
    const auto* loose = find_file(c, "loose.txt");
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->status, "??");
    EXPECT_EQ(loose->additions, 1u);
    EXPECT_NE(c.diff.find("+s1"), std::string::npos);
}

TEST_F(GitQueries, ACleanWorktreeHasNoChanges) {
    fs::path repo = make_repo(tmp.path(), "r");
    auto c = mgit::blocking::changes(repo);
    EXPECT_TRUE(c.files.empty());
    EXPECT_EQ(c.diff, "");
}

// ---- the awaitable forms ----

TEST_F(GitQueries, AwaitableFormsResumeWithTheResultOrTheError) {
    fs::path repo = make_repo(tmp.path(), "r");
    boost::asio::io_context io;
    auto branch = boost::asio::co_spawn(io, mgit::current_branch(repo), boost::asio::use_future);
    auto missing = boost::asio::co_spawn(io, mgit::repo_root(tmp.path()), boost::asio::use_future);
    auto refused = boost::asio::co_spawn(io, mgit::check_ref_name("-x"), boost::asio::use_future);
    io.run();
    EXPECT_EQ(branch.get(), "main");
    EXPECT_THROW(missing.get(), mgit::GitError);
    EXPECT_THROW(refused.get(), mgit::RefNameError);
}

TEST(GitRunner, AMissingProgramIsTheSystemsError) {
    const char* saved = std::getenv("PATH");
    std::string keep = saved ? saved : "";
    ::setenv("PATH", "/nonexistent", 1);
    EXPECT_THROW(mgit::blocking::git("/", {"--version"}), std::system_error);
    EXPECT_FALSE(mgit::blocking::branch_exists("/", "main"));
    ::setenv("PATH", keep.c_str(), 1);
}

} // namespace
