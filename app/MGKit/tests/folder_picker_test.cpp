// The folder picker browsing the real mgd's folders.
#include <filesystem>

#include "host_model_support.hpp"
#include "MGKit/Model/FolderPickerModel.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

namespace fs = std::filesystem;
using Crumbs = std::vector<FolderPickerModel::Breadcrumb>;

// The home folder is matched by whole path components: "/Users/media" begins with the same
// characters as "/Users/me" but is not inside it, so its crumbs start at the root instead of "~".
TEST(FolderPicker, Breadcrumbs) {
    EXPECT_EQ(FolderPickerModel::breadcrumbs("/Users/me/src/app", "/Users/me"),
              (Crumbs{{"~", "/Users/me"}, {"src", "/Users/me/src"}, {"app", "/Users/me/src/app"}}));
    EXPECT_EQ(FolderPickerModel::breadcrumbs("/Users/media", "/Users/me"),
              (Crumbs{{"/", "/"}, {"Users", "/Users"}, {"media", "/Users/media"}}));
    EXPECT_EQ(FolderPickerModel::breadcrumbs("/", "/Users/me"), (Crumbs{{"/", "/"}}));
    EXPECT_EQ(FolderPickerModel::breadcrumbs("/Users/me", "/Users/me"), (Crumbs{{"~", "/Users/me"}}));
}

// The failure is stored in error() and not thrown, so await returns normally here.
TEST(FolderPicker, WithoutAConnectionTheErrorShowsAndNothingElseChanges) {
    HostModel m(HostRecord{"local", "Studio", std::nullopt, {}, std::nullopt, std::nullopt, true},
                mg_crypto::KeyPair::generate(), "mgkit test");
    FolderPickerModel picker(m);
    EXPECT_EQ(picker.pathText(), "");
    EXPECT_TRUE(picker.breadcrumbs().empty());
    await(picker.open(std::string("/tmp")));
    EXPECT_EQ(picker.error(), "The connection closed.");
    EXPECT_EQ(picker.listing(), std::nullopt);
}

TEST(FolderPickerLive, OpensCreatesAndKeepsTheNewestReply) {
    Daemon d;
    auto m = connectedModel(d);
    // The folder sits beside the daemon's data folder, not in it, so the listing holds just the
    // two folders made here.
    const auto root = fs::path(d.data().toStdString()).parent_path() / "browse";
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    FolderPickerModel picker(*m);

    await(picker.open(root.string()));
    ASSERT_TRUE(picker.listing());
    EXPECT_EQ(picker.pathText(), picker.listing()->path);
    EXPECT_EQ(picker.listing()->entries.size(), 2u);

    // A failed open keeps the text as typed, so it can be corrected, and keeps the last good
    // listing; a successful one replaces both.
    picker.setPathText("typed by hand");
    await(picker.open((root / "missing").string()));
    EXPECT_TRUE(picker.error());
    EXPECT_EQ(picker.pathText(), "typed by hand");
    EXPECT_EQ(fs::path(picker.listing()->path), root);

    // Creating a folder also opens it, which is why the listing moves to "made".
    await(picker.createFolder("made"));
    EXPECT_EQ(picker.error(), std::nullopt);
    EXPECT_EQ(fs::path(picker.listing()->path), root / "made");
    EXPECT_EQ(picker.breadcrumbs().back().name, "made");
    // A name that would lead out of the listed folder is refused, and the listing stays where it
    // was.
    await(picker.createFolder("../../escape/x"));
    EXPECT_TRUE(picker.error());
    EXPECT_EQ(fs::path(picker.listing()->path), root / "made");

    // Two opens in flight: only the newer one's reply counts, even when the older one fails.
    auto first = picker.open((root / "nope").string());
    auto second = picker.open((root / "b").string());
    // Both are awaited before the checks, so the older reply has had its chance to overwrite the
    // newer listing or set an error.
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(fs::path(picker.listing()->path), root / "b");
    EXPECT_EQ(picker.error(), std::nullopt);
    m->stop();
}

} } // namespace
} // namespace mgkit::testing
