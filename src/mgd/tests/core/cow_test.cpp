/*
 * Checks how files open for writing are found, how trees are copied and compared, and how the
 * reclaim walk counts worktree files that match the main checkout. The tests use real files in
 * temporary directories. The walk is given the open files and the paths to leave alone, and runs
 * dry, so only its counts are examined. The last test gets such a path from open_library, whose
 * view of the editor goes through a process-wide seam that has to be put back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/app/app.hpp"
#include "mgd/cow/clones.hpp"
#include "mgd/cow/reclaim.hpp"
#include "mgd/tests/support/temp_dir.hpp"
#include "mgd/worktrees/unity_seam.hpp"

namespace {

namespace fs = std::filesystem;
using mgd::clones::Cloner;
using mgd::testing::TempDir;

using mgd::testing::write_file;

TEST(Lsof, ParsesWritersOnly) {
    struct Case {
        std::string output;
        std::vector<std::string> paths;
    };
    // Each line starts with a field letter: p process, f descriptor, a access, n name. A name is
    // kept when the access before it is w or u, so in the second case only /x survives: /y is
    // read-only, /z has a blank access and /w an empty one. A path held by two processes is listed
    // twice, and an invalid UTF-8 byte becomes U+FFFD. The literal is split before "b" because b
    // would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"p123\nf4\naw\nn/Users/u/a.txt\nf5\nar\nn/Users/u/b.txt\n", {"/Users/u/a.txt"}},
        {"p1\nf1\nau\nn/x\nf2\nar\nn/y\nf3\na \nn/z\nf4\na\nn/w", {"/x"}},
        {"p1\nf1\naw\nn/same\np2\nf1\naw\nn/same\n", {"/same", "/same"}},
        {"p1\r\nf1\r\naw\r\nn/crlf\r\n", {"/crlf"}},
        {"p1\naw\nn/a\xff" "b\n", {"/a\xef\xbf\xbd" "b"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mgd::clones::parse_lsof(c.output), c.paths) << c.output;
}

TEST(Lsof, RunsTheRealTool) {
    TempDir dir;
    auto file = dir / "held.txt";
    // The stream has to stay open across the call below, since this process is itself the writer
    // to be found.
    std::ofstream held(file);
    held << "x" << std::flush;
    auto paths = mgd::clones::open_for_writing();
    EXPECT_NE(std::find(paths.begin(), paths.end(), file.string()), paths.end());
}

TEST(Clones, CopyModeTreeKeepsLinksTimesAndBits) {
    TempDir dir;
    auto src = dir / "src";
    fs::create_directories(src / "sub");
    write_file(src / "sub/f.txt", "hello");
    ::chmod((src / "sub/f.txt").c_str(), 0640);
    fs::create_symlink("sub/f.txt", src / "link");
    // The first entry leaves the access time alone; the second sets the modification time, with
    // nanoseconds to show that they survive the copy. The directory is stamped after the file and
    // link exist, because adding an entry to a directory changes its time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000, 123456789}};
    ::utimensat(AT_FDCWD, (src / "sub/f.txt").c_str(), times, 0);
    ::utimensat(AT_FDCWD, (src / "sub").c_str(), times, 0);

    // Copy mode is forced so that the result doesn't depend on whether the filesystem can clone.
    Cloner::with(Cloner::Mode::Copy).clone_tree(src, dir / "dst");
    EXPECT_EQ(fs::read_symlink(dir / "dst/link"), "sub/f.txt");
    EXPECT_TRUE(mgd::clones::same_content(src / "sub/f.txt", dir / "dst/sub/f.txt"));
    struct stat st {};
    ::stat((dir / "dst/sub/f.txt").c_str(), &st);
    // The mask drops the file type bits, leaving the permissions to compare.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    ::stat((dir / "dst/sub").c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000); // set after its contents
    // The destination now exists, so a second run must fail instead of merging into it.
    EXPECT_THROW(Cloner::with(Cloner::Mode::Copy).clone_tree(src, dir / "dst"), std::system_error);
}

TEST(Clones, ProbeLeavesNothingBehind) {
    TempDir dir;
    write_file(dir / "sample", "s");
    fs::create_directory(dir / "dest");
    // Which mode comes back depends on the filesystem under the temporary directory, so only
    // agreement between two probes is checked.
    auto a = Cloner::probe(dir / "sample", dir / "dest");
    auto b = Cloner::probe(dir / "sample", dir / "dest");
    EXPECT_EQ(a.mode(), b.mode());
    EXPECT_TRUE(fs::is_empty(dir / "dest"));
    // Another volume: copy without trying.
    EXPECT_EQ(Cloner::probe(dir / "sample", "/proc").mode(), Cloner::Mode::Copy);
    // A sample that cannot be read means falling back to copying, not an exception.
    EXPECT_EQ(Cloner::probe(dir / "missing", dir / "dest").mode(), Cloner::Mode::Copy);
}

TEST(Clones, SameContent) {
    TempDir dir;
    std::string mib(1 << 20, 'a'), other = mib;
    // Same size and equal up to the last byte, so a comparison that stopped early would call them
    // the same.
    other.back() = 'b';
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {{"", "", true}, {mib, mib, true}, {mib, other, false}, {"abc", "abcd", false},
                          {mib + "x", mib + "x", true}};
    for (const auto& c : cases) {
        write_file(dir / "a", c.a);
        write_file(dir / "b", c.b);
        EXPECT_EQ(mgd::clones::same_content(dir / "a", dir / "b"), c.same) << c.a.size() << "/" << c.b.size();
    }
    // A missing file is an error, not a difference.
    EXPECT_THROW(mgd::clones::same_content(dir / "a", dir / "none"), std::system_error);
}

// Only "ten" and "twenty" count, 10 + 20 = 30 bytes. Every other file breaks one condition: it is
// empty, differs, has no counterpart, has a second hard link, lies under .git or is open for
// writing.
TEST(Reclaim, DryRunCountsOnlyCandidates) {
    TempDir dir;
    auto main = dir / "main", wt = dir / "wt";
    fs::create_directories(main / ".git");
    fs::create_directories(wt / ".git");
    write_file(main / "ten", std::string(10, 'x'));
    write_file(wt / "ten", std::string(10, 'x'));
    write_file(main / "twenty", std::string(20, 'y'));
    write_file(wt / "twenty", std::string(20, 'y'));
    write_file(main / "empty", "");
    write_file(wt / "empty", "");
    write_file(main / "differs", "aaaa");
    // The same length as its counterpart, so only reading the contents tells them apart.
    write_file(wt / "differs", "aaab");
    write_file(wt / "only-here", "zz");
    write_file(main / "linked", "ll");
    write_file(wt / "linked", "ll");
    fs::create_hard_link(wt / "linked", dir / "second-link");
    write_file(main / ".git/x", "gg");
    write_file(wt / ".git/x", "gg");
    write_file(main / "open", "oo");
    write_file(wt / "open", "oo");
    // Holds worktree paths, spelled as the walk meets them. The pass gets the set by address, so
    // it must outlive the pass.
    std::set<std::string> open{(wt / "open").string()};
    mgd::reclaim::Pass pass{main, wt, {}, &open, true};
    mgd::reclaim::Counts counts;
    pass.walk(wt, counts);
    EXPECT_EQ(counts.files, 2u);
    EXPECT_EQ(counts.bytes, 30u);
}

// While the Unity editor has the worktree or the main checkout open (the editor is a stand-in:
// it cannot run here), the worktree's Library is left out of the walk; otherwise it is walked.
TEST(Reclaim, ALibraryOpenInUnityIsLeftAlone) {
    TempDir dir;
    auto main = dir / "main", wt = dir / "wt";
    for (const auto& root : {main, wt}) {
        fs::create_directories(root / ".git");
        write_file(root / "Game/Library/cache.bin", std::string(100, 'c'));
        write_file(root / "Game/Assets/scene.unity", std::string(10, 's'));
    }
    ::setenv("MG_HOST_NAME", "test", 1);
    auto app = mgd::app::App::open_at(mgd::core::paths::Paths{dir / "data"}, mgd::core::RunArgs{});
    namespace dom = mg_proto::domain;
    dom::Project project;
    project.id = "p1";
    project.repoPath = main.string();
    project.isGit = true;
    project.isUnity = true;
    project.unityProject = "Game";
    dom::Workspace main_ws, worktree;
    main_ws.id = "w-main";
    main_ws.projectId = "p1";
    main_ws.isMain = true;
    main_ws.worktreePath = main.string();
    worktree.id = "w-wt";
    worktree.projectId = "p1";
    worktree.branch = "feature";
    worktree.worktreePath = wt.string();
    // open_library is handed only the worktree, yet the third case expects it to notice an editor
    // on the main checkout as well. Both records carry the project id "p1".
    app->store.put(mgd::store::Table::Workspaces, main_ws.id, main_ws);
    app->store.put(mgd::store::Table::Workspaces, worktree.id, worktree);

    auto& seam = mgd::worktrees::unity_seam();
    const auto kept = seam.editor_open;
    // Puts the original hook back even if the test leaves early; otherwise later tests in this
    // process would call a lambda whose captures are gone. The destructor fetches the seam again
    // because a local struct cannot use the function's local variables.
    struct Restore {
        std::function<bool(mgd::app::App&, const std::string&)> editor_open;
        ~Restore() { mgd::worktrees::unity_seam().editor_open = editor_open; }
    } restore{kept};
    struct Case {
        const char* name;
        std::string open_in; // workspace id the editor has open, or none
        std::uint64_t files, bytes;
    };
    // With the Library walked, 100 + 10 = 110 bytes in two files; with it left out, only the
    // 10-byte scene remains.
    const Case cases[] = {{"editor closed", "", 2, 110}, {"worktree open", "w-wt", 1, 10}, {"main checkout open", "w-main", 1, 10}};
    std::set<std::string> no_writers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seam.editor_open = [&c](mgd::app::App&, const std::string& id) { return id == c.open_in; };
        std::vector<fs::path> leave_alone;
        auto library = mgd::reclaim::open_library(*app, project, worktree);
        if (library) leave_alone.push_back(*library);
        EXPECT_EQ(library.has_value(), !c.open_in.empty());
        mgd::reclaim::Pass pass{main, wt, leave_alone, &no_writers, true};
        mgd::reclaim::Counts counts;
        pass.walk(wt, counts);
        EXPECT_EQ(counts.files, c.files);
        EXPECT_EQ(counts.bytes, c.bytes);
    }
    // A project without a Unity folder has no Library to leave alone.
    project.unityProject.reset();
    // The editor now claims to have everything open, so the empty result can only come from the
    // missing Unity folder.
    seam.editor_open = [](mgd::app::App&, const std::string&) { return true; };
    EXPECT_FALSE(mgd::reclaim::open_library(*app, project, worktree));
}

} // namespace
