// Folders across hosts: member texts and move targets over fixture states, and moves, new
// folders, drops, renames and removals against two real mgd daemons.
#include <filesystem>
#include <memory>

#include "directory_support.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

std::vector<std::string> titles(const std::vector<FolderTarget>& targets) {
    std::vector<std::string> out;
    for (const auto& t : targets)
        out.push_back(t.title().toStdString() + (t.folderId ? "" : " (new)") + (t.isCurrent ? " *" : ""));
    return out;
}

TEST(FolderMembers, DragTextsReadBackAndAnythingElseIsNone) {
    for (const auto& m : {FolderMember::workspace({"h", "w/x"}), FolderMember::project("h", "p"), FolderMember::folder("h", "f")})
        EXPECT_EQ(FolderMember::fromPayload(m.payload()), m) << m.payload();
    EXPECT_EQ(FolderMember::workspace({"h", "w"}).payload(), "workspace:h/w");
    // The first slash ends the host id.
    EXPECT_EQ(FolderMember::fromPayload("workspace:h/a/b"), FolderMember::workspace({"h", "a/b"}));
    for (const char* bad : {"Workspace:h/w", "workspace", ":h/w", "workspace:hw", "workspace:/w", "workspace:h/", "tag:h/w", ""})
        EXPECT_FALSE(FolderMember::fromPayload(bad)) << bad;

    SidebarGroup g;
    EXPECT_FALSE(FolderMember::of(g));
    g.hostId = "h";
    g.folderPath = FolderPath({"A"});
    EXPECT_FALSE(FolderMember::of(g)); // a path alone names nothing
    g.projectId = "p";
    EXPECT_EQ(FolderMember::of(g), FolderMember::project("h", "p"));
    g.folder = folder("f", "A");
    EXPECT_EQ(FolderMember::of(g), FolderMember::folder("h", "f"));
}

TEST_F(FixtureDirectory, ProjectFolderTargetsMergeAcrossHostsWithinThreeLevels) {
    HostSnapshot a, b;
    a.projects = {project("p1", "api")};
    a.folders = {folder("a-work", "Work"), folder("a-deep", "Deep", "a-work"), folder("a2", "Client 2"),
                 folder("a10", "Client 10")};
    b.folders = {folder("b-work", "Work"), folder("b-team", "Team", "b-work"), folder("b-x", "X", "b-team"),
                 folder("b-leaf", "Leaf", "b-x")};
    b.projects = {project("q1", "web")};
    b.projects[0].folderId = "b-team";
    add("local", a);
    add("bee", b, ConnectionState::disconnected("gone"));

    EXPECT_EQ(d->projectFolderPaths(),
              (std::vector<FolderPath>{FolderPath({"Client 2"}), FolderPath({"Client 10"}), FolderPath({"Work"}),
                                       FolderPath({"Work", "Deep"}), FolderPath({"Work", "Team"}),
                                       FolderPath({"Work", "Team", "X"}), FolderPath({"Work", "Team", "X", "Leaf"})}));
    // A project at the top level: every path up to depth 3; what this host lacks has no id yet.
    EXPECT_EQ(titles(d->moveTargets(FolderMember::project("local", "p1"))),
              (std::vector<std::string>{"Client 2", "Client 10", "Work", "Work › Deep", "Work › Team (new)",
                                        "Work › Team › X (new)"}));
    EXPECT_EQ(titles(d->moveTargets(FolderMember::project("bee", "q1")))[4], "Work › Team *");

    // "Work" is as tall as its tallest copy (the disconnected host's): it can only go up.
    auto work = FolderMember::folder("local", "a-work");
    EXPECT_TRUE(d->moveTargets(work).empty());
    EXPECT_FALSE(d->canMoveToNewFolder(work));
    // "Deep" (height 1) may go anywhere up to depth 2 except into itself; its parent is current.
    EXPECT_EQ(titles(d->moveTargets(FolderMember::folder("local", "a-deep"))),
              (std::vector<std::string>{"Client 2", "Client 10", "Work *", "Work › Team (new)"}));
    EXPECT_TRUE(d->canMoveToNewFolder(FolderMember::folder("local", "a-deep")));
    EXPECT_EQ(d->containingFolderId(FolderMember::project("bee", "q1")), "b-team");
    // Only connected hosts and the named one hold copies.
    EXPECT_EQ(d->projectFolderCopies(FolderPath({"Work"}), "local").size(), 1u);
    EXPECT_EQ(d->projectFolderCopies(FolderPath({"Work"}), "bee").size(), 2u);

    auto stranger = FolderMember::project("nobody", "p1");
    EXPECT_FALSE(d->containingFolderId(stranger));
    EXPECT_FALSE(d->scope(stranger));
    EXPECT_TRUE(d->moveTargets(stranger).empty());
    EXPECT_FALSE(d->canMoveToNewFolder(stranger));
}

TEST_F(FixtureDirectory, WorkspaceFolderTargetsStayInTheProjectAndBelowTheDepthLimit) {
    HostSnapshot a;
    a.projects = {project("p1", "api"), project("p2", "web")};
    auto deep = workspace("w-deep", "p1");
    deep.folderId = "f3";
    a.workspaces = {workspace("w1", "p1"), deep};
    a.workspaces[0].folderId = "f1";
    a.folders = {folder("f1", "One", std::nullopt, "p1"), folder("f2", "Two", "f1", "p1"), folder("f3", "Three", "f2", "p1"),
                 folder("g1", "Other", std::nullopt, "p2"), folder("top", "One")};
    add("local", a);

    auto w1 = FolderMember::workspace({"local", "w1"});
    EXPECT_EQ(d->scope(w1), "p1");
    EXPECT_EQ(titles(d->moveTargets(w1)), (std::vector<std::string>{"One *", "One › Two", "One › Two › Three"}));
    EXPECT_TRUE(d->canMoveToNewFolder(w1));
    EXPECT_FALSE(d->canMoveToNewFolder(FolderMember::workspace({"local", "w-deep"}))); // at depth 3
    // A folder of height 3 can only go to the top level.
    EXPECT_TRUE(d->moveTargets(FolderMember::folder("local", "f1")).empty());
    // "Two" (height 2) fits only at depth 1, never below itself.
    EXPECT_EQ(titles(d->moveTargets(FolderMember::folder("local", "f2"))), (std::vector<std::string>{"One *"}));
}

TEST_F(FixtureDirectory, DropsDecideByGroupKindScopeAndHost) {
    HostSnapshot a, b;
    a.projects = {project("p1", "api"), project("p2", "web")};
    a.projects[1].folderId = "top";
    a.workspaces = {workspace("w1", "p1"), workspace("w2", "p1")};
    a.workspaces[0].tags = {"red"};
    a.workspaces[1].folderId = "wf";
    a.folders = {folder("top", "Top"), folder("wf", "Box", std::nullopt, "p1")};
    add("local", a);
    add("bee", b);

    auto group = [](GroupKey key, std::optional<std::string> host = std::nullopt) {
        SidebarGroup g;
        g.key = key;
        g.hostId = std::move(host);
        return g;
    };
    auto tag = group(GroupKey::tag);
    tag.value = "red";
    auto blue = tag;
    blue.value = "blue";
    auto ownProject = group(GroupKey::project, "local");
    ownProject.projectId = "p1";
    auto otherProject = ownProject;
    otherProject.projectId = "p2";
    auto remoteProject = ownProject;
    remoteProject.hostId = "bee";
    auto topFolder = group(GroupKey::folder, "local");
    topFolder.folderPath = FolderPath({"Top"});
    auto box = group(GroupKey::folder, "local");
    box.folder = folder("wf", "Box", std::nullopt, "p1");

    const auto w1 = FolderMember::workspace({"local", "w1"}), w2 = FolderMember::workspace({"local", "w2"});
    const auto p1 = FolderMember::project("local", "p1"), p2 = FolderMember::project("local", "p2");
    struct Case {
        FolderMember member;
        SidebarGroup group;
        bool drops;
    };
    const std::vector<Case> cases{
        {w1, tag, false},          {w1, blue, true},           {p1, blue, false},
        {w1, box, true},           {w2, box, false},           {p1, box, false},
        {w2, ownProject, true},    {w1, ownProject, false},    {w2, otherProject, false},
        {w2, remoteProject, false}, {w2, group(GroupKey::status), false},
        {p1, topFolder, true},     {p2, topFolder, false},     {p2, group(GroupKey::status), true},
        {p1, group(GroupKey::activity), false},
    };
    // Only the refusals are asked here: a drop that is taken starts a request on a host
    // without a connection, which fails through the callback.
    int failures = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(d->drop(c.member, c.group, [&](const QString& e) {
            EXPECT_EQ(e, "The connection closed.");
            ++failures;
        }),
                  c.drops)
            << c.member.payload() << " on " << int(c.group.key);
    }
    const int taken = int(std::count_if(cases.begin(), cases.end(), [](const Case& c) { return c.drops; }));
    EXPECT_TRUE(spinUntil([&] { return failures == taken; }));
}

// ---- against two real daemons ----

struct LiveFolders : TwoLiveHosts {
    std::optional<Folder> at(HostModel* h, FolderPath p) const { return h->projectFolder(p); }
};

TEST_F(LiveFolders, ProjectFoldersMoveRenameAndGoAwayOnEveryCopy) {
    const auto pl = await(l->addProject(repo("one")));
    const auto pr = await(r->addProject(repo("two")));
    await(l->makeProjectFolder(FolderPath({"Work", "Deep"})));
    await(r->makeProjectFolder(FolderPath({"Work"})));
    await(l->makeProjectFolder(FolderPath({"Inner"})));
    await(r->makeProjectFolder(FolderPath({"Inner"})));

    // Into a path the remote host lacks: made level by level there, then the project moves.
    auto targets = d->moveTargets(FolderMember::project(r->id(), pr.id));
    auto deep = std::find_if(targets.begin(), targets.end(), [](const FolderTarget& t) { return t.path == FolderPath({"Work", "Deep"}); });
    ASSERT_NE(deep, targets.end());
    EXPECT_FALSE(deep->folderId);
    await(d->move(FolderMember::project(r->id(), pr.id), *deep));
    ASSERT_TRUE(spinUntil([&] {
        auto f = at(r, FolderPath({"Work", "Deep"}));
        return f && r->projects().at(pr.id).folderId == f->id;
    }));

    // A project folder moves on both hosts into "Work".
    const auto inner = *at(l, FolderPath({"Inner"}));
    await(d->move(FolderMember::folder(l->id(), inner.id), FolderTarget{FolderPath({"Work"}), std::nullopt, false}));
    ASSERT_TRUE(spinUntil([&] { return at(l, FolderPath({"Work", "Inner"})) && at(r, FolderPath({"Work", "Inner"})); }));
    EXPECT_FALSE(at(r, FolderPath({"Inner"})));

    // A rename reaches every copy with its own id.
    await(d->renameFolder(*at(l, FolderPath({"Work"})), l->id(), "Team"));
    ASSERT_TRUE(spinUntil([&] { return at(l, FolderPath({"Team", "Deep"})) && at(r, FolderPath({"Team", "Deep"})); }));
    EXPECT_EQ(d->projectFolderPaths().front(), FolderPath({"Team"}));

    // A new project folder around the local project, inside "Team".
    await(d->move(FolderMember::project(l->id(), pl.id), FolderTarget{FolderPath({"Team"}), std::nullopt, false}));
    ASSERT_TRUE(spinUntil([&] { return l->projects().at(pl.id).folderId == at(l, FolderPath({"Team"}))->id; }));
    await(d->moveToNewFolder(FolderMember::project(l->id(), pl.id), "Fresh"));
    ASSERT_TRUE(spinUntil([&] {
        auto f = at(l, FolderPath({"Team", "Fresh"}));
        return f && l->projects().at(pl.id).folderId == f->id;
    }));
    EXPECT_FALSE(at(r, FolderPath({"Team", "Fresh"})));

    // Removal, on both copies.
    await(d->removeFolder(*at(r, FolderPath({"Team", "Inner"})), r->id()));
    ASSERT_TRUE(spinUntil([&] { return !at(l, FolderPath({"Team", "Inner"})) && !at(r, FolderPath({"Team", "Inner"})); }));
}

TEST_F(LiveFolders, WorkspaceFoldersLiveOnTheirProjectsHostAndDropsMoveOut) {
    const auto p = await(l->addProject(repo("one")));
    const auto w = await(l->createWorkspace(p.id, "feature", std::nullopt));
    await(r->makeProjectFolder(FolderPath({"Box"}))); // a project folder of the same name elsewhere
    const auto member = FolderMember::workspace({l->id(), w.id});
    ASSERT_TRUE(spinUntil([&] { return l->workspaces().contains(w.id); }));

    await(d->moveToNewFolder(member, "Box"));
    ASSERT_TRUE(spinUntil([&] { return l->workspaces().at(w.id).folderId.has_value(); }));
    const auto box = l->folders().at(*l->workspaces().at(w.id).folderId);
    EXPECT_EQ(box.name, "Box");
    EXPECT_EQ(box.projectId, p.id);
    EXPECT_EQ(titles(d->moveTargets(member)), (std::vector<std::string>{"Box *"}));

    // A rename touches only this host's workspace folder.
    await(d->renameFolder(box, l->id(), "Crate"));
    ASSERT_TRUE(spinUntil([&] { return l->folders().at(box.id).name == "Crate"; }));
    EXPECT_TRUE(at(r, FolderPath({"Box"})));

    // Dropped on its own project's group, it leaves the folder.
    SidebarGroup projectGroup;
    projectGroup.key = GroupKey::project;
    projectGroup.hostId = l->id();
    projectGroup.projectId = p.id;
    // The move's reply can come after its event, and so after this test: the callback's
    // state outlives it.
    auto failure = std::make_shared<std::optional<QString>>();
    EXPECT_TRUE(d->drop(member, projectGroup, [failure](const QString& e) { *failure = e; }));
    ASSERT_TRUE(spinUntil([&] { return !l->workspaces().at(w.id).folderId || *failure; }));
    EXPECT_FALSE(*failure);
    EXPECT_FALSE(d->drop(member, projectGroup, {}));
}

} } // namespace
} // namespace mgkit::testing
