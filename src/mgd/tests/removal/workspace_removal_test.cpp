// Workspace removal and reclaim against the real daemon, on real repositories.
#include "../workspaces/repo.hpp"

#include "mg_proto/domain/git.hpp"
#include "mg_proto/domain/journal.hpp"
#include "mg_proto/domain/session.hpp"

#include <iostream>

namespace mgd::rpc_testing {
namespace {

namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using K = RequestKind;
using namespace mgd::workspaces_testing;

// With delete_worktree false the daemon is only asked to forget the workspace; true asks for its
// folder to go as well.
Request remove_request(const std::string& id, bool delete_worktree) {
    req::WorkspaceRemove params{id, delete_worktree};
    return Request::make<K::WorkspaceRemove>(params);
}

// An empty optional leaves that filter out, so two empty ones ask about the worktrees of all
// projects.
Request reclaim_request(std::optional<std::string> workspace, std::optional<std::string> project, bool dry_run) {
    req::WorkspacesReclaim params{std::move(workspace), std::move(project), dry_run};
    return Request::make<K::WorkspacesReclaim>(params);
}

// Asks the daemon anew at each call, so the answer is its present state and not what earlier
// events said.
bool is_listed(Client& c, const std::string& id) {
    auto all = list_workspaces(c);
    return std::any_of(all.begin(), all.end(), [&](const dom::Workspace& w) { return w.id == id; });
}

// Entries of `folder` whose names hold ".removing-".
std::vector<fs::path> removal_folders(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    // With the error_code, a folder that can't be opened gives an empty list instead of an
    // exception.
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().find(".removing-") != std::string::npos)
            out.push_back(e.path());
    return out;
}

// Each test gets its own daemon, a connected client and a fresh repository "app" added as a
// project, with the main checkout's workspace in `main`.
class WorkspaceRemoval : public ::testing::Test {
protected:
    WorkspaceRemoval() {
        repo = make_repo(src.path(), "app");
        project = add_project(client, repo);
        // The search below dereferences its result, so the main record has to be in the list
        // before it is read.
        client.events_until("workspaceChanged"); // the main checkout's record
        auto all = list_workspaces(client);
        main = *std::find_if(all.begin(), all.end(), [](const dom::Workspace& w) { return w.isMain; });
    }
    // Runs before the members are destroyed, so the daemon's log can still be read. It is printed
    // only when the test failed.
    ~WorkspaceRemoval() override {
        if (HasFailure())
            std::cerr << "daemon log:\n" << host.process().err();
    }

    store::Store db() { return host_store(host); }

    // A chat of the workspace with one journal entry, written behind the daemon's back.
    void put_chat(const std::string& id, const std::string& workspace) {
        dom::AgentSession chat;
        chat.id = id;
        chat.workspaceId = workspace;
        chat.agentId = "claude";
        chat.title = "chat " + id;
        auto s = db();
        s.put(store::Table::Sessions, id, chat);
        // Stored at 1, so that journal_after(id, 0) returns this entry for as long as the chat's
        // journal exists.
        s.append_journal(id, 1, mg_proto::json::from_text<dom::JournalBody>(R"({"kind":"error","message":"hi"})"));
    }

    // Events up to and including "workspaceRemoved" of `id`.
    std::vector<mg_client::Event> events_until_removed(const std::string& id) {
        // Takes events off the client one by one, so a later call sees only what came after. The
        // removal of another workspace is collected but doesn't end the loop.
        std::vector<mg_client::Event> out;
        for (;;) {
            auto e = client.next_event();
            out.push_back(e);
            if (e.name() == "workspaceRemoved" && e.data().find("workspaceId")->as_string() == id)
                return out;
        }
    }

    // The order of the members matters: client is built from host, so host comes first.
    // Destruction runs the other way, and the client is gone before the daemon.
    Host host;
    TempDir src;
    Client client{host, host.token()};
    fs::path repo;
    dom::Project project;
    dom::Workspace main;
};

// Follows one removal through each place it shows: reply, events, folder, git's list, the daemon's
// list and the store.
TEST_F(WorkspaceRemoval, DeletingAWorktreeRenamesForgetsItAndDeletes) {
    auto ws = create_workspace(client, project.id, "feature/gone");
    fs::path wt = ws.worktreePath;
    // Git by itself refuses to remove a worktree with untracked files unless forced. The removal
    // asked for here has to go through all the same.
    write_file(wt / "scratch.txt", "uncommitted work");
    put_chat("c1", ws.id);
    // A chat of another workspace, to show that only the removed workspace's chats are deleted.
    put_chat("other", main.id);

    EXPECT_EQ(text(client.call(remove_request(ws.id, true))), "null");

    auto events = events_until_removed(ws.id);
    std::vector<std::string> names;
    for (const auto& e : events)
        if (e.name() == "sessionRemoved" || e.name() == "workspaceRemoved")
            names.push_back(e.name() + " " + text(e.data()));
    // Comparing whole vectors checks order and number: the chat goes before its workspace, each is
    // reported once, and nothing is said of the chat "other".
    EXPECT_EQ(names, (std::vector<std::string>{R"(sessionRemoved {"sessionId":"c1"})",
                                               "workspaceRemoved {\"workspaceId\":\"" + ws.id + "\"}"}));

    // No waiting here: the rename has already freed the path, however long deleting the files
    // takes.
    EXPECT_FALSE(fs::exists(wt));
    EXPECT_EQ(sh(repo, "git worktree list --porcelain").find(wt.string()), std::string::npos);
    // The branch itself stays; only the folder goes, in the background.
    EXPECT_EQ(sh(repo, "git branch --list feature/gone"), "  feature/gone\n");
    // The renamed folder lies beside the old path, so the parent is watched until the background
    // deletion has emptied it of such names.
    EXPECT_TRUE(eventually([&] { return removal_folders(wt.parent_path()).empty(); }));

    EXPECT_FALSE(is_listed(client, ws.id));
    EXPECT_TRUE(is_listed(client, main.id));
    auto s = db();
    EXPECT_FALSE(s.get_text(store::Table::Sessions, "c1"));
    EXPECT_TRUE(s.journal_after("c1", 0).empty());
    EXPECT_TRUE(s.get_text(store::Table::Sessions, "other"));
    EXPECT_EQ(s.journal_after("other", 0).size(), 1u);
}

// In both cases the records and chats go while the files stay. For the main checkout this holds
// even with delete_worktree true, since its folder is the repository itself.
TEST_F(WorkspaceRemoval, KeepingTheFolderOrRemovingTheMainCheckoutOnlyForgets) {
    auto ws = create_workspace(client, project.id, "feature/kept");
    fs::path wt = ws.worktreePath;
    struct Case {
        std::string label;
        dom::Workspace workspace;
        bool delete_worktree;
        fs::path folder;
    } cases[] = {
        {"worktree kept", ws, false, wt},
        {"main checkout with deleteWorktree", main, true, repo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The chat's id is made from the workspace's, so the two cases share no record.
        put_chat("chat-" + c.workspace.id, c.workspace.id);
        EXPECT_EQ(text(client.call(remove_request(c.workspace.id, c.delete_worktree))), "null");
        auto events = events_until_removed(c.workspace.id);
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) { return e.name() == "sessionRemoved"; }));
        EXPECT_FALSE(is_listed(client, c.workspace.id));
        EXPECT_FALSE(db().get_text(store::Table::Sessions, "chat-" + c.workspace.id));
        // The README still has its first content, and the next check finds no renamed folder
        // beside it, so the folder was not touched.
        EXPECT_EQ(read_file(c.folder / "README.md"), "hello\n");
        EXPECT_TRUE(removal_folders(c.folder.parent_path()).empty());
    }
    // Git still knows the kept worktree.
    EXPECT_NE(sh(repo, "git worktree list --porcelain").find(wt.string()), std::string::npos);
}

// Removing one worktree must take only its own entry out of git's list. A general "git worktree
// prune" would also drop the entry of a worktree whose folder is merely away.
TEST_F(WorkspaceRemoval, OtherWorktreesKeepTheirRegistrationWhileTheirFolderIsAway) {
    auto gone = create_workspace(client, project.id, "feature/gone");
    auto away = create_workspace(client, project.id, "feature/away");
    auto locked = create_workspace(client, project.id, "feature/locked");
    // A worktree on a disk that is not mounted right now, and one git was told to keep.
    fs::path away_folder = away.worktreePath, parked = src / "parked";
    fs::rename(away_folder, parked);
    sh(repo, "git worktree lock " + quote(locked.worktreePath));
    const std::string before = sh(repo, "git worktree list --porcelain");

    EXPECT_EQ(text(client.call(remove_request(gone.id, true))), "null");
    events_until_removed(gone.id);
    const std::string after = sh(repo, "git worktree list --porcelain");
    // The line break after the path makes the match run to the end of a line, so a longer path
    // that starts the same doesn't count.
    EXPECT_EQ(after.find(gone.worktreePath + "\n"), std::string::npos) << after;
    EXPECT_NE(after.find(away_folder.string() + "\n"), std::string::npos) << after;
    EXPECT_NE(after.find(locked.worktreePath + "\n"), std::string::npos) << after;

    // Back from the disk, the worktree is still one of the repository's.
    fs::rename(parked, away_folder);
    // Git can answer this only if the folder's link to its entry in the repository still works,
    // which the listing alone doesn't show.
    EXPECT_EQ(git(away_folder, {"rev-parse", "--abbrev-ref", "HEAD"}), "feature/away");
    EXPECT_EQ(sh(away_folder, "git status --porcelain"), "");
    // A locked worktree goes when its workspace is removed with its folder.
    EXPECT_EQ(text(client.call(remove_request(locked.id, true))), "null");
    EXPECT_FALSE(fs::exists(locked.worktreePath));
    EXPECT_EQ(sh(repo, "git worktree list --porcelain").find(locked.worktreePath + "\n"), std::string::npos);
    // Git listed the absent worktree before the removal too, so its place in the later list is an
    // entry kept, not one made anew.
    EXPECT_NE(before.find(away_folder.string() + "\n"), std::string::npos);
}

TEST_F(WorkspaceRemoval, AWorktreeGitNoLongerListsIsStillRemoved) {
    auto ws = create_workspace(client, project.id, "feature/unlisted");
    fs::path wt = ws.worktreePath;
    // Its registration went behind the daemon's back; the folder is still there.
    fs::remove(wt / ".git");
    // With the .git file gone, prune drops the entry. Git then no longer knows the path, and the
    // removal can't depend on finding it in git's list.
    sh(repo, "git worktree prune");
    EXPECT_EQ(text(client.call(remove_request(ws.id, true))), "null");
    EXPECT_FALSE(fs::exists(wt));
    EXPECT_FALSE(is_listed(client, ws.id));
}

TEST_F(WorkspaceRemoval, AFailedGitRunPutsTheFilesBackAndKeepsTheWorkspace) {
    auto ws = create_workspace(client, project.id, "feature/stuck");
    fs::path wt = ws.worktreePath;
    write_file(wt / "scratch.txt", "uncommitted work");
    // A repository whose configuration git cannot read fails every command.
    fs::path config = repo / ".git/config";
    // Kept to be written back later, so the same request can be repeated on a working repository.
    std::string good = read_file(config);
    write_file(config, "[[[ not a config\n");

    auto error = client.failure(remove_request(ws.id, true));
    // rfind with position 0 tests only the start of the text. What follows is git's own message,
    // which can differ between versions.
    EXPECT_EQ(error.rfind("git worktree list --porcelain -z failed: ", 0), 0u) << error;
    // The untracked and the committed file are both at the old path and no renamed folder is left,
    // so the failed request lost no work.
    EXPECT_EQ(read_file(wt / "scratch.txt"), "uncommitted work");
    EXPECT_EQ(read_file(wt / "README.md"), "hello\n");
    EXPECT_TRUE(removal_folders(wt.parent_path()).empty());
    // The record has to survive the failure, or the request could not be made again.
    EXPECT_TRUE(is_listed(client, ws.id));

    // Once git works again the same request goes through.
    write_file(config, good);
    EXPECT_EQ(text(client.call(remove_request(ws.id, true))), "null");
    EXPECT_FALSE(fs::exists(wt));
    EXPECT_FALSE(is_listed(client, ws.id));
}

// Each refusal has to come before any change: the workspaces stay listed and the files stay in
// place.
TEST_F(WorkspaceRemoval, RefusalsChangeNothing) {
    auto ws = create_workspace(client, project.id, "feature/safe");
    fs::path plain = src / "plain";
    fs::create_directories(plain);
    auto folder_project = add_project(client, plain);
    auto all = list_workspaces(client);
    auto folder_ws = *std::find_if(all.begin(), all.end(),
                                   [&](const dom::Workspace& w) { return w.projectId == folder_project.id; });
    // A workspace whose project record is gone.
    dom::Workspace orphan = ws;
    // The copy keeps the worktreePath of ws, so the README check further down also shows that
    // refusing the orphan left that folder alone.
    orphan.id = "orphan";
    orphan.projectId = "ghost";
    db().put(store::Table::Workspaces, orphan.id, orphan);

    // An unknown workspace or project is refused with either flag. The plain folder is refused
    // only when its folder should go, as that part needs git.
    struct Case {
        std::string id;
        bool delete_worktree;
        std::string error;
    } cases[] = {
        {"nope", true, "no workspaces with id nope"},
        {"nope", false, "no workspaces with id nope"},
        {"orphan", true, "no projects with id ghost"},
        {"orphan", false, "no projects with id ghost"},
        {folder_ws.id, true, "plain is a plain folder, not a git repository; removing a worktree needs git"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(client.failure(remove_request(c.id, c.delete_worktree)), c.error);
    }
    EXPECT_TRUE(is_listed(client, ws.id));
    EXPECT_TRUE(is_listed(client, folder_ws.id));
    EXPECT_TRUE(fs::exists(fs::path(ws.worktreePath) / "README.md"));
    // A plain folder is forgotten when its folder is kept.
    EXPECT_EQ(text(client.call(remove_request(folder_ws.id, false))), "null");
    EXPECT_TRUE(fs::exists(plain));
    EXPECT_FALSE(is_listed(client, folder_ws.id));
}

TEST_F(WorkspaceRemoval, ReclaimReportsWhatItLeftOut) {
    auto a = create_workspace(client, project.id, "feature/one");
    auto b = create_workspace(client, project.id, "feature/two");
    // Only the folder goes; the workspace record stays, so it is still a candidate and must be
    // reported as skipped.
    fs::remove_all(b.worktreePath);

    // The main checkout and an unknown id get the same error, as neither names a worktree.
    EXPECT_EQ(client.failure(reclaim_request(main.id, std::nullopt, true)), main.id + " is no worktree of a git project");
    EXPECT_EQ(client.failure(reclaim_request("nope", std::nullopt, true)), "nope is no worktree of a git project");

    auto report = mg_proto::json::from_value<dom::ReclaimReport>(client.call(reclaim_request(std::nullopt, std::nullopt, true)));
    // This volume makes no copy-on-write clones; each candidate is listed in order either way.
    ASSERT_FALSE(report.skipped.empty());
    EXPECT_EQ(report.skipped.back(), "feature/two: its worktree folder is missing");
    // The two worktrees are either counted or skipped, and the main checkout is in neither number:
    // 0 + 2 without clones on the volume, 1 + 1 with them.
    EXPECT_EQ(report.workspaces + report.skipped.size(), 2u);
    // Only when nothing was counted is feature/one among the skipped, and then it comes first.
    if (report.workspaces == 0) {
        EXPECT_EQ(report.skipped.front(), "feature/one: its volume has no copy-on-write clones");
    }

    // Naming the workspace narrows the report to that one, so feature/two is not even listed as
    // skipped.
    auto only_a = mg_proto::json::from_value<dom::ReclaimReport>(client.call(reclaim_request(a.id, project.id, true)));
    EXPECT_EQ(only_a.skipped.size() + only_a.workspaces, 1u);
    // Unlike an unknown workspace, an unknown project is no error: no worktree matches, and the
    // report is empty even without dry_run.
    auto other_project =
        mg_proto::json::from_value<dom::ReclaimReport>(client.call(reclaim_request(std::nullopt, "ghost", false)));
    EXPECT_EQ(text_of(other_project), R"({"workspaces":0,"files":0,"bytes":0,"skipped":[]})");
}

} // namespace
} // namespace mgd::rpc_testing
