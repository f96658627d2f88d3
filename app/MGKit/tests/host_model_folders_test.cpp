// Project folders by path: a fixture host state for the resolution rules (duplicate names,
// the order files sort in), and the real mgd for creating a path with its missing ancestors.
#include "host_model_fake_host.hpp"
#include "host_model_support.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

std::string folder(std::string id, std::string name, std::optional<std::string> parent, bool project = false) {
    return encodeRecordText(Folder{std::move(id), std::move(name), std::move(parent),
                                   project ? std::optional<std::string>("p") : std::nullopt, 0});
}

TEST_F(FakeHostModel, ProjectFolderPathsTakeTheFirstSiblingOfEachName) {
    results["foldersList"] = "[" + folder("f2", "Work", std::nullopt) + "," + folder("f1", "Work", std::nullopt) + "," +
                             folder("c1", "Inner", std::string("f1")) + "," + folder("c2", "Hidden", std::string("f2")) + "," +
                             folder("n10", "Folder 10", std::nullopt) + "," + folder("n2", "Folder 2", std::nullopt) + "," +
                             folder("lo", "apple", std::nullopt) + "," + folder("up", "Banana", std::nullopt) + "," +
                             folder("w", "Workspace folder", std::nullopt, true) + "]";
    HostModel m(record(), mg_crypto::KeyPair::generate(), "t");
    m.start();
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }));

    std::vector<std::string> titles;
    for (const auto& p : m.projectFolderPaths()) titles.push_back(p.title().toStdString());
    // "Work" twice: the one with the lower id wins and only its subtree is listed; a folder of a
    // project is no project folder.
    EXPECT_EQ(titles, (std::vector<std::string>{"apple", "Banana", "Folder 2", "Folder 10", "Work", "Work \u203A Inner"}));
    EXPECT_EQ(m.projectFolder(FolderPath({"Work"}))->id, "f1");
    EXPECT_EQ(m.projectFolder(FolderPath({"Work", "Inner"}))->id, "c1");
    EXPECT_FALSE(m.projectFolder(FolderPath({"Work", "Hidden"})));
    EXPECT_FALSE(m.projectFolder(FolderPath({"Workspace folder"})));
    EXPECT_FALSE(m.projectFolder(FolderPath()));
    EXPECT_EQ(m.folderPath(m.folders().at("c2")), FolderPath({"Work", "Hidden"}));
    EXPECT_EQ(m.folderPath(Folder{"nope", "x", std::nullopt, std::nullopt, 0}), FolderPath());
    m.stop();
}

TEST(HostModelFoldersLive, MakingAPathCreatesOnlyTheMissingFoldersTopFirst) {
    Daemon d;
    HostModel m(d.localRecord(), mg_crypto::KeyPair::generate(), "t");
    m.setTimings(quick());
    m.start();
    ASSERT_TRUE(spinUntil([&] { return m.isConnected(); }, 30s));
    EXPECT_FALSE(await(m.makeProjectFolderId(std::nullopt)));
    auto b = await(m.makeProjectFolder(FolderPath({"A", "B"})));
    ASSERT_TRUE(b.parentId);
    ASSERT_TRUE(m.folders().contains(*b.parentId));
    EXPECT_EQ(m.folders().at(*b.parentId).name, "A");
    EXPECT_FALSE(m.folders().at(*b.parentId).parentId);
    EXPECT_EQ(await(m.makeProjectFolder(FolderPath({"A", "B"}))).id, b.id); // present: nothing sent
    auto c = await(m.makeProjectFolderId(FolderPath({"A", "C"})));
    ASSERT_TRUE(c);
    EXPECT_EQ(m.folders().at(*c).parentId, b.parentId);
    EXPECT_TRUE(spinUntil([&] { return m.folders().size() == 3; }));
    m.stop();
}

} } // namespace
} // namespace mgkit::testing
