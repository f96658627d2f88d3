// Shared media are copied from the file that was checked: a path replaced or a file grown
// between the check and the copy changes nothing in what is stored.
#include "fixture.hpp"

#include <fstream>

#include "mgd/media_shares.hpp"
#include "mgd/tests/support/mgd_process.hpp"

namespace mgd::manager_testing {
namespace {

TEST_F(ManagerTest, SharedMediaAreCopiedFromTheFilesThatWereChecked) {
    fs::path photo = dir / "photo.png", clip = dir / "clip.mp4";
    std::ofstream(photo, std::ios::binary) << "checked";
    std::ofstream(clip, std::ios::binary) << "short";
    std::vector<media_shares::Checked> files;
    files.push_back(media_shares::checked(photo.string()));
    files.push_back(media_shares::checked(clip.string()));

    // The path now names another file, and the second file has grown past what was checked.
    std::ofstream(dir / "other.png", std::ios::binary) << "swapped in";
    fs::rename(dir / "other.png", photo);
    std::ofstream(clip, std::ios::binary | std::ios::app) << " and then much longer";

    auto stored = media_shares::share(*app, files);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(mgd::testing::slurp(stored[0].path), "checked");
    EXPECT_EQ(stored[0].size, 7u);
    EXPECT_EQ(mgd::testing::slurp(stored[1].path), "short");
    EXPECT_EQ(stored[1].size, 5u);
    for (const auto& a : stored) {
        EXPECT_EQ(fs::path(a.path).parent_path(), app->paths.attachments());
        EXPECT_EQ(app->store.require<dom::Attachment>(Table::Attachments, a.id), a);
    }
}

} // namespace
} // namespace mgd::manager_testing
