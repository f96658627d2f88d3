// The providers model and the clone-folders editor, as tables of their rules and against the
// real mgd.
#include <filesystem>

#include "directory_support.hpp"
#include "MGKit/Model/CloneFoldersEditorModel.hpp"
#include "MGKit/Model/ProvidersModel.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace fs = std::filesystem;

// A record with no endpoints and no relay, so a model built on it has nowhere to connect.
HostRecord offline() { return HostRecord{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true}; }

ProviderInfo provider(std::string id, std::string name, bool hostDefault = false) {
    ProviderInfo p;
    p.config.id = std::move(id);
    p.config.name = std::move(name);
    p.hostDefault = hostDefault;
    return p;
}

// Keeps the order of the list, so the comparisons below also check that filtering does not reorder
// it.
std::vector<std::string> ids(const std::vector<ProviderInfo>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p.config.id);
    return out;
}

TEST(ProvidersModel, SearchAndMaskedEnvironment) {
    const std::vector<ProviderInfo> list = {provider("alpha", "Alpha Agent"), provider("beta", "Agent Beta")};
    // Matching ignores case and looks for the query as one piece: "alpha a" is found in "Alpha
    // Agent" but not in "Agent Beta", although that holds an "a" as well.
    EXPECT_EQ(ids(ProvidersModel::filtered(list, "AGENT")), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(ids(ProvidersModel::filtered(list, "alpha a")), std::vector<std::string>{"alpha"});
    EXPECT_EQ(ids(ProvidersModel::filtered(list, "")), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_TRUE(ProvidersModel::filtered(list, " x").empty());

    ProviderConfig c;
    c.env = {{"API_KEY", "sk-secret"}, {"MODE", "fast"}};
    // Values are masked unless the second argument asks for them; the variable's name stays
    // readable either way.
    const auto masked = ProvidersModel::envTexts(c);
    for (const auto& line : masked) EXPECT_EQ(line.find("sk-secret"), std::string::npos);
    EXPECT_EQ(masked.front(), std::string("API_KEY=") + ProvidersModel::mask);
    EXPECT_EQ(ProvidersModel::envTexts(c, true), (std::vector<std::string>{"API_KEY=sk-secret", "MODE=fast"}));
}

TEST(ProvidersModel, WithoutAConnection) {
    HostModel m(offline(), mg_crypto::KeyPair::generate(), "mgkit test");
    ProvidersModel model(m);
    // The failure is reported as false plus an error text, not as an exception, and busy must be
    // released on this path too.
    EXPECT_FALSE(await(model.save(ProviderConfig{})));
    EXPECT_EQ(model.error(), "The connection closed.");
    EXPECT_FALSE(model.busy());
    EXPECT_FALSE(model.isHostDefault("nobody"));
}

TEST(ProvidersModelLive, LoadsAndRunsOneRequestAtATime) {
    Daemon d;
    auto m = connectedModel(d);
    ProvidersModel model(*m);
    // The task runs up to its first wait as soon as it is called, so busy is already set before
    // anything is awaited.
    auto loading = model.load(false);
    EXPECT_TRUE(model.busy());
    EXPECT_FALSE(await(model.reset("claude"))); // refused at once while the load waits
    await(model.install("claude"));
    await(std::move(loading));
    EXPECT_FALSE(model.busy());
    // The refused reset must not leave an error behind once the load has ended.
    EXPECT_EQ(model.error(), std::nullopt);
    ASSERT_FALSE(model.providers().empty());
    const auto before = model.providers();
    // The daemon may name no default at all, so the check applies only if one is found.
    const auto def = std::find_if(before.begin(), before.end(), [](const ProviderInfo& p) { return p.hostDefault; });
    if (def != before.end()) {
        EXPECT_TRUE(model.isHostDefault(def->config.id));
    }
    // A failed request keeps the list beside its error; the next one clears the error.
    m->stop();
    EXPECT_FALSE(await(model.save(before.front().config)));
    EXPECT_EQ(model.error(), "The connection closed.");
    EXPECT_EQ(model.providers(), before);
}

// The three states of the optional matter: no value means by project type, an empty list means no
// folders, and a filled list means a custom choice.
Project project_in_folders(std::optional<std::vector<std::string>> folders) {
    Project p;
    p.id = "p";
    p.name = "site";
    p.cloneFolders = std::move(folders);
    return p;
}

TEST(CloneFoldersEditor, ChoicesFoldersAndText) {
    HostModel m(offline(), mg_crypto::KeyPair::generate(), "mgkit test");
    EXPECT_EQ(CloneFoldersEditorModel(m, project_in_folders(std::nullopt)).choice(), CloneFoldersChoice::byProjectType);
    EXPECT_EQ(CloneFoldersEditorModel(m, project_in_folders(std::vector<std::string>{})).choice(), CloneFoldersChoice::none);
    CloneFoldersEditorModel e(m, project_in_folders(std::vector<std::string>{"node_modules", "build"}));
    EXPECT_EQ(e.choice(), CloneFoldersChoice::custom);
    EXPECT_EQ(e.projectTitle(), "site");
    EXPECT_EQ(title(e.choice()), "Custom");
    EXPECT_EQ(cloneFoldersChoice("none"), CloneFoldersChoice::none);
    EXPECT_EQ(cloneFoldersChoice("None"), std::nullopt);

    // Outer blanks, the newline and the slashes are trimmed, leaving "node_modules", which the
    // list already holds, so it cannot be added again.
    e.setNewFolder("  /node_modules/ \n");
    EXPECT_FALSE(e.canAddFolder());
    // Only the outer slashes go: this becomes "Library/Caches" with its inner slash kept.
    e.setNewFolder(" //Library/Caches/ ");
    ASSERT_TRUE(e.canAddFolder());
    e.addFolder();
    EXPECT_EQ(e.folders().back(), "Library/Caches");
    EXPECT_EQ(e.newFolder(), "");
    // Nothing is left after trimming, and an empty name cannot be added.
    e.setNewFolder(" / ");
    EXPECT_FALSE(e.canAddFolder());

    e.setChoice(CloneFoldersChoice::none);
    EXPECT_EQ(e.cloneFolders(), std::vector<std::string>{});
    e.setChoice(CloneFoldersChoice::custom);
    // Switching to none and back loses nothing: node_modules, build and Library/Caches are still
    // there. The choice only decides what cloneFolders() gives out.
    EXPECT_EQ(e.cloneFolders()->size(), 3u);
    e.setChoice(CloneFoldersChoice::byProjectType);
    EXPECT_EQ(e.cloneFolders(), std::nullopt);

    // Commas and line breaks both separate entries. "/a/" trims to a second "a" and is dropped,
    // "c/d" keeps its slash, and the tail after it is blank and adds nothing.
    e.setFromText("a, b\n/a/,c/d\r\n\u2028 ");
    EXPECT_EQ(e.folders(), (std::vector<std::string>{"a", "b", "c/d"}));
    EXPECT_EQ(e.foldersText(), "a\nb\nc/d");
    e.removeFolder("b");
    EXPECT_EQ(e.foldersText(), "a\nc/d");
    e.setFromText("");
    EXPECT_EQ(e.foldersText(), "");
}

using CloneFoldersFromGroup = FixtureDirectory;

// The editor is made from a sidebar group, which holds only ids, so both the host and the project
// have to be found in the directory first.
TEST_F(CloneFoldersFromGroup, OpensOnTheProjectOfAKnownHostsGroup) {
    HostSnapshot studio;
    auto p = mgkit::testing::project("p1", "site");
    p.displayName = "Site";
    p.cloneFolders = std::vector<std::string>{"vendor"};
    studio.projects = {p};
    add("studio", studio);
    add("laptop", HostSnapshot{});

    auto group = [](std::optional<std::string> host, std::optional<std::string> project) {
        SidebarGroup g;
        g.key = GroupKey::project;
        g.hostId = std::move(host);
        g.projectId = std::move(project);
        return g;
    };
    auto e = CloneFoldersEditorModel::make(*d, group("studio", "p1"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->projectId(), "p1");
    // The display name wins over the plain name "site"; a project without one shows its name, as
    // in the test above.
    EXPECT_EQ(e->projectTitle(), "Site");
    EXPECT_EQ(e->choice(), CloneFoldersChoice::custom);
    EXPECT_EQ(e->folders(), std::vector<std::string>{"vendor"});
    // The group's host is stopped here, so its save fails as a closed connection.
    EXPECT_FALSE(await(e->save()));
    EXPECT_EQ(e->error(), "The connection closed.");

    // In order: no host, no project, an unknown host, a known host that lacks the project, and a
    // project id its host does not hold. Each gives no editor.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> noEditor{
        {std::nullopt, "p1"}, {"studio", std::nullopt}, {"nowhere", "p1"}, {"laptop", "p1"}, {"studio", "gone"}};
    for (const auto& [host, project] : noEditor)
        EXPECT_FALSE(CloneFoldersEditorModel::make(*d, group(host, project)))
            << host.value_or("-") << " " << project.value_or("-");
}

TEST(CloneFoldersEditorLive, SavesToTheHost) {
    Daemon d;
    auto m = connectedModel(d);
    // The repository is made beside the daemon's data folder, not inside it.
    auto added = await(m->addProject(gitProject(fs::path(d.data().toStdString()).parent_path() / "site").string()));
    CloneFoldersEditorModel e(*m, added);
    e.setChoice(CloneFoldersChoice::custom);
    e.setFromText("vendor, build");
    EXPECT_TRUE(await(e.save()));
    EXPECT_FALSE(e.isSaving());
    // The model's own copy of the project is waited for, since a finished save alone does not show
    // that the model already holds the new folders.
    EXPECT_TRUE(spinUntil([&] { return m->projects().at(added.id).cloneFolders == std::vector<std::string>{"vendor", "build"}; }));
    e.setChoice(CloneFoldersChoice::none);
    EXPECT_TRUE(await(e.save()));
    // An empty list must arrive as a list: a missing value would compare unequal here and mean by
    // project type.
    EXPECT_TRUE(spinUntil([&] { return m->projects().at(added.id).cloneFolders == std::vector<std::string>{}; }));
    m->stop();

    // An editor can still be made on a stopped model; only the save fails, with the same text as
    // for any closed connection.
    CloneFoldersEditorModel gone(*m, added);
    EXPECT_FALSE(await(gone.save()));
    EXPECT_EQ(gone.error(), "The connection closed.");
}

} } // namespace
} // namespace mgkit::testing
