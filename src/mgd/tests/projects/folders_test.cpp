// Sidebar folders against the real daemon: nesting, refusals, removal and pruning, and moves
// from several clients at once.
#include "fixture.hpp"

#include <thread>

namespace mgd::projects_testing {
namespace {

using Folders = OnDaemon;

struct Tree {
    std::map<std::string, dom::Folder> by_id;
    explicit Tree(const std::vector<dom::Folder>& list) {
        for (const auto& f : list)
            by_id[f.id] = f;
    }
    // Levels from the folder to the top; 99 for a loop.
    int depth(std::string id) const {
        int n = 0;
        for (std::optional<std::string> at = id; at; at = by_id.at(*at).parentId)
            if (++n > 10)
                return 99;
        return n;
    }
    int deepest() const {
        int d = 0;
        for (const auto& [id, f] : by_id)
            d = std::max(d, depth(id));
        return d;
    }
};

TEST_F(Folders, NestThreeDeepAndRefuseWithExactTexts) {
    fs::create_directories(dir / "plain");
    auto project = api.add(dir / "plain");
    auto workspace = api.workspaces().at(0);

    auto top = api.folder("  Top \n");
    EXPECT_EQ(top.name, "Top");
    EXPECT_FALSE(top.parentId);
    auto second = api.folder("Second", top.id);
    auto third = api.folder("Third", second.id);
    EXPECT_EQ(third.parentId, second.id);
    auto other = api.folder("Other");
    auto other_child = api.folder("Other child", other.id); // "Other" is two levels high
    auto ws_folder = api.folder("Lane", std::nullopt, project.id);
    EXPECT_EQ(ws_folder.projectId, project.id);
    event_names(client); // drop the events so far

    struct Case {
        const char* what;
        Request request;
        std::string refusal;
    };
    const Case cases[] = {
        {"fourth level", api.create("Fourth", third.id), "folders nest at most 3 levels"},
        {"blank name", api.create(" \t "), "a folder needs a name"},
        {"unknown parent", api.create("x", "nope"), "no folders with id nope"},
        {"unknown project", api.create("x", std::nullopt, "nope"), "no projects with id nope"},
        {"workspace folder in a project folder", api.create("x", top.id, project.id), "Top holds other items than the new folder"},
        {"project folder in a workspace folder", api.create("x", ws_folder.id), "Lane holds other items than the new folder"},
        {"blank rename", Request::make<K::FolderRename>(req::FolderRename{top.id, "   "}), "a folder needs a name"},
        {"rename unknown", Request::make<K::FolderRename>(req::FolderRename{"nope", "x"}), "no folders with id nope"},
        {"into itself", api.move_folder(top.id, top.id), "Top cannot move into itself"},
        {"into a descendant", api.move_folder(top.id, third.id), "Top cannot move into itself"},
        {"height 2 under level 2", api.move_folder(other.id, second.id), "folders nest at most 3 levels"},
        {"height 2 under level 3", api.move_folder(other.id, third.id), "folders nest at most 3 levels"},
        {"to an unknown parent", api.move_folder(other.id, "nope"), "no folders with id nope"},
        {"unknown folder", api.move_folder("nope", std::nullopt), "no folders with id nope"},
        {"workspace folder under a project folder", api.move_folder(ws_folder.id, top.id), "Top holds other items than Lane"},
        {"project into a workspace folder", api.move_project(project.id, ws_folder.id),
         "Lane is a workspace folder, not a project folder"},
        {"unknown project moved", api.move_project("nope", top.id), "no projects with id nope"},
        {"workspace into a project folder", api.move_workspace(workspace.id, top.id),
         "Top is not a workspace folder of the workspace's project"},
        {"remove unknown", api.remove_folder("nope"), "no folders with id nope"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(client.failure(c.request), c.refusal) << c.what;
    EXPECT_TRUE(event_names(client).empty()); // refusals write and announce nothing

    // Height 2 under a top-level folder makes three levels.
    auto moved = as<dom::Folder>(client.call(api.move_folder(other.id, top.id)));
    EXPECT_EQ(moved.parentId, top.id);
    EXPECT_EQ(Tree(api.folders()).depth(other_child.id), 3);
    EXPECT_EQ(client.failure(api.create("x", other_child.id)), "folders nest at most 3 levels");

    // Items into their folders, and back to the top.
    EXPECT_EQ(as<dom::Project>(client.call(api.move_project(project.id, third.id))).folderId, third.id);
    EXPECT_EQ(as<dom::Workspace>(client.call(api.move_workspace(workspace.id, ws_folder.id))).folderId, ws_folder.id);
    EXPECT_EQ(event_names(client), (std::vector<std::string>{"folderChanged", "projectChanged", "workspaceChanged"}));
}

TEST_F(Folders, RemovalMovesContentUpAndEmptyFoldersGo) {
    std::vector<dom::Project> projects;
    for (const char* name : {"a", "b", "c"}) {
        fs::create_directories(dir / name);
        projects.push_back(api.add(dir / name));
    }
    auto outer = api.folder("Outer");
    auto removed = api.folder("Removed", outer.id);
    auto child = api.folder("Child", removed.id);
    client.call(api.move_project(projects[0].id, removed.id));
    client.call(api.move_project(projects[1].id, removed.id));
    client.call(api.move_project(projects[2].id, child.id));
    event_names(client);

    EXPECT_TRUE(client.call(api.remove_folder(removed.id)).is_null());
    EXPECT_EQ(event_names(client),
              (std::vector<std::string>{"folderChanged", "projectChanged", "projectChanged", "folderRemoved"}));
    auto after = Tree(api.folders());
    EXPECT_EQ(after.by_id.size(), 2u); // Outer kept: it holds what Removed held
    EXPECT_EQ(after.by_id.at(child.id).parentId, outer.id);
    for (const auto& p : api.projects())
        EXPECT_EQ(p.folderId, p.id == projects[2].id ? child.id : outer.id);

    // Moving a folder to the parent it already has deletes nothing.
    client.call(api.move_folder(child.id, outer.id));
    EXPECT_EQ(api.folders().size(), 2u);

    // The last item moving out takes every folder left empty with it, up the chain.
    client.call(api.move_project(projects[0].id, std::nullopt));
    client.call(api.move_project(projects[1].id, std::nullopt));
    EXPECT_EQ(api.folders().size(), 2u); // Outer still holds Child
    client.call(api.move_project(projects[2].id, std::nullopt));
    EXPECT_TRUE(api.folders().empty());

    // Removing the only child of a folder that holds nothing else deletes that parent too.
    auto a = api.folder("A");
    auto b = api.folder("B", a.id);
    auto c = api.folder("C", b.id);
    client.call(api.remove_folder(b.id)); // C moves up into A, which keeps it
    auto left = Tree(api.folders());
    EXPECT_EQ(left.by_id.size(), 2u);
    EXPECT_EQ(left.by_id.at(c.id).parentId, a.id);
    client.call(api.remove_folder(c.id));
    EXPECT_TRUE(api.folders().empty());
}

// Two clients at once: one moves P under S while the other moves Q (two levels high) under P;
// and one moves X under Y while the other moves Y under X. Whatever the order, one of each pair
// is refused, and the tree never loops nor reaches a fourth level.
TEST_F(Folders, ConcurrentMovesNeitherLoopNorNestFour) {
    Client& first = client;
    Client second(host, host.token());
    for (int round = 0; round < 12; ++round) {
        auto s = api.folder("S");
        auto p = api.folder("P");
        auto q = api.folder("Q");
        api.folder("R", q.id);
        auto x = api.folder("X");
        auto y = api.folder("Y");

        struct Outcome {
            int ok = 0;
            std::vector<std::string> refusals;
        };
        auto both = [&](const Request& a, const Request& b) {
            std::string ea, eb;
            bool oka = true, okb = true;
            std::thread ta([&] {
                try {
                    first.call(a);
                } catch (const std::exception& e) {
                    oka = false;
                    ea = e.what();
                }
            });
            std::thread tb([&] {
                try {
                    second.call(b);
                } catch (const std::exception& e) {
                    okb = false;
                    eb = e.what();
                }
            });
            ta.join();
            tb.join();
            Outcome o;
            o.ok = int(oka) + int(okb);
            for (auto* e : {&ea, &eb})
                if (!e->empty())
                    o.refusals.push_back(*e);
            return o;
        };
        auto deep = both(api.move_folder(p.id, s.id), api.move_folder(q.id, p.id));
        EXPECT_EQ(deep.ok, 1) << "round " << round;
        EXPECT_EQ(deep.refusals, std::vector<std::string>{"folders nest at most 3 levels"});
        auto loop = both(api.move_folder(x.id, y.id), api.move_folder(y.id, x.id));
        EXPECT_EQ(loop.ok, 1) << "round " << round;
        ASSERT_EQ(loop.refusals.size(), 1u);
        EXPECT_TRUE(loop.refusals[0] == "X cannot move into itself" || loop.refusals[0] == "Y cannot move into itself")
            << loop.refusals[0];
        EXPECT_LE(Tree(api.folders()).deepest(), 3);
        // Each removal may prune others; list again every time.
        for (auto left = api.folders(); !left.empty(); left = api.folders())
            first.call(api.remove_folder(left.front().id));
    }
}

// Moves, pins and renames of the same projects from three clients at once: every field sticks.
TEST_F(Folders, ConcurrentEditsOfOneProjectLoseNoWrite) {
    Client& a = client;
    Client b(host, host.token());
    Client c(host, host.token());
    std::vector<std::string> ids;
    for (int i = 0; i < 12; ++i) {
        fs::create_directories(dir / ("p" + std::to_string(i)));
        ids.push_back(api.add(dir / ("p" + std::to_string(i))).id);
    }
    auto shelf = api.folder("Shelf");
    std::thread mover([&] {
        for (const auto& id : ids)
            a.call(api.move_project(id, shelf.id));
    });
    std::thread pinner([&] {
        for (const auto& id : ids)
            b.call(Request::make<K::ProjectPin>(req::ProjectPin{id, true}));
    });
    std::thread renamer([&] {
        for (const auto& id : ids)
            c.call(Request::make<K::ProjectRename>(req::ProjectRename{id, "named " + id}));
    });
    mover.join();
    pinner.join();
    renamer.join();
    for (const auto& p : api.projects()) {
        EXPECT_EQ(p.folderId, shelf.id);
        EXPECT_TRUE(p.pinned);
        EXPECT_EQ(p.displayName, "named " + p.id);
    }
}

} // namespace
} // namespace mgd::projects_testing
