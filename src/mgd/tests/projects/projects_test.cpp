// Adding, upgrading and editing projects against the real daemon and real git repositories.
#include "fixture.hpp"

#include <thread>

namespace mgd::projects_testing {
namespace {

using Projects = OnDaemon;

// The first add goes through a nested folder, so repoPath and name show that the daemon climbed
// from src/deep to the top of the repository before it stored the project.
TEST_F(Projects, AddFromASubfolderAddsTheRepositoryWithItsMainWorkspace) {
    auto repo = make_repo(dir.path(), "app");
    fs::create_directories(repo / "src/deep");
    // The link leads to src and not to the root, so adding it takes both steps: following the link
    // and then climbing to the repository's top.
    fs::create_directory_symlink(repo / "src", dir / "link");

    auto project = api.add(repo / "src/deep");
    EXPECT_EQ(project.repoPath, repo.string());
    EXPECT_EQ(project.name, "app");
    EXPECT_TRUE(project.isGit);
    EXPECT_EQ(project.defaultBranch, "main");
    EXPECT_EQ(project.emojiSource, dom::EmojiSource::Pending);
    EXPECT_FALSE(project.isUnity);
    EXPECT_FALSE(project.pinned);
    auto workspaces = api.workspaces();
    ASSERT_EQ(workspaces.size(), 1u);
    EXPECT_EQ(workspaces[0].projectId, project.id);
    EXPECT_EQ(workspaces[0].worktreePath, repo.string());
    EXPECT_EQ(workspaces[0].branch, "main");
    EXPECT_TRUE(workspaces[0].isMain);
    EXPECT_EQ(workspaces[0].status, dom::WorkspaceStatus::Done);
    // A fresh workspace carries one single time value: manualOrder and lastActivityAt both start
    // equal to createdAt. Reading the clock separately for each field could break these two
    // comparisons.
    EXPECT_EQ(workspaces[0].createdAt, workspaces[0].manualOrder);
    EXPECT_EQ(workspaces[0].createdAt, workspaces[0].lastActivityAt);
    // The project is announced before the workspace that refers to it by id. Reading the names
    // also uses these events up, which is why the list after the repeated adds can be expected
    // empty.
    EXPECT_EQ(event_names(client), (std::vector<std::string>{"projectChanged", "workspaceChanged"}));

    // The same folder again, by its root, a link or another subfolder: the first project, unchanged.
    for (const auto& again : {repo, dir / "link", repo / "src"})
        EXPECT_EQ(api.add(again), project) << again;
    // The replies alone could hide a second record, so the stored counts are checked too.
    EXPECT_EQ(api.projects().size(), 1u);
    EXPECT_EQ(api.workspaces().size(), 1u);
    EXPECT_TRUE(event_names(client).empty());

    write_file(dir / "file.txt", "x");
    // The path exists but is a file. It gets a text of its own, while the missing path below ends
    // in the system's error text.
    EXPECT_EQ(client.failure(Request::make<K::ProjectAdd>(req::ProjectAdd{(dir / "file.txt").string()})),
              (dir / "file.txt").string() + " is not a folder");
    auto missing = client.failure(Request::make<K::ProjectAdd>(req::ProjectAdd{(dir / "gone").string()}));
    EXPECT_EQ(missing, (dir / "gone").string() + ": No such file or directory");
}

// A marker counts in the added folder itself or in a direct child. Deeper holds its marker two
// levels down, in x.
TEST_F(Projects, UnityProjectsAreFoundOneLevelDown) {
    auto repo = make_repo(dir.path(), "game");
    write_file(repo / "Unity/ProjectSettings/ProjectVersion.txt", "m_EditorVersion: 6000.0.1f1\n");
    // Written after Unity on purpose: order of creation would give Unity, order by name gives
    // Another.
    write_file(repo / "Another/ProjectSettings/ProjectVersion.txt", "m_EditorVersion: 6000.0.1f1\n");
    write_file(repo / "Deeper/x/ProjectSettings/ProjectVersion.txt", "m_EditorVersion: 6000.0.1f1\n");
    auto project = api.add(repo);
    EXPECT_TRUE(project.isUnity);
    EXPECT_EQ(project.unityProject, "Another"); // the first by name

    // This folder has no git repository, so the Unity search does not depend on one. An empty
    // unityProject means that the added folder is itself the Unity project, unlike a project
    // without any.
    write_file(dir / "itself/ProjectSettings/ProjectVersion.txt", "m_EditorVersion: 6000.0.1f1\n");
    auto itself = api.add(dir / "itself");
    EXPECT_TRUE(itself.isUnity);
    EXPECT_EQ(itself.unityProject, "");
}

// Two folders start out without git. Only notes gets a real repository later; bogus stays as the
// control that must not be upgraded along with it.
TEST_F(Projects, PlainFolderBecomesAGitProjectAtTheNextList) {
    fs::create_directories(dir / "notes");
    write_file(dir / "bogus/.git", "not a repository\n"); // a ".git" that git does not take
    auto plain = api.add(dir / "notes");
    auto bogus = api.add(dir / "bogus");
    EXPECT_FALSE(plain.isGit);
    EXPECT_FALSE(plain.defaultBranch);
    auto ws = api.workspaces();
    // The checks by index rely on the order of adding: notes is at 0 and bogus at 1, here and in
    // the lists read later.
    ASSERT_EQ(ws.size(), 2u);
    EXPECT_FALSE(ws[0].branch);
    EXPECT_TRUE(ws[0].isMain);
    EXPECT_EQ(client.failure(Request::make<K::ProjectBranches>(req::ProjectRef{plain.id})),
              "notes is a plain folder, not a git repository; listing branches needs git");
    EXPECT_EQ(client.failure(Request::make<K::ProjectBranches>(req::ProjectRef{"nope"})), "no projects with id nope");
    // The refusal names the project as the user sees it: the folder name notes at first, the
    // display name once one is set.
    client.call(Request::make<K::ProjectRename>(req::ProjectRename{plain.id, "My notes"}));
    EXPECT_EQ(client.failure(Request::make<K::ProjectBranches>(req::ProjectRef{plain.id})),
              "My notes is a plain folder, not a git repository; listing branches needs git");

    // `git init` without a commit: the unborn branch is both the current and the default one.
    git(dir / "notes", {"init", "-q"});
    // The project is listed before the workspaces are read again, because listing is the step that
    // notices the new repository. The upgrade keeps the record and its place, and the workspace
    // gains its branch.
    auto listed = api.projects();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0].isGit);
    EXPECT_EQ(listed[0].defaultBranch, "main");
    EXPECT_EQ(listed[0].displayName, "My notes"); // the upgrade keeps the other fields
    EXPECT_FALSE(listed[1].isGit);
    EXPECT_EQ(listed[1].id, bogus.id);
    ws = api.workspaces();
    EXPECT_EQ(ws[0].branch, "main");
    EXPECT_TRUE(ws[0].isMain);
    EXPECT_FALSE(ws[1].branch);

    // A commit has to come before the topic branch, as git cannot create a branch while there is
    // no commit to point it at. The result is main and topic, both local because no remote is set
    // up.
    write_file(dir / "notes/a.md", "a\n");
    git(dir / "notes", {"add", "a.md"});
    git(dir / "notes", {"commit", "-q", "-m", "a"});
    git(dir / "notes", {"branch", "topic"});
    auto branches = as<std::vector<dom::GitBranch>>(client.call(Request::make<K::ProjectBranches>(req::ProjectRef{plain.id})));
    ASSERT_EQ(branches.size(), 2u);
    for (const auto& b : branches)
        EXPECT_FALSE(b.isRemote) << b.name;
}

// The four adds may overlap in the daemon. Whichever comes first creates the project, and the
// others must get its id instead of creating their own.
TEST_F(Projects, OneFolderAddedFromSeveralClientsAtOnceIsOneProject) {
    // Each thread gets a connection of its own, so the requests are not queued one behind the
    // other on a shared client.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back(std::make_unique<Client>(host, host.token()));
    auto repo = make_repo(dir.path(), "shared");
    // Sized before the threads start: each thread writes its own element, so no lock is needed as
    // long as the vector does not grow.
    std::vector<std::string> ids(clients.size());
    std::vector<std::thread> threads;
    // The index is captured by copy, since the loop changes i while the threads are already
    // running.
    for (std::size_t i = 0; i < clients.size(); ++i)
        threads.emplace_back([&, i] { ids[i] = Api{*clients[i]}.add(repo).id; });
    // Joining comes before the ids are read. It is also required because destroying a std::thread
    // that is still joinable ends the program.
    for (auto& t : threads)
        t.join();
    for (const auto& id : ids)
        EXPECT_EQ(id, ids[0]);
    EXPECT_EQ(api.projects().size(), 1u);
    EXPECT_EQ(api.workspaces().size(), 1u);
}

// The rows run in order against one project and each edit stays in force for the next. "rename
// blank clears", for example, proves something only because the row before it set a name.
TEST_F(Projects, EditsStoreTheirFieldAndRefuseWithExactTexts) {
    fs::create_directories(dir / "site");
    auto project = api.add(dir / "site");
    // Drops the events of the add, so that the later comparison sees those of the edits alone.
    event_names(client);
    const std::string id = project.id;
    using Strings = std::vector<std::string>;

    // A row has either a refusal, the exact error text, or a check to run on the returned project.
    // Rows with a refusal leave check empty, and calling an empty std::function would throw.
    struct Case {
        const char* what;
        Request request;
        std::optional<std::string> refusal;
        std::function<void(const dom::Project&)> check;
    };
    auto rename = [&](std::optional<std::string> n) { return Request::make<K::ProjectRename>(req::ProjectRename{id, n}); };
    auto emoji = [&](std::optional<std::string> e) { return Request::make<K::ProjectSetEmoji>(req::ProjectSetEmoji{id, e}); };
    auto clone = [&](std::optional<Strings> f) {
        return Request::make<K::ProjectSetCloneFolders>(req::ProjectSetCloneFolders{id, f});
    };
    // The returned check runs long after this call has ended, so it copies e and s; references to
    // the parameters would dangle.
    auto emoji_is = [](std::optional<std::string> e, dom::EmojiSource s) {
        return [=](const dom::Project& p) {
            EXPECT_EQ(p.emoji, e);
            EXPECT_EQ(p.emojiSource, s);
        };
    };
    // No value and an empty list are different settings and must stay distinct in storage, so the
    // optional itself is compared.
    auto folders_are = [](std::optional<Strings> f) { return [=](const dom::Project& p) { EXPECT_EQ(p.cloneFolders, f); }; };
    // Clone folders are trimmed and lose their trailing slashes: " node_modules/ " becomes
    // "node_modules", while "" and " // " come out empty and are dropped. Duplicates stay, as x
    // shows. One bad entry refuses the whole list, even next to "ok", and the text quotes the
    // normalised form, "a/.git/hooks". A leading dot in a name such as .cache is fine, but a "./"
    // step is not. In the last row both the id and the emoji are wrong, and the emoji is reported,
    // so values are checked before the project is looked up.
    const Case cases[] = {
        {"pin", Request::make<K::ProjectPin>(req::ProjectPin{id, true}), {}, [](auto& p) { EXPECT_TRUE(p.pinned); }},
        {"unpin", Request::make<K::ProjectPin>(req::ProjectPin{id, false}), {}, [](auto& p) { EXPECT_FALSE(p.pinned); }},
        {"rename trimmed", rename("  Web site \n"), {}, [](auto& p) { EXPECT_EQ(p.displayName, "Web site"); }},
        {"rename blank clears", rename("   "), {}, [](auto& p) { EXPECT_FALSE(p.displayName); }},
        {"rename again", rename("Site"), {}, [](auto& p) { EXPECT_EQ(p.displayName, "Site"); }},
        {"rename none clears", rename(std::nullopt), {}, [](auto& p) { EXPECT_FALSE(p.displayName); }},
        {"rocket", emoji("🚀"), {}, emoji_is("🚀", dom::EmojiSource::User)},
        {"flag", emoji("🇫🇷"), {}, emoji_is("🇫🇷", dom::EmojiSource::User)},
        {"family", emoji("👨‍👩‍👧"), {}, emoji_is("👨‍👩‍👧", dom::EmojiSource::User)},
        {"skin tone", emoji("👍🏽"), {}, emoji_is("👍🏽", dom::EmojiSource::User)},
        {"two emoji", emoji("🚀🚀"), "🚀🚀 is not a single emoji", {}},
        {"a letter", emoji("a"), "a is not a single emoji", {}},
        {"emoji and text", emoji("🚀 go"), "🚀 go is not a single emoji", {}},
        {"none keeps the picker away", emoji(std::nullopt), {}, emoji_is(std::nullopt, dom::EmojiSource::User)},
        {"clone folders normalised", clone(Strings{" node_modules/ ", "", " // ", "build/cache//", ".cache", "x", "x"}), {},
         folders_are(Strings{"node_modules", "build/cache", ".cache", "x", "x"})},
        {"absolute", clone(Strings{"ok", "/etc"}), "/etc is not a folder inside the repository", {}},
        {"dot folder", clone(Strings{"./x"}), "./x is not a folder inside the repository", {}},
        {"parent step", clone(Strings{"a/../../b"}), "a/../../b is not a folder inside the repository", {}},
        {"git folder", clone(Strings{" a/.git/hooks/ "}), "a/.git/hooks is not a folder inside the repository", {}},
        {"empty list copies nothing", clone(Strings{}), {}, folders_are(Strings{})},
        {"none means the defaults", clone(std::nullopt), {}, folders_are(std::nullopt)},
        {"validation before the project", Request::make<K::ProjectSetEmoji>(req::ProjectSetEmoji{"nope", "ab"}),
         "ab is not a single emoji", {}},
    };
    std::vector<std::string> announced;
    for (const auto& c : cases) {
        // Skipping the rest keeps refusals out of announced, so an event sent for one would show
        // up as a surplus entry.
        if (c.refusal) {
            EXPECT_EQ(client.failure(c.request), *c.refusal) << c.what;
            continue;
        }
        auto reply = as<dom::Project>(client.call(c.request));
        c.check(reply);
        // Compares the reply with a fresh list, which proves that the edit was stored and not just
        // echoed.
        EXPECT_EQ(api.projects().at(0), reply) << c.what;
        announced.push_back(rpc_testing::text_of(reply));
    }
    // Leads to a layoutChanged event that marks the end of the edits' events. Without such a mark
    // the test could not tell "no more events" from "not here yet".
    client.call(sentinel());
    std::vector<std::string> seen;
    for (auto& e : client.events_until("layoutChanged")) {
        EXPECT_EQ(e.name(), "projectChanged");
        seen.push_back(rpc_testing::text(e.data()));
    }
    EXPECT_EQ(seen, announced); // one event per edit, none per refusal

    // Back to automatic: pending at once, then the picker's choice (the keywords here, as no
    // Claude program answers).
    auto automatic = as<dom::Project>(client.call(Request::make<K::ProjectAutoEmoji>(req::ProjectRef{id})));
    // The reply already shows Pending, so the request does not wait for the choice; that arrives
    // later as an event.
    emoji_is(std::nullopt, dom::EmojiSource::Pending)(automatic);
    for (auto e = client.next_event();; e = client.next_event()) {
        auto p = as<dom::Project>(e.data());
        if (p.emojiSource == dom::EmojiSource::Pending)
            continue; // the request's own event
        emoji_is("🌐", dom::EmojiSource::Host)(p);
        break;
    }

    // Apart from the id these requests are valid, so the refusal can come from the unknown project
    // alone.
    const Request unknown[] = {
        Request::make<K::ProjectPin>(req::ProjectPin{"nope", true}),
        Request::make<K::ProjectRename>(req::ProjectRename{"nope", "x"}),
        Request::make<K::ProjectSetEmoji>(req::ProjectSetEmoji{"nope", "🚀"}),
        Request::make<K::ProjectAutoEmoji>(req::ProjectRef{"nope"}),
        Request::make<K::ProjectSetCloneFolders>(req::ProjectSetCloneFolders{"nope", Strings{"x"}}),
    };
    for (const auto& r : unknown)
        EXPECT_EQ(client.failure(r), "no projects with id nope") << r.method();
}

// Builds a project with two workspaces, a folder inside it and a folder around it, so that one
// removal has to clean up in each of these places.
TEST_F(Projects, RemovalForgetsWorkspacesAndFoldersButLeavesTheFiles) {
    auto repo = make_repo(dir.path(), "app");
    // The worktree lies beside the repository, not inside it, so its files are checked separately
    // at the end.
    auto worktree = dir / "app.worktrees/topic";
    git(repo, {"worktree", "add", "-q", "-b", "topic", worktree.string()});
    auto project = api.add(repo);
    auto adopted = as<dom::Workspace>(client.call(Request::make<K::WorkspaceAdopt>(req::WorkspaceAdopt{project.id, worktree.string()})));
    EXPECT_FALSE(adopted.isMain);
    auto shelf = api.folder("Shelf");
    // Shelf holds the project, while Lane belongs to it. Both folders go, but for different
    // reasons and at different moments.
    client.call(api.move_project(project.id, shelf.id));
    api.folder("Lane", std::nullopt, project.id);
    fs::create_directories(dir / "other");
    // Added outside Shelf as the control: it must come through the removal unchanged, with its own
    // workspace.
    auto other = api.add(dir / "other");
    event_names(client);

    EXPECT_TRUE(client.call(Request::make<K::ProjectRemove>(req::ProjectRef{project.id})).is_null());
    std::vector<std::string> seen;
    // Only removals are compared, so other events in between do not matter to the test.
    for (const auto& name : event_names(client))
        if (name == "workspaceRemoved" || name == "folderRemoved" || name == "projectRemoved")
            seen.push_back(name);
    // What belongs to the project goes first: both workspaces, then Lane. Shelf comes after
    // projectRemoved because it is empty only once the project has left it.
    EXPECT_EQ(seen, (std::vector<std::string>{"workspaceRemoved", "workspaceRemoved", "folderRemoved", "projectRemoved",
                                              "folderRemoved"}));
    EXPECT_EQ(api.projects(), std::vector<dom::Project>{other});
    ASSERT_EQ(api.workspaces().size(), 1u);
    EXPECT_EQ(api.workspaces()[0].projectId, other.id);
    EXPECT_TRUE(api.folders().empty()); // the workspace folder, and the project folder left empty
    EXPECT_TRUE(fs::exists(repo / "README.md"));
    EXPECT_TRUE(fs::exists(worktree / "README.md"));

    EXPECT_EQ(client.failure(Request::make<K::ProjectRemove>(req::ProjectRef{project.id})),
              "no projects with id " + project.id);
}

} // namespace
} // namespace mgd::projects_testing
