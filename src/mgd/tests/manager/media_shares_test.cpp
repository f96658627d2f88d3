// Shared media are copied from the file that was checked: a path replaced between the check and
// the copy is refused, a file grown meanwhile is copied up to its checked length; and however
// many paths a request names, it holds one open file at a time.
#include "fixture.hpp"

#include <dirent.h>

#include <fstream>

#include "mgd/attachments/media_shares.hpp"
#include "mgd/tests/support/mgd_process.hpp"

namespace mgd::manager_testing {
namespace {

TEST_F(ManagerTest, SharedMediaAreCopiedFromTheFilesThatWereChecked) {
    fs::path photo = dir / "photo.png", clip = dir / "clip.mp4";
    std::ofstream(photo, std::ios::binary) << "checked";
    std::ofstream(clip, std::ios::binary) << "short";
    auto files = attachments::media_shares::checked_all({clip.string(), photo.string()});

    // The second file has grown past what was checked.
    std::ofstream(clip, std::ios::binary | std::ios::app) << " and then much longer";
    auto stored = attachments::media_shares::share(*app, files);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(mgd::testing::slurp(stored[0].path), "short");
    EXPECT_EQ(stored[0].size, 5u);
    EXPECT_EQ(mgd::testing::slurp(stored[1].path), "checked");
    for (const auto& a : stored) {
        EXPECT_EQ(fs::path(a.path).parent_path(), app->paths.attachments());
        EXPECT_EQ(app->store.require<dom::Attachment>(Table::Attachments, a.id), a);
    }

    // The path now names another file.
    auto again = attachments::media_shares::checked_all({photo.string()});
    std::ofstream(dir / "other.png", std::ios::binary) << "swapped in";
    fs::rename(dir / "other.png", photo);
    try {
        attachments::media_shares::share(*app, again);
        ADD_FAILURE() << "a replaced file was copied";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), photo.string() + " changed since it was checked");
    }
}

std::size_t open_descriptors() {
    std::size_t n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    while (d && ::readdir(d)) ++n;
    if (d) ::closedir(d);
    return n;
}

TEST_F(ManagerTest, ChecksHoldNoFileOpenAndTooManyPathsAreRefused) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < attachments::media_shares::max_paths; ++i) {
        auto p = dir / ("p" + std::to_string(i) + ".png");
        std::ofstream(p, std::ios::binary) << i;
        paths.push_back(p.string());
    }
    const auto before = open_descriptors();
    auto files = attachments::media_shares::checked_all(paths);
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(attachments::media_shares::share(*app, files).size(), paths.size());

    paths.push_back(paths.front());
    try {
        attachments::media_shares::checked_all(paths);
        ADD_FAILURE() << "no cap on the paths";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "at most 256 files can be shared at once, not 257");
    }
}

} // namespace
} // namespace mgd::manager_testing
