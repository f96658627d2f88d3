// Workspace requests against the real daemon, on real repositories.
#include "mg_proto/domain/session.hpp"
#include "repo.hpp"

namespace mgd::rpc_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using K = RequestKind;
using namespace mgd::workspaces_testing;
// Not the git namespace of the daemon.
using mgd::workspaces_testing::git;

// Writes the row straight into the host's store, with no project request in between, so the
// requests under test find the project by p.id.
void put_project(const Host& host, const dom::Project& p) { host_store(host).put(store::Table::Projects, p.id, p); }

// gtest builds a new fixture for each test, so the tests can reuse ids such as "p1" and the same
// branch names. Members are destroyed in reverse order, src before host.
class WorkspaceRequests : public ::testing::Test {
protected:
    Host host;
    TempDir src;
};

TEST_F(WorkspaceRequests, CreateMakesTheBranchWorktreeAndRecordAndCopiesOnlyTheLibraryOnAPlainVolume) {
    // The .gitignore names all three build folders, so git never checks them out: whatever of them
    // turns up in the worktree came from the copy. package.json and Cargo.toml are the markers
    // that make node_modules and target candidates for it.
    fs::path repo = make_repo(src.path(), "app", {{"README.md", "hi\n"}, {"package.json", "{}"}, {"Cargo.toml", ""},
                                                  {".gitignore", "Library/\nnode_modules/\ntarget/\n"}});
    write_file(repo / "Library/cache/big.bin", "library bytes");
    write_file(repo / "node_modules/dep/index.js", "js");
    write_file(repo / "target/debug/app", "bin");
    auto p = git_project(repo);
    p.isUnity = true;
    // Empty is not the same as unset: it puts the Unity project at the root of the repository, so
    // its library folder is plain "Library".
    p.unityProject = "";
    put_project(host, p);
    Client client(host, host.token());

    auto ws = create_workspace(client, "p1", "feature/login");
    EXPECT_EQ(ws.projectId, "p1");
    EXPECT_EQ(ws.branch, "feature/login");
    // The worktree goes beside the repository, in "<repo>.worktrees", and the slash of the branch
    // becomes a dash: feature/login of app lands in app.worktrees/feature-login.
    EXPECT_EQ(ws.worktreePath, (src / "app.worktrees/feature-login").string());
    EXPECT_FALSE(ws.isMain);
    EXPECT_EQ(ws.status, dom::WorkspaceStatus::Review);
    EXPECT_FALSE(ws.orchestratorSessionId);
    EXPECT_EQ(ws.createdAt, ws.manualOrder);

    // The event also reaches the client that made the request, and its data has to be the same
    // JSON text as the reply.
    auto changed = client.next_event();
    EXPECT_EQ(changed.name(), "workspaceChanged");
    EXPECT_EQ(text(changed.data()), text_of(ws));
    auto listed = list_workspaces(client);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], ws);

    fs::path wt = ws.worktreePath;
    EXPECT_EQ(read_file(wt / "README.md"), "hi\n");
    EXPECT_EQ(sh(wt, "git rev-parse --abbrev-ref HEAD"), "feature/login\n");
    // git adds the worktree with --no-checkout, so the index has to be filled separately. Were it
    // left empty, every committed file would show up here as a deletion.
    EXPECT_EQ(sh(wt, "git status --porcelain"), "");
    // The Library comes over in the background, as a plain copy; the other build folders need
    // copy-on-write clones and stay behind.
    EXPECT_TRUE(eventually([&] { return fs::exists(wt / "Library/cache/big.bin"); }));
    EXPECT_EQ(read_file(wt / "Library/cache/big.bin"), "library bytes");
    // Looked at once, without waiting: the side folder of the copy has to be gone by the time
    // Library itself can be seen.
    EXPECT_FALSE(fs::exists(wt / "Library.mg-copy"));
    EXPECT_FALSE(fs::exists(wt / "node_modules"));
    EXPECT_FALSE(fs::exists(wt / "target"));

    // From an explicit base, and a second workspace of the same branch is git's refusal.
    sh(repo, "git branch base-two && git checkout -q base-two && echo two > two.txt && git add two.txt"
             " && git commit -q -m two && git checkout -q main");
    // two.txt exists only on base-two, and main is checked out again in the repository, so finding
    // the file proves that the given base was used and not the default branch or the current HEAD.
    auto second = create_workspace(client, "p1", "from-two", "base-two");
    EXPECT_EQ(read_file(fs::path(second.worktreePath) / "two.txt"), "two\n");
    req::WorkspaceCreate again{"p1", "feature/login", std::nullopt, std::nullopt};
    // The branch exists already, so there is none to make and the refusal comes from the worktree
    // step. The error quotes the failed git command; only its start is matched, as the rest
    // depends on paths and on git's wording.
    EXPECT_NE(client.failure(Request::make<K::WorkspaceCreate>(again)).find("git worktree add --no-checkout"),
              std::string::npos);
}

// Each row breaks one rule and expects the exact error text. The two checks after the loop then
// show that none of the refusals left a folder or a branch behind.
TEST_F(WorkspaceRequests, CreateRefusesBeforeAnyWorktreeIsMade) {
    fs::path repo = make_repo(src.path(), "app");
    put_project(host, git_project(repo));
    fs::path plain = src / "plain";
    fs::create_directories(plain);
    dom::Project folder = git_project(plain, "p2");
    // This project has neither git nor a default branch, and its row gives no base. The answer
    // still has to be that the folder is plain, not a complaint about a missing base.
    folder.isGit = false;
    folder.defaultBranch.reset();
    put_project(host, folder);
    Client client(host, host.token());

    // Names with a leading dash matter because git would read them as options. The two strings
    // with a NUL are built with an explicit length (6 for "main", NUL, "x"); without it the
    // constructor would stop at the NUL and pass plain "main", which is a valid base. In the
    // "ghost" row branch and base are fine, and just the orchestrator session is unknown.
    struct Case {
        std::string project, branch;
        std::optional<std::string> base, orchestrator;
        std::string error;
    } cases[] = {
        {"p1", "-x", std::nullopt, std::nullopt, "'-x' is not a valid branch name"},
        {"p1", "a..b", std::nullopt, std::nullopt, "'a..b' is not a valid branch name"},
        {"p1", "--orphan", std::nullopt, std::nullopt, "'--orphan' is not a valid branch name"},
        {"p1", "ok", "-b", std::nullopt, "'-b' is not a valid base ref"},
        {"p1", "ok", "main..x", std::nullopt, "'main..x' is not a valid base ref"},
        {"p1", "ok", "nope", std::nullopt, "'nope' is not a valid base ref"},
        {"p1", "ok", "HEAD~1", std::nullopt, "'HEAD~1' is not a valid base ref"}, // one commit only
        {"p1", "ok", std::string("main\0x", 6), std::nullopt, "a base ref cannot hold a NUL byte"},
        {"p1", "@", std::nullopt, std::nullopt, "'@' is not a valid branch name"},
        {"p1", std::string("ok\0--force", 10), std::nullopt, std::nullopt, "a branch name cannot hold a NUL byte"},
        {"p1", "ok", std::nullopt, "ghost", "no sessions with id ghost"},
        {"nope", "ok", std::nullopt, std::nullopt, "no projects with id nope"},
        {"p2", "ok", std::nullopt, std::nullopt, "plain is a plain folder, not a git repository; a new workspace needs git"},
    };
    for (const auto& c : cases) {
        req::WorkspaceCreate params{c.project, c.branch, c.base, c.orchestrator};
        EXPECT_EQ(client.failure(Request::make<K::WorkspaceCreate>(params)), c.error) << c.branch;
    }
    EXPECT_FALSE(fs::exists(src / "app.worktrees"));
    // Several rows ask for the valid name "ok" and fail on something else, so a branch made ahead
    // of the other checks would be listed here.
    EXPECT_EQ(sh(repo, "git branch --list"), "* main\n");
}

TEST_F(WorkspaceRequests, CreateStartsFromAnyRefThatNamesACommit) {
    fs::path repo = make_repo(src.path(), "app");
    // The second commit gives HEAD~1 something to name; in a repository with a single commit the
    // same base is refused.
    sh(repo, "echo 2 > two.txt && git add two.txt && git commit -q -m two && git tag v2");
    put_project(host, git_project(repo));
    Client client(host, host.token());
    // The expected hashes are resolved in the repository before any workspace is made. HEAD~1 and
    // the short hash both lead to the first commit, v2 to the second, so a create that ignored its
    // base would fail at least one row.
    struct Case {
        std::string branch, base, commit;
    } cases[] = {
        {"from-parent", "HEAD~1", git(repo, {"rev-parse", "HEAD~1"})},
        {"from-tag", "v2", git(repo, {"rev-parse", "HEAD"})},
        {"from-hash", git(repo, {"rev-parse", "--short", "HEAD~1"}), git(repo, {"rev-parse", "HEAD~1"})},
    };
    for (const auto& c : cases) {
        auto ws = create_workspace(client, "p1", c.branch, c.base);
        EXPECT_EQ(git(ws.worktreePath, {"rev-parse", "HEAD"}), c.commit) << c.base;
        // For a detached HEAD this prints "HEAD". The branch name shows that a tag or a hash is
        // used just as the starting point of a new branch.
        EXPECT_EQ(git(ws.worktreePath, {"rev-parse", "--abbrev-ref", "HEAD"}), c.branch) << c.base;
    }
}

// The branch is made in a step of its own before the worktree, so when the worktree step fails,
// the new branch has to be taken back.
TEST_F(WorkspaceRequests, AFailedCreateLeavesNoBranchBehind) {
    fs::path repo = make_repo(src.path(), "app");
    put_project(host, git_project(repo));
    Client client(host, host.token());
    auto first = create_workspace(client, "p1", "feature/x");
    // "feature-x" needs the folder that "feature/x" has.
    req::WorkspaceCreate clash{"p1", "feature-x", std::nullopt, std::nullopt};
    EXPECT_NE(client.failure(Request::make<K::WorkspaceCreate>(clash)).find("already exists"), std::string::npos);
    EXPECT_EQ(git(repo, {"branch", "--list", "feature-x"}), "");
    EXPECT_EQ(list_workspaces(client).size(), 1u);
    // The cleanup after the failure must spare the folder that caused it: that folder is the first
    // workspace's worktree, not something the failed request made.
    EXPECT_EQ(git(first.worktreePath, {"rev-parse", "--abbrev-ref", "HEAD"}), "feature/x");
    EXPECT_EQ(read_file(fs::path(first.worktreePath) / "README.md"), "hello\n");
    // The same name once the folder is free.
    fs::path other = src / "app.worktrees/feature-x";
    // git has to do the move. After a plain rename it would still have the old path registered for
    // feature/x and would refuse to add another worktree there.
    sh(repo, "git worktree move " + quote(other.string()) + " " + quote((src / "moved").string()));
    auto second = create_workspace(client, "p1", "feature-x");
    EXPECT_EQ(second.worktreePath, other.string());
}

// Two clients create one new branch at the same moment: one wins, and the loser takes nothing
// of the winner's with it, neither its branch nor its worktree.
TEST_F(WorkspaceRequests, TwoCreatesOfOneNewBranchAtOnceLeaveTheWinnersWorkspaceWhole) {
    fs::path repo = make_repo(src.path(), "app");
    put_project(host, git_project(repo));
    Client first(host, host.token()), second(host, host.token());
    // Which request gets ahead varies from run to run, so the race is repeated, each time with a
    // branch name that does not exist yet.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::string branch = "race-" + std::to_string(round);
        auto r = Request::make<K::WorkspaceCreate>(req::WorkspaceCreate{"p1", branch, std::nullopt, std::nullopt});
        std::vector<std::future<Value>> racing;
        // co_spawn with use_future starts the request and returns at once, so both are on their
        // way before either answer is awaited. Waiting inside this loop would run them one after
        // the other.
        for (Client* c : {&first, &second})
            racing.push_back(boost::asio::co_spawn(c->executor(), c->connection()->request_value(r), boost::asio::use_future));
        std::vector<dom::Workspace> won;
        std::vector<std::string> lost;
        // A refusal comes out of the future as HostError and counts as the loss. Any other
        // exception escapes the loop and fails the test.
        for (auto& f : racing) {
            try {
                won.push_back(mg_proto::json::from_value<dom::Workspace>(wait(std::move(f))));
            } catch (const mg_client::HostError& e) {
                lost.push_back(e.what());
            }
        }
        // This has to stop the test, as won[0] is used below. With two losers the first error is
        // printed.
        ASSERT_EQ(won.size(), 1u) << (lost.empty() ? "both won" : lost.front());
        EXPECT_NE(git(repo, {"branch", "--list", branch}), "") << "the loser deleted the winner's branch";
        fs::path wt = won[0].worktreePath;
        EXPECT_EQ(git(wt, {"rev-parse", "--abbrev-ref", "HEAD"}), branch);
        EXPECT_EQ(read_file(wt / "README.md"), "hello\n");
        // One workspace more per round: the loser leaves no record, and the winners of earlier
        // rounds are still listed.
        EXPECT_EQ(list_workspaces(first).size(), std::size_t(round + 1));
    }
    // Five winners and the main checkout make six. The porcelain format starts each entry with a
    // "worktree " line, so a half-made worktree that git still knew of would raise the count.
    EXPECT_EQ(sh(repo, "git worktree list --porcelain | grep -c '^worktree '"), "6\n");
}

TEST_F(WorkspaceRequests, ABranchOnlyTheRemoteHasIsCheckedOutTrackingIt) {
    // The upstream returns to main after its commit because a clone checks out the branch that its
    // source has checked out.
    fs::path upstream = make_repo(src.path(), "upstream");
    sh(upstream, "git checkout -q -b remote-only && echo r > r.txt && git add r.txt && git commit -q -m r"
                 " && git checkout -q main");
    sh(src.path(), "git clone -q upstream app");
    fs::path repo = src / "app";
    put_project(host, git_project(repo));
    Client client(host, host.token());
    // A precondition: with a local branch already there, the create would simply check that out
    // and the test would show nothing about the remote.
    ASSERT_EQ(git(repo, {"branch", "--list", "remote-only"}), "");

    auto ws = create_workspace(client, "p1", "remote-only");
    fs::path wt = ws.worktreePath;
    // A branch started from main would have the right name too, but not this commit, nor r.txt.
    EXPECT_EQ(git(wt, {"rev-parse", "HEAD"}), git(repo, {"rev-parse", "origin/remote-only"}));
    EXPECT_EQ(read_file(wt / "r.txt"), "r\n");
    // "@{upstream}" resolves only when the branch has tracking set up, so a local branch that
    // merely starts at the same commit fails here.
    EXPECT_EQ(git(wt, {"rev-parse", "--abbrev-ref", "remote-only@{upstream}"}), "origin/remote-only");
    EXPECT_EQ(sh(wt, "git status --porcelain"), "");
}

TEST_F(WorkspaceRequests, ChangesOfAWorkspaceAndOfAnUnbornRepository) {
    fs::path repo = make_repo(src.path(), "app", {{"a.txt", "1\n2\n"}, {"old.txt", "same\nsame\nsame\n"}});
    put_project(host, git_project(repo));
    Client client(host, host.token());
    auto ws = create_workspace(client, "p1", "work");
    fs::path wt = ws.worktreePath;
    const std::string odd = "\xC3\xBC ber \"q\".txt"; // "ü ber "q".txt": quoted by git without -z
    // git mv stages the rename at once, so the commit below takes it along although it adds only
    // the odd file.
    sh(wt, "git mv old.txt new.txt");
    write_file(wt / "a.txt", "1\n2\n3\n");
    write_file(wt / odd, "x\n");
    // One line is committed and two are written afterwards, which gives one addition and no
    // deletion for a tracked file with an awkward name.
    sh(wt, "git add " + quote(odd) + " && git commit -q -m odd && printf 'x\\ny\\n' > " + quote(odd));
    // By default git status shows a new folder only as "sp ace/". The request has to name the file
    // inside it and count its one line as an addition.
    write_file(wt / "sp ace/new.txt", "n\n");

    auto changes = mg_proto::json::from_value<dom::WorkspaceChanges>(
        client.call(Request::make<K::WorkspaceChanges>(req::WorkspaceRef{ws.id})));
    // Keyed by path, so the order of the files in the reply plays no part.
    std::map<std::string, std::tuple<std::string, std::uint32_t, std::uint32_t>> got;
    for (const auto& f : changes.files) got[f.path] = {f.status, f.additions, f.deletions};
    std::map<std::string, std::tuple<std::string, std::uint32_t, std::uint32_t>> want{
        {"a.txt", {"M", 1, 0}}, {odd, {"M", 1, 0}}, {"sp ace/new.txt", {"??", 1, 0}}};
    // The rename was committed together with the odd file; only the worktree edits remain.
    EXPECT_EQ(got, want);
    // git diff leaves untracked files out, so this line is in the text only if the new file's
    // content was added to it.
    EXPECT_NE(changes.diff.find("\n+n"), std::string::npos);

    // A main checkout without any commit yet.
    fs::path unborn = src / "unborn";
    fs::create_directories(unborn);
    sh(unborn, "git init -q -b main && printf 'a\\nb\\n' > new.txt");
    auto p2 = git_project(unborn, "p2");
    put_project(host, p2);
    // The record is stored by hand because the main checkout was not made by a create request. The
    // repository has no HEAD commit to compare with, so a plain diff against HEAD would fail.
    dom::Workspace main_ws;
    main_ws.id = "unborn-ws";
    main_ws.projectId = "p2";
    main_ws.worktreePath = unborn.string();
    main_ws.isMain = true;
    host_store(host).put(store::Table::Workspaces, main_ws.id, main_ws);
    auto c2 = mg_proto::json::from_value<dom::WorkspaceChanges>(
        client.call(Request::make<K::WorkspaceChanges>(req::WorkspaceRef{"unborn-ws"})));
    ASSERT_EQ(c2.files.size(), 1u);
    EXPECT_EQ(c2.files[0], (dom::ChangedFile{"new.txt", "??", 2, 0}));

    EXPECT_EQ(client.failure(Request::make<K::WorkspaceChanges>(req::WorkspaceRef{"nope"})), "no workspaces with id nope");
}

TEST_F(WorkspaceRequests, AChangedRenameIsListedOnceUnderItsNewName) {
    fs::path repo = make_repo(src.path(), "app", {{"old name.txt", "l1\nl2\nl3\nl4\nl5\n"}});
    put_project(host, git_project(repo));
    Client client(host, host.token());
    auto ws = create_workspace(client, "p1", "work");
    fs::path wt = ws.worktreePath;
    // Five of the six lines stay the same, well above the half that git asks for by default to
    // pair a deleted and an added file as a rename. Both names hold a space, so splitting git's
    // output at blanks would break them.
    sh(wt, "git mv 'old name.txt' 'new name.txt' && printf 'l1\\nl2\\nl3\\nl4\\nl5\\nl6\\n' > 'new name.txt'"
           " && git add 'new name.txt'");
    auto changes = mg_proto::json::from_value<dom::WorkspaceChanges>(
        client.call(Request::make<K::WorkspaceChanges>(req::WorkspaceRef{ws.id})));
    ASSERT_EQ(changes.files.size(), 1u);
    // The added l6 is the one addition. Taken as two separate files, this would be a deletion of
    // five lines and an addition of six.
    EXPECT_EQ(changes.files[0], (dom::ChangedFile{"new name.txt", "R", 1, 0}));
}

TEST_F(WorkspaceRequests, AdoptAndPatch) {
    fs::path repo = make_repo(src.path(), "app");
    put_project(host, git_project(repo));
    fs::path other = make_repo(src.path(), "other");
    // The path is relative to the repository, so the worktree is src/side, outside app.worktrees.
    // git makes it directly, so the daemon has no record of it until it is adopted.
    sh(repo, "git worktree add -q -b side ../side");
    Client client(host, host.token());
    auto adopt = [&](const fs::path& path) {
        return mg_proto::json::from_value<dom::Workspace>(
            client.call(Request::make<K::WorkspaceAdopt>(req::WorkspaceAdopt{"p1", path.string()})));
    };
    auto main_ws = adopt(repo);
    EXPECT_TRUE(main_ws.isMain);
    // An adopted main checkout starts as Done, while a workspace made by a create request starts
    // in Review.
    EXPECT_EQ(main_ws.status, dom::WorkspaceStatus::Done);
    EXPECT_EQ(main_ws.branch, "main");
    fs::create_directories(src / "side/sub");
    // Any folder inside the worktree will do: the record holds the root, src/side, and not the sub
    // folder that was passed.
    auto side = adopt(src / "side/sub");
    EXPECT_FALSE(side.isMain);
    EXPECT_EQ(side.worktreePath, (src / "side").string());
    EXPECT_EQ(side.branch, "side");
    // Adopting the same worktree again gives the record that exists, so a client may repeat the
    // request.
    EXPECT_EQ(adopt(src / "side"), side);
    // "other" is a valid repository, but a separate one, so being in git is not enough: the folder
    // has to belong to the project.
    EXPECT_EQ(client.failure(Request::make<K::WorkspaceAdopt>(req::WorkspaceAdopt{"p1", other.string()})),
              other.string() + " is not a worktree of app");

    // A chat of the workspace, unread, marked read by a "done" patch; keepInReview keeps it in review.
    auto chat = dom::new_session("c1", "claude", side.id, std::nullopt, 1000);
    chat.unread = true;
    host_store(host).put(store::Table::Sessions, chat.id, chat);
    dom::WorkspacePatch patch;
    patch.status = std::optional(dom::WorkspaceStatus::Done);
    patch.keepInReview = true;
    patch.tags = std::vector<std::string>{"ui", "fix"};
    auto patched = mg_proto::json::from_value<dom::Workspace>(
        client.call(Request::make<K::WorkspaceUpdate>(req::WorkspaceUpdate{side.id, patch})));
    // Both fields come in one patch and keepInReview wins over the Done beside it. The chat is
    // marked read all the same, so that step goes by the requested status, not by the resulting
    // one.
    EXPECT_EQ(patched.status, dom::WorkspaceStatus::Review);
    EXPECT_TRUE(patched.keepInReview);
    EXPECT_EQ(patched.tags, (std::vector<std::string>{"ui", "fix"}));
    auto stored = host_store(host).require<dom::AgentSession>(store::Table::Sessions, "c1");
    EXPECT_FALSE(stored.unread);
    EXPECT_EQ(client.failure(Request::make<K::WorkspaceUpdate>(req::WorkspaceUpdate{"nope", patch})),
              "no workspaces with id nope");
}

// Sweeps folders named ".<name>.removing-<id>" with a name that is not empty. Each other entry
// misses one condition: no name, a link, a plain file, no marker at all, or no leading dot. The
// fixture is not used, as the leftovers and the project rows have to exist before the daemon
// starts.
TEST(WorktreeRemovals, LeftoversAreDeletedAtStartWithoutFollowingLinks) {
    TempDir root;
    fs::path data = root / "data", repo = root / "app", wts = root / "app.worktrees";
    fs::create_directories(repo);
    write_file(wts / ".feature.removing-0190/deep/er/file", "x");
    write_file(wts / "..removing-2/f", "x");
    write_file(root / "outside/precious", "keep me");
    // The link has a matching name and leads to a folder with content. Deleting through it would
    // take "precious", which lies outside the worktrees folder.
    fs::create_directory_symlink(root / "outside", wts / ".link.removing-3");
    write_file(wts / ".plain.removing-4", "a file");
    fs::create_directories(wts / "live-worktree");
    fs::create_directories(wts / "noleading.removing-5");
    {
        fs::create_directories(data);
        // The Store is a temporary, destroyed at the end of the statement, so the test no longer
        // holds the database when the daemon opens it.
        store::Store(data / "mossygecko.sqlite").put(store::Table::Projects, "p1", git_project(repo));
        // A project whose worktrees folder is a file: logged, and the others still run.
        fs::path odd = root / "odd";
        // The project at root/odd has its worktrees in root/odd.worktrees, and listing a plain
        // file as a folder fails.
        write_file(root / "odd.worktrees", "not a folder");
        store::Store(data / "mossygecko.sqlite").put(store::Table::Projects, "p0", git_project(odd, "p0"));
    }
    testing::MgdProcess daemon(data, testing::serve_args, root.path(), "mgd", {"HOME=" + (root / "home").string()});
    ASSERT_TRUE(testing::wait_until_serving(daemon)) << daemon.err();
    // The daemon may answer requests before the sweep is through, so the deletion is awaited and
    // not checked once.
    EXPECT_TRUE(eventually([&] { return !fs::exists(wts / ".feature.removing-0190"); }));
    // Nothing stands between the dot and the marker: no removal ever makes such a name.
    EXPECT_TRUE(fs::exists(wts / "..removing-2/f"));
    EXPECT_TRUE(fs::is_symlink(wts / ".link.removing-3"));
    EXPECT_EQ(read_file(root / "outside/precious"), "keep me");
    EXPECT_TRUE(fs::exists(wts / ".plain.removing-4"));
    EXPECT_TRUE(fs::exists(wts / "live-worktree"));
    EXPECT_TRUE(fs::exists(wts / "noleading.removing-5"));
    EXPECT_TRUE(eventually([&] { return daemon.err().find("listing removed worktrees failed") != std::string::npos; }));
}

} // namespace
} // namespace mgd::rpc_testing
