// The parsers of git's output, fed with what a real git prints in temporary repositories.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mg_proto/domain/git.hpp"

// POSIX leaves it to the program to declare this; git() copies the environment from it.
extern char** environ;

namespace { namespace MG_UNITY_ID {

using namespace mg_proto::domain;
namespace fs = std::filesystem;

// The status stays -1 unless git ran and exited by itself, so a failed start cannot pass for exit
// code 0.
struct GitRun {
    int status = -1;
    std::string out;
};

// Runs git with `args` in `dir`, without a shell; commits get the given time.
GitRun git(const fs::path& dir, const std::vector<std::string>& args, const std::string& when = "1700000000 +0000") {
    // The -c settings give commits an identity, name the first branch main and turn signing off,
    // whatever the machine's own configuration says.
    std::vector<std::string> argv = {"git", "-C", dir.string(), "-c", "user.name=Test", "-c", "user.email=t@example.com",
                                     "-c", "init.defaultBranch=main", "-c", "commit.gpgsign=false"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers aim into the strings of argv, so argv must not change from here until the
    // spawn. The closing null pointer marks the end of the list.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    // The fixed dates make the order by commit time predictable. HOME moves to the parent of dir
    // and the system configuration is switched off, so the settings of whoever runs the tests stay
    // out; LC_ALL=C keeps git's messages untranslated.
    std::vector<std::string> env = {"GIT_AUTHOR_DATE=" + when, "GIT_COMMITTER_DATE=" + when, "GIT_CONFIG_NOSYSTEM=1",
                                    "HOME=" + dir.parent_path().string(), "LC_ALL=C"};
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        // Inherited copies are dropped so that the values above are the only ones. An inherited
        // GIT_DIR, for one, would point git at another repository.
        if (v.starts_with("GIT_") || v.starts_with("HOME=") || v.starts_with("LC_ALL=")) continue;
        env.emplace_back(v);
    }
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its standard output into the pipe, while its error output goes to /dev/null
    // and so cannot mix into what the parsers get.
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "git", &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to close its write end before reading: read reports the end only once no
    // write end is open, so the loop below would otherwise hang.
    close(pipefd[1]);
    GitRun r;
    if (rc != 0) {
        close(pipefd[0]);
        return r;
    }
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
    close(pipefd[0]);
    int status = 0;
    // The child is waited for after its output is drained. Waiting first could block both sides
    // once git had filled the pipe.
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and counts as -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// For commands that have to succeed. A failure is recorded but does not stop the test, and the
// output is returned either way.
std::string ok(const fs::path& dir, const std::vector<std::string>& args, const std::string& when = "1700000000 +0000") {
    GitRun r = git(dir, args, when);
    EXPECT_EQ(r.status, 0) << "git failed: " << args.front();
    return r.out;
}

// Creates missing parent folders first; binary mode keeps line ends and zero bytes exactly as
// given.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Gives each test a fresh repository inside its own temporary root and removes the root
// afterwards. The repository sits one level down, so HOME falls on the root and a clone can lie
// beside it.
class GitOutput : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char tmpl[] = "/tmp/mg-git-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        repo = root / "repo";
        fs::create_directories(repo);
        ok(repo, {"init", "-q"});
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs the three git commands and lets build_changes ask for the diff of an untracked path
    // through the callback. It needs at least one commit, since ok expects exit code 0 and numstat
    // fails without a HEAD.
    WorkspaceChanges changes() {
        std::string status = ok(repo, status_args());
        std::string numstat = ok(repo, numstat_args());
        std::string diff = ok(repo, diff_args());
        return build_changes(status, numstat, diff, [&](const std::string& path) {
            GitRun r = git(repo, untracked_diff_args(path));
            EXPECT_EQ(r.status, 1) << path; // a difference, which is what was asked
            return r.out;
        });
    }

    fs::path root, repo;
};

TEST_F(GitOutput, BranchesLocalAndRemoteNewestFirst) {
    write(repo / "a.txt", "a\n");
    ok(repo, {"add", "-A"});
    ok(repo, {"commit", "-qm", "one"}, "1700000000 +0000");
    ok(repo, {"checkout", "-qb", "feature"});
    write(repo / "b.txt", "b\n");
    ok(repo, {"add", "-A"});
    // The commit is 500 seconds later than the first, which settles that feature is newer than
    // main.
    ok(repo, {"commit", "-qm", "two"}, "1700000500 +0000");
    ok(repo, {"checkout", "-q", "main"});

    // No remote: every branch is local.
    auto local = parse_branches(ok(repo, branches_args()));
    // feature leads by its newer commit, although main is the branch checked out.
    EXPECT_EQ(local, (std::vector<GitBranch>{{"feature", false}, {"main", false}}));

    fs::path clone = root / "clone";
    ok(root, {"clone", "-q", repo.string(), clone.string()});
    std::string out = ok(clone, branches_args());
    ASSERT_NE(out.find("refs/remotes/origin/HEAD"), std::string::npos); // git lists it; the parser drops it
    auto branches = parse_branches(out);
    // The clone has a local branch only for main; feature exists there just as origin/feature,
    // flagged as remote.
    EXPECT_EQ(branches, (std::vector<GitBranch>{{"origin/feature", true}, {"main", false}, {"origin/main", true}}));
}

// Before the first commit there are no branches, yet status already lists staged and untracked
// files.
TEST_F(GitOutput, UnbornHead) {
    EXPECT_TRUE(parse_branches(ok(repo, branches_args())).empty());
    write(repo / "staged file.txt", "x\n");
    write(repo / "loose.txt", "y\n");
    ok(repo, {"add", "staged file.txt"});
    auto entries = parse_status(ok(repo, status_args()));
    EXPECT_EQ(entries, (std::vector<StatusEntry>{{"A", "staged file.txt"}, {"??", "loose.txt"}}));
    // There is no HEAD to diff against yet.
    EXPECT_NE(git(repo, numstat_args()).status, 0);
}

// With everything committed, the file list and the diff text are both empty.
TEST_F(GitOutput, CleanWorktreeHasNoChanges) {
    write(repo / "a.txt", "a\n");
    ok(repo, {"add", "-A"});
    ok(repo, {"commit", "-qm", "one"});
    auto c = changes();
    EXPECT_TRUE(c.files.empty());
    EXPECT_EQ(c.diff, "");
}

TEST_F(GitOutput, ChangesWithRenamesQuotesAndUntrackedFiles) {
    write(repo / "old name.txt", "a\nb\n");
    write(repo / "q\"uote.txt", "x\n");
    write(repo / "dir/sub/f.txt", "1\n2\n3\n");
    write(repo / "keep.txt", "k1\nk2\nk3\n");
    write(repo / "caf\xc3\xa9.txt", "c\n");
    // The length is given because the text starts with a zero byte; without it the string would
    // end there and be empty.
    write(repo / "blob.bin", std::string("\0\1\2", 3));
    ok(repo, {"add", "-A"});
    ok(repo, {"commit", "-qm", "init"});

    ok(repo, {"mv", "old name.txt", "new name.txt"});
    // Adding a single line keeps the file similar enough for git to report a rename instead of a
    // deletion and an addition.
    write(repo / "new name.txt", "a\nb\nc\n");
    ok(repo, {"mv", "q\"uote.txt", "q\"2.txt"});
    write(repo / "q\"2.txt", "x\ny\n");
    ok(repo, {"mv", "dir/sub/f.txt", "dir/sub/g.txt"});
    // Stages the lines added after the renames. The edits below stay unstaged, so the result has
    // to combine both kinds of change.
    ok(repo, {"add", "-A"});
    write(repo / "keep.txt", "k1\nchanged\nk3\nk4\n"); // unstaged: +2 -1
    write(repo / "caf\xc3\xa9.txt", "c\nd\n");
    write(repo / "blob.bin", std::string("\0\1\2\3", 4));
    write(repo / "un tracked \"x\".txt", "u\r\nv\nw\n");
    write(repo / "new dir/+++.txt", "+++\n");

    auto c = changes();
    std::map<std::string, ChangedFile> by_path;
    for (const auto& f : c.files) by_path[f.path] = f;
    // The map would silently overwrite a repeated path, so the sizes are compared to catch one.
    ASSERT_EQ(by_path.size(), c.files.size()) << "a path is listed twice";

    struct Expect {
        std::string path, status;
        std::uint32_t additions, deletions;
    } expected[] = {
        {"new name.txt", "R", 1, 0},       // staged rename with a change: counted under the new path
        {"q\"2.txt", "R", 1, 0},           // quoted by numstat, raw in status
        {"dir/sub/g.txt", "R", 0, 0},      // "dir/sub/{f.txt => g.txt}"
        {"keep.txt", "M", 2, 1},
        {"caf\xc3\xa9.txt", "M", 1, 0},    // octal escapes in numstat
        {"blob.bin", "M", 0, 0},           // binary: no counts
        {"un tracked \"x\".txt", "??", 3, 0},
        {"new dir/+++.txt", "??", 1, 0},   // the "+++" header is no line, an added "+++" line is
    };
    EXPECT_EQ(c.files.size(), std::size(expected));
    for (const auto& e : expected) {
        auto it = by_path.find(e.path);
        // Has to be an ASSERT: the lines below read through the iterator, which must not be the
        // end.
        ASSERT_NE(it, by_path.end()) << e.path;
        EXPECT_EQ(it->second.status, e.status) << e.path;
        EXPECT_EQ(it->second.additions, e.additions) << e.path;
        EXPECT_EQ(it->second.deletions, e.deletions) << e.path;
    }
    // A rename must leave no entry under its old path.
    for (const char* gone : {"old name.txt", "q\"uote.txt", "dir/sub/f.txt"}) EXPECT_EQ(by_path.count(gone), 0u) << gone;

    // The tracked diff comes first, then each untracked file's diff after a line feed.
    std::string tracked = ok(repo, diff_args());
    ASSERT_EQ(c.diff.substr(0, tracked.size()), tracked);
    // The search starts behind the tracked part, so the match has to come from an untracked file's
    // diff. Git quotes this header because the path holds quote marks.
    EXPECT_NE(c.diff.find(R"(+++ "b/un tracked \"x\".txt")", tracked.size()), std::string::npos);
    EXPECT_EQ(c.diff[tracked.size()], '\n');
}

TEST(GitParsers, NumstatForms) {
    // One line for each form a path can take. In "dir/{sub => }/g.txt" the new side is empty, and
    // the doubled slash this leaves must shrink to one: "dir/g.txt". The line without tabs must
    // not stop the parser.
    auto counts = parse_numstat("1\t2\tplain.txt\n"
                                "-\t-\tbinary.bin\n"
                                "3\t0\tdir/{a => b}/f.txt\n"
                                "4\t0\tdir/{sub => }/g.txt\n"
                                "5\t0\t{ => new}/h.txt\n"
                                "6\t1\t\"tab\\there\"\n"
                                "7\t0\told => new\n"
                                "garbage\n");
    // Dashes in place of counts mean a binary file, which gets no entry at all rather than zeros.
    EXPECT_EQ(counts.count("binary.bin"), 0u);
    EXPECT_EQ(counts.at("plain.txt"), (LineCounts{1, 2}));
    EXPECT_EQ(counts.at("dir/b/f.txt"), (LineCounts{3, 0}));
    EXPECT_EQ(counts.at("dir/g.txt"), (LineCounts{4, 0}));
    EXPECT_EQ(counts.at("new/h.txt"), (LineCounts{5, 0}));
    EXPECT_EQ(counts.at("tab\there"), (LineCounts{6, 1}));
    EXPECT_EQ(counts.at("new"), (LineCounts{7, 0}));
    // The octal escapes \303\251 stand for the bytes c3 a9. Text without quotes, or with no
    // closing quote, comes back unchanged.
    EXPECT_EQ(unquote_git_path(R"("a\"b\\c\303\251")"), "a\"b\\c\xc3\xa9");
    EXPECT_EQ(unquote_git_path("plain"), "plain");
    EXPECT_EQ(unquote_git_path("\"unclosed"), "\"unclosed");
}

TEST(GitParsers, FolderListingOrder) {
    std::vector<FileEntry> files = {{"b.txt", "b.txt", false, 1}, {"Zeta", "Zeta", true, 0}, {"a.txt", "a.txt", false, 1},
                                    {"alpha", "alpha", true, 0}, {"B", "B", false, 1}, {"ab", "ab", false, 1}};
    // Folders come before files, and case is ignored within each group: plain byte order would put
    // "Zeta" before "alpha" and "B" before "a.txt".
    sort_file_entries(files);
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Zeta", "a.txt", "ab", "B", "b.txt"}));

    std::vector<DirectoryEntry> dirs = {{"src", "/r/src", false}, {"Apps", "/r/Apps", true}, {"app", "/r/app", false}};
    sort_directory_entries(dirs);
    EXPECT_EQ(dirs[0].name, "app");
    EXPECT_EQ(dirs[1].name, "Apps");
    EXPECT_EQ(dirs[2].name, "src");

    // No path or a lone "~" means the home folder, and "~/" is replaced by it. "~user" is not
    // expanded and stays as written.
    EXPECT_EQ(listing_path(std::nullopt, "/home/u"), "/home/u");
    EXPECT_EQ(listing_path("~", "/home/u"), "/home/u");
    EXPECT_EQ(listing_path("~/code", "/home/u"), "/home/u/code");
    EXPECT_EQ(listing_path("~user", "/home/u"), "~user");
    EXPECT_EQ(listing_path("/opt", "/home/u"), "/opt");
    EXPECT_EQ(reclaim_skip_line("fix-login", ReclaimSkip::NoClones), "fix-login: its volume has no copy-on-write clones");
}

} } // namespace
