// Worktree creation and the copy of clone folders, in process on a real App and real git.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <set>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "mgd/app/app.hpp"
#include "mgd/app/host_settings.hpp"
#include "mgd/git/runner.hpp"
#include "mgd/worktrees/unity_seam.hpp"
#include "mgd/worktrees/worktrees.hpp"
#include "repo.hpp"

namespace {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
namespace wt = mgd::worktrees;
using mgd::clones::Cloner;
using namespace mgd::workspaces_testing;

// A Unity monitor stand-in that records what the worktree code asks and sets.
struct FakeUnity {
    // Guards the three members below. The hooks run on whichever thread copies, so a test that
    // looks at them while background copies run has to take it too.
    std::mutex mutex;
    std::set<std::string> open;                  // workspace ids with an editor
    std::map<std::string, dom::UnityState> states;
    // Holds real changes only, in the order they were made; an edit that leaves the state as it
    // was adds nothing.
    std::vector<std::pair<std::string, dom::UnityState>> changes;

    // Both hooks keep a pointer to this object, so it has to stay in place for as long as they are
    // installed; the destructor takes them out again.
    void install() {
        wt::unity_seam().editor_open = [this](mgd::app::App&, const std::string& id) {
            std::lock_guard l(mutex);
            return open.count(id) > 0;
        };
        wt::unity_seam().update = [this](mgd::app::App&, const std::string& id,
                                         const std::function<void(dom::UnityState&)>& edit) {
            std::lock_guard l(mutex);
            // The first edit for an id starts from a fresh state, later ones from what the last
            // edit left. The copy taken before the edit is what tells a change from a repeat.
            auto it = states.try_emplace(id, dom::UnityState::fresh(id)).first;
            auto before = it->second;
            edit(it->second);
            if (!(before == it->second)) changes.emplace_back(id, it->second);
        };
    }
    // The seam is shared by the whole process, so hooks left behind would point to a dead object
    // in the next test. They are replaced by harmless functions and not emptied, because the
    // fixture's app outlives this object and calling an empty std::function throws.
    ~FakeUnity() {
        wt::unity_seam().editor_open = [](mgd::app::App&, const std::string&) { return false; };
        wt::unity_seam().update = [](mgd::app::App&, const std::string&, const std::function<void(dom::UnityState&)>&) {};
    }
};

class Worktrees : public ::testing::Test {
protected:
    // The environment variable is set by the member initializer, before the body opens the App, so
    // the App starts with that host name in place.
    Worktrees() : host("MG_HOST_NAME", "test") {
        app = mgd::app::App::open_at(mgd::core::paths::Paths{tmp / "data"}, mgd::core::RunArgs{});
    }
    // Nothing runs until io.run(), which returns once the coroutine has ended, so get() has its
    // result ready. get() also rethrows what the coroutine threw, and the test of a failing add
    // relies on that.
    wt::Added add(const dom::Project& p, const std::string& branch, const std::string& base = "main") {
        boost::asio::io_context io;
        auto f = boost::asio::co_spawn(io, wt::add(*app, p, branch, base), boost::asio::use_future);
        io.run();
        return f.get();
    }
    // Stores a record only; no folder and no git worktree is made. The project id is fixed to
    // "p1", the id that git_project gives by default, so the code finds the workspace under the
    // test's project.
    dom::Workspace workspace(const fs::path& folder, bool is_main = false, std::string id = "w1") {
        dom::Workspace w;
        w.id = std::move(id);
        w.projectId = "p1";
        w.worktreePath = folder.string();
        w.isMain = is_main;
        app->store.put(mgd::store::Table::Workspaces, w.id, w);
        return w;
    }

    // The order matters: the folder and the variable exist before the App, and the App is
    // destroyed before the variable is restored and the folder deleted.
    mgd::testing::TempDir tmp;
    mgd::testing::ScopedEnv host;
    std::shared_ptr<mgd::app::App> app;
};

TEST_F(Worktrees, APlainVolumeGetsACompleteCheckoutOfTheCommittedFiles) {
    fs::path repo = make_repo(tmp.path(), "app", {{"a.txt", "committed\n"}, {"dir/b.txt", "b\n"}, {"run.sh", "x"}});
    sh(repo, "chmod +x run.sh && ln -s dir/b.txt link && git add -A && git commit -q -m link");
    // An edit in the main checkout that was never committed. Files taken over from there without
    // comparing them with the commit would bring it into the new worktree.
    write_file(repo / "a.txt", "uncommitted\n");
    auto added = add(git_project(repo), "feature/x");
    EXPECT_EQ(added.folder, tmp / "app.worktrees/feature-x");
    EXPECT_FALSE(added.clone_mode); // this volume has no reflinks
    EXPECT_EQ(read_file(added.folder / "a.txt"), "committed\n");
    EXPECT_EQ(read_file(added.folder / "dir/b.txt"), "b\n");
    EXPECT_TRUE(fs::is_symlink(added.folder / "link"));
    // The executable bit and the link above are part of the commit, so a checkout that wrote bare
    // file contents would lose both.
    EXPECT_NE(fs::status(added.folder / "run.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(mgd::git::blocking::current_branch(added.folder), "feature/x");
    EXPECT_EQ(sh(added.folder, "git status --porcelain"), "");
}

TEST_F(Worktrees, AnExistingBranchIsCheckedOutNotRecreated) {
    fs::path repo = make_repo(tmp.path(), "app", {{"a.txt", "main\n"}});
    sh(repo, "git checkout -q -b topic && echo topic > a.txt && echo only > t.txt && git add -A"
             " && git commit -q -m topic && git checkout -q main");
    // The base names nothing in this repository, and add still succeeds: for a branch that exists
    // the base is not looked at.
    auto added = add(git_project(repo), "topic", "does-not-matter");
    EXPECT_EQ(read_file(added.folder / "a.txt"), "topic\n");
    EXPECT_EQ(read_file(added.folder / "t.txt"), "only\n");
    EXPECT_EQ(sh(added.folder, "git status --porcelain"), "");
}

TEST_F(Worktrees, WithoutCloneWorkspacesGitChecksTheBranchOut) {
    fs::path repo = make_repo(tmp.path(), "app", {{"a.txt", "a\n"}});
    auto settings = mgd::app::host_settings::get(*app);
    // Reads the settings, changes one field and stores them whole, so the other fields keep their
    // values.
    settings.cloneWorkspaces = false;
    mgd::app::host_settings::set(*app, settings);
    auto added = add(git_project(repo), "plain");
    EXPECT_FALSE(added.clone_mode);
    EXPECT_EQ(read_file(added.folder / "a.txt"), "a\n");
    EXPECT_EQ(sh(added.folder, "git status --porcelain"), "");
}

TEST_F(Worktrees, AFailedWorktreeAddIsGitsError) {
    fs::path repo = make_repo(tmp.path(), "app");
    try {
        add(git_project(repo), "new", "no-such-base");
        // Reached only when add did not throw. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE();
    } catch (const mgd::git::GitError& e) {
        // The branch is made first, on its own, and that is where a bad base fails.
        EXPECT_EQ(std::string(e.what()).rfind("git branch --end-of-options new no-such-base", 0), 0u) << e.what();
    }
}

TEST_F(Worktrees, DiscardTakesTheWorktreeAndOnlyABranchMadeForIt) {
    fs::path repo = make_repo(tmp.path(), "app");
    sh(repo, "git branch existing");
    auto p = git_project(repo);
    auto made = add(p, "made/here");
    auto reused = add(p, "existing");
    // discard goes by this flag: it is what keeps "existing", a branch that was there before, from
    // being deleted with its worktree.
    EXPECT_TRUE(made.new_branch);
    EXPECT_FALSE(reused.new_branch);
    wt::discard(p, "made/here", made);
    wt::discard(p, "existing", reused);
    EXPECT_FALSE(fs::exists(made.folder));
    EXPECT_FALSE(fs::exists(reused.folder));
    // Deleting the folder is not enough. While git still lists the worktree it counts the branch
    // as checked out and refuses to delete it, so the worktree has to go before the branch.
    EXPECT_EQ(git(repo, {"worktree", "list", "--porcelain"}).find(".worktrees"), std::string::npos);
    EXPECT_EQ(git(repo, {"branch", "--list", "made/here"}), "");
    // The two leading blanks count: git puts "+" there for a branch that another worktree has
    // checked out, so they also show that it was released.
    EXPECT_EQ(git(repo, {"branch", "--list", "existing"}), "  existing");
}

TEST_F(Worktrees, CloneTrackedFilesCopiesWhatItCanAndCountsTheRest) {
    fs::path main = tmp / "main", wt_dir = tmp / "wt";
    write_file(main / "a/b/c.txt", "c");
    write_file(main / "top.txt", "t");
    fs::create_directories(wt_dir);
    write_file(wt_dir / "top.txt", "already there");
    // Plain copies make the test work on volumes without copy-on-write clones.
    auto copy = Cloner::with(Cloner::Mode::Copy);
    // The worktree has no folder a/b yet, so the call has to make the parents itself.
    EXPECT_TRUE(wt::clone_into(copy, main, wt_dir, "a/b/c.txt"));
    EXPECT_EQ(read_file(wt_dir / "a/b/c.txt"), "c");
    EXPECT_FALSE(wt::clone_into(copy, main, wt_dir, "top.txt"));   // never overwrites
    EXPECT_FALSE(wt::clone_into(copy, main, wt_dir, "missing"));   // git writes it later
    EXPECT_EQ(read_file(wt_dir / "top.txt"), "already there");
}

TEST_F(Worktrees, DefaultFoldersFollowTheMarkers) {
    // The library folder comes first, then the folders that the marker files stand for: target for
    // Cargo.toml, node_modules for package.json.
    struct Case {
        std::vector<std::string> markers;
        std::optional<std::string> library;
        std::vector<std::string> expected;
    } cases[] = {{{}, std::nullopt, {}},
                 {{"Cargo.toml", "package.json"}, std::nullopt, {"target", "node_modules"}},
                 {{"package.json"}, "Game/Library", {"Game/Library", "node_modules"}},
                 {{}, "Library", {"Library"}}};
    int n = 0;
    for (const auto& c : cases) {
        fs::path root = tmp / ("root" + std::to_string(n++));
        fs::create_directories(root);
        for (const auto& m : c.markers) write_file(root / m, "{}");
        // None of the expected folders exists in this root, so the list is made from markers and
        // settings alone; whether a folder is there is decided later, by folders_to_copy.
        EXPECT_EQ(wt::default_folders(root, c.library), c.expected);
    }
    dom::Project p;
    // Unset means no Unity project, empty means one at the root, so the two must not be treated
    // alike.
    EXPECT_EQ(wt::library_folder(p), std::nullopt);
    p.unityProject = "";
    EXPECT_EQ(wt::library_folder(p), "Library");
    p.unityProject = "Game";
    EXPECT_EQ(wt::library_folder(p), "Game/Library");
}

TEST_F(Worktrees, FoldersToCopyByCloneModeAndWhatTheWorktreeHolds) {
    fs::path main = tmp / "main", target = tmp / "wt";
    for (const char* f : {"Game/Library/x", "target/t", "node_modules/m", "tracked/t", "extra/e"}) write_file(main / f, "x");
    write_file(main / "Cargo.toml", "");
    write_file(main / "package.json", "");
    write_file(target / "tracked/t", "x");
    auto p = git_project(main);
    p.unityProject = "Game";
    auto ws = workspace(target);
    // Only handed over to say that clones are possible. folders_to_copy just chooses, so nothing
    // is cloned here and the volume need not support it.
    auto cow = std::optional<Cloner>(Cloner::with(Cloner::Mode::Clone));
    // An unset list means the defaults, an empty one means no folder at all, not even the Library.
    // In the fourth row only "extra" remains: "tracked" is already in the worktree, "missing" is
    // not in the main checkout, and the rest leave the checkout or name all of it. Without
    // copy-on-write, only the Library is left of any list, as the last row shows for "extra".
    struct Case {
        std::optional<std::vector<std::string>> clone_folders;
        bool copy_on_write;
        std::vector<std::string> expected;
    } cases[] = {
        {std::nullopt, false, {"Game/Library"}},
        {std::nullopt, true, {"Game/Library", "target", "node_modules"}},
        {std::vector<std::string>{}, true, {}},
        {std::vector<std::string>{"extra", "tracked", "missing", "../main/extra", "/etc", "."}, true, {"extra"}},
        {std::vector<std::string>{"extra", "Game/Library"}, false, {"Game/Library"}},
    };
    for (const auto& c : cases) {
        p.cloneFolders = c.clone_folders;
        EXPECT_EQ(wt::folders_to_copy(*app, p, ws, c.copy_on_write ? cow : std::nullopt), c.expected);
    }
}

TEST_F(Worktrees, TheLibraryIsSkippedWhileTheMainCheckoutIsOpenInUnity) {
    FakeUnity unity;
    unity.install();
    fs::path main = tmp / "main", target = tmp / "wt";
    write_file(main / "Library/x", "x");
    auto p = git_project(main);
    p.unityProject = "";
    // The main checkout needs a record of its own, since the editor is looked up by workspace id
    // and "main-ws" is the id marked as open below.
    workspace(main, true, "main-ws");
    auto ws = workspace(target, false, "new-ws");
    EXPECT_EQ(wt::folders_to_copy(*app, p, ws, std::nullopt), std::vector<std::string>{"Library"});
    EXPECT_TRUE(unity.changes.empty());

    unity.open.insert("main-ws");
    EXPECT_TRUE(wt::main_open_in_unity(*app, p));
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(wt::folders_to_copy(*app, p, ws, std::nullopt).empty());
    ASSERT_EQ(unity.changes.size(), 1u); // the second call changes nothing
    // The mark goes to the workspace that misses its Library, not to the main checkout whose
    // editor is the cause.
    EXPECT_EQ(unity.changes[0].first, "new-ws");
    EXPECT_TRUE(unity.changes[0].second.librarySkipped);
}

TEST_F(Worktrees, CopyFoldersMarksTheLibraryAndGoesOnAfterAFailure) {
    FakeUnity unity;
    unity.install();
    fs::path main = tmp / "main", target = tmp / "wt";
    write_file(main / "Library/deep/file", "lib");
    write_file(main / "after/f", "after");
    fs::create_directories(target);
    // The copy has to clear this folder before it starts. If it copied on top, the stale file
    // would end up in the finished Library.
    write_file(target / "Library.mg-copy/stale", "left by a crash");
    // "broken" is a file where the copy needs a folder above it.
    write_file(target / "blocked", "file");
    // Runs on this thread and returns when all folders are done. The one that fails comes first,
    // so the other two arrive only if the loop goes on after an error.
    wt::copy_folders(*app, "w1", {"blocked/inner", "Library", "after"}, main, target, std::string("Library"),
                     Cloner::with(Cloner::Mode::Copy));
    EXPECT_EQ(read_file(target / "Library/deep/file"), "lib");
    EXPECT_FALSE(fs::exists(target / "Library/stale"));
    EXPECT_FALSE(fs::exists(target / "Library.mg-copy"));
    EXPECT_EQ(read_file(target / "after/f"), "after");
    // One change when the Library copy begins and one when it ends. The blocked folder and "after"
    // set no mark, as only the folder named as the library does.
    ASSERT_EQ(unity.changes.size(), 2u);
    EXPECT_TRUE(unity.changes[0].second.copyingLibrary);
    EXPECT_FALSE(unity.changes[1].second.copyingLibrary);
}

TEST_F(Worktrees, FolderCopiesTakeFilesFoldersAndLinksOnlyAndStayInTheWorktree) {
    FakeUnity unity;
    unity.install();
    fs::path main = tmp / "main", target = tmp / "wt", outside = tmp / "outside";
    write_file(main / "Library/file", "lib");
    write_file(main / "Library/sub/deep", "deep");
    fs::create_symlink("file", main / "Library/near");
    fs::create_symlink(outside / "secret", main / "Library/far");
    write_file(outside / "secret", "not to be copied through a link");
    // Opening a named pipe for reading blocks until someone opens it for writing, so a copy that
    // treated it as a file would never return.
    ASSERT_EQ(::mkfifo((main / "Library/pipe").c_str(), 0600), 0);
    // A link in the worktree where the copy needs a folder, and one in the main checkout.
    write_file(main / "out/cache/c", "c");
    fs::create_directories(target);
    // With this link followed, out/cache would be written to outside/cache. The link "up" is the
    // reverse case: up/x would be read from outside/x.
    fs::create_directory_symlink(outside, target / "out");
    fs::create_directory_symlink(outside, main / "up");
    write_file(outside / "x/y", "outside");

    // On a thread of its own, so that a copy that hangs shows up as a failure after 30 seconds and
    // does not stall the whole run.
    auto copy = std::async(std::launch::async, [&] {
        wt::copy_folders(*app, "w1", {"Library", "out/cache", "up/x"}, main, target, std::string("Library"),
                         Cloner::with(Cloner::Mode::Copy));
    });
    if (copy.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the copy waits on the named pipe";
        // Opening and closing the writing end gives the blocked reader an end of file, so get()
        // below can return. With O_NONBLOCK the open fails at once when nobody is reading, where
        // it would otherwise block as well.
        int fd = ::open((main / "Library/pipe").c_str(), O_WRONLY | O_NONBLOCK); // lets it go on
        if (fd >= 0) ::close(fd);
    }
    copy.get();
    EXPECT_EQ(read_file(target / "Library/file"), "lib");
    EXPECT_EQ(read_file(target / "Library/sub/deep"), "deep");
    EXPECT_EQ(fs::read_symlink(target / "Library/near"), "file");
    // Links are copied as links with their text unchanged, even when they lead out of the
    // checkout; what they point to is not read.
    EXPECT_EQ(fs::read_symlink(target / "Library/far"), outside / "secret");
    // symlink_status looks at the entry itself, so a dangling link of this name would be noticed
    // too.
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / "Library/pipe")));
    // Nothing was written through the worktree's link, nor read through the main checkout's.
    EXPECT_FALSE(fs::exists(outside / "cache"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(target / "up")));
    // "secret" and "x" are what the test put there itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 2);
    // A single entry that is no file or link is refused at once.
    EXPECT_THROW(Cloner::with(Cloner::Mode::Copy).clone_entry(main / "Library/pipe", tmp / "pipe-copy"), std::system_error);
}

TEST_F(Worktrees, BackgroundCopiesBeyondTheFewAtOnceAllArrive) {
    FakeUnity unity;
    unity.install();
    fs::path main = tmp / "main";
    write_file(main / "Library/deep/file", "lib");
    auto p = git_project(main);
    p.unityProject = "";
    // More workspaces than copies run at once: the rest wait their turn, and none is lost.
    std::vector<fs::path> targets;
    for (int i = 0; i < 9; ++i) {
        targets.push_back(tmp / ("wt" + std::to_string(i)));
        fs::create_directories(targets.back());
        // The call does not wait for the copy. Each workspace has its own id and folder, so the
        // marks can be told apart afterwards.
        wt::clone_folders_in_background(app, p, workspace(targets.back(), false, "w" + std::to_string(i)), std::nullopt);
    }
    EXPECT_TRUE(eventually([&] {
        std::lock_guard l(unity.mutex);
        // Each copy makes two changes, mark on and mark off, so nine workspaces make 18. The off
        // mark comes after the copying, so the files can be read once the count is reached.
        return unity.changes.size() == 2 * targets.size();
    }));
    for (const auto& t : targets) EXPECT_EQ(read_file(t / "Library/deep/file"), "lib") << t;
    std::lock_guard l(unity.mutex);
    std::map<std::string, int> marks;
    // On counts +1 and off counts -1. The total of 18 could also come from one workspace marked
    // too often and another not at all; a balance of 0 for each of nine ids rules out a mark that
    // stays on.
    for (const auto& [id, state] : unity.changes) marks[id] += state.copyingLibrary ? 1 : -1;
    EXPECT_EQ(marks.size(), targets.size());
    for (const auto& [id, balance] : marks) EXPECT_EQ(balance, 0) << id;
}

TEST_F(Worktrees, AFailedLibraryCopyLeavesNoTemporaryFolderAndClearsTheMark) {
    FakeUnity unity;
    unity.install();
    fs::path main = tmp / "main", target = tmp / "wt";
    write_file(main / "Library/readable", "r");
    write_file(main / "Library/secret", "s");
    fs::permissions(main / "Library/secret", fs::perms::none);
    // Permission bits do not stop root, so the copy would succeed and there would be no failure to
    // look at.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    fs::create_directories(target);
    wt::copy_folders(*app, "w1", {"Library"}, main, target, std::string("Library"), Cloner::with(Cloner::Mode::Copy));
    // Part of a Library must not pass for a whole one: the file that could be read is not kept
    // either, under the final name or the temporary one.
    EXPECT_FALSE(fs::exists(target / "Library"));
    EXPECT_FALSE(fs::exists(target / "Library.mg-copy"));
    ASSERT_FALSE(unity.changes.empty());
    // The last recorded state counts: the mark has to be cleared on the failing path too, or the
    // workspace would seem to be copying for good.
    EXPECT_FALSE(unity.changes.back().second.copyingLibrary);
}

} // namespace
