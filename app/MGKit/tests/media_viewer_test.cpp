// Local media paths (a UUID folder and one plain name inside the app's private media folder),
// the gallery a click opens, the viewer's controls, shown sizes, and which links may be opened.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client_support.hpp"
#include "MGKit/Transcript/MediaFile.hpp"
#include "MGKit/Transcript/MediaGallery.hpp"
#include "MGKit/Transcript/MediaLoading.hpp"
#include "MGKit/Transcript/TranscriptLinks.hpp"

namespace mgkit {
namespace { namespace MG_UNITY_ID {

// A well-formed UUID, the only kind of folder name the path tests accept. The same text wrapped in
// braces must be refused, and the link test below varies only its last group.
const QString mediaId = QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");

TEST(MediaFile, PathsStayInTheirAttachmentsFolder) {
    const QString root = QStringLiteral("/media");
    const QString folder = root + "/" + mediaId + "/";
    struct Case {
        QString id, name, mime;
        std::optional<QString> path;
    };
    // The name is cut to its last part at both slashes and backslashes, so "a\b\c.txt" gives
    // "c.txt". An extension comes from the MIME type only when the name has none: "photo" becomes
    // "photo.png", "clip.mov" stays, and an empty or unknown type adds nothing. No path results
    // when the last part is empty, "." or "..", when the name holds a NUL, or when the id is not a
    // bare UUID.
    const Case cases[] = {
        {mediaId, "photo", "image/png", folder + "photo.png"},
        {mediaId, "clip.mov", "video/quicktime", folder + "clip.mov"},
        {mediaId, "notes", "", folder + "notes"},
        {mediaId, "notes", "application/x-unknown-thing", folder + "notes"},
        {mediaId, "../../etc/passwd", "", folder + "passwd"},
        {mediaId, "a\\b\\c.txt", "", folder + "c.txt"},
        {mediaId, "", "image/png", std::nullopt},
        {mediaId, ".", "", std::nullopt},
        {mediaId, "x/..", "", std::nullopt},
        {mediaId, QString("a") + QChar(0) + "b", "", std::nullopt},
        {"../x", "photo.png", "", std::nullopt},
        {"not-a-uuid", "photo.png", "", std::nullopt},
        {"{" + mediaId + "}", "photo.png", "", std::nullopt},
    };
    // Many cases share one id, so a failure prints the name as well.
    for (const auto& c : cases)
        EXPECT_EQ(MediaFile::path(root, c.id, c.name, c.mime), c.path) << c.id.toStdString() << " " << c.name.toStdString();
}

TEST(MediaFile, TheMediaFolderIsPrivateAndNotTheSharedTemporaryFolder) {
    const auto dir = MediaFile::directory();
    ASSERT_TRUE(dir);
    // The slash keeps a sibling whose name merely begins like the temporary folder from matching.
    EXPECT_FALSE(dir->startsWith(QDir::tempPath() + "/"));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(*dir).constData(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: everything for the
    // owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(MediaFile::directory(), dir);
}

// Each refusal is set up so that only one thing is wrong with the path, which shows what isInside
// has to look at beyond the text of the path.
TEST(MediaFile, OnlyRegularFilesInsideTheFolderCountAsSaved) {
    QTemporaryDir outside, root;
    const QString inner = root.filePath(mediaId);
    ASSERT_TRUE(QDir().mkpath(inner));
    QFile good(inner + "/a.png");
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("x");
    good.close();
    EXPECT_TRUE(MediaFile::isInside(root.path(), inner + "/a.png"));
    // A link to a file elsewhere is not followed.
    QFile secret(outside.filePath("secret"));
    // The target must exist, or the link would be refused as a missing file and prove nothing.
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.close();
    ASSERT_TRUE(QFile::link(outside.filePath("secret"), inner + "/b.png"));
    EXPECT_FALSE(MediaFile::isInside(root.path(), inner + "/b.png"));
    // Nor a folder that is a link out of the media folder.
    const QString linked = root.filePath("0190a1b2-c3d4-7e5f-8a9b-000000000000");
    // The folder's name is a valid UUID and "secret" in it is a regular file, so looking at the
    // last part of the path alone would let it through.
    ASSERT_TRUE(QFile::link(outside.path(), linked));
    EXPECT_FALSE(MediaFile::isInside(root.path(), linked + "/secret"));
    EXPECT_FALSE(MediaFile::isInside(root.path(), inner));        // a folder
    EXPECT_FALSE(MediaFile::isInside(root.path(), inner + "/c")); // missing
}

TEST(MediaGallery, OpensOnTheClickedItemOrAlone) {
    const std::vector<ChatMediaItem> chat{{"a", false, {}}, {"v", true, {}}, {"b", false, {}}};
    auto g = MediaGallery::opening("v", true, chat);
    EXPECT_EQ(g.items, chat);
    EXPECT_EQ(g.index, 1);
    // An item missing from the list gets a gallery of its own, with the id and kind passed in,
    // rather than an index that points nowhere. Having no list at all, as below, ends the same
    // way.
    auto alone = MediaGallery::opening("z", true, chat); // not in the list
    EXPECT_EQ(alone.items, (std::vector<ChatMediaItem>{{"z", true, {}}}));
    EXPECT_EQ(alone.index, 0);
    auto without = MediaGallery::opening("a", false, std::nullopt);
    EXPECT_EQ(without.items, (std::vector<ChatMediaItem>{{"a", false, {}}}));
    // Every opening here gets its own id, so two galleries can be told apart even if their items
    // agree.
    EXPECT_NE(g.id, without.id);
}

TEST(MediaGallery, TheViewersControls) {
    MediaViewerModel v(MediaGallery{QUuid::createUuid(), {{"a", false, {}}, {"v", true, {}}, {"b", false, {}}}, 2});
    // The index counts from 0 and the shown position from 1, so index 2 of three items reads "3 of
    // 3".
    EXPECT_EQ(v.position(), "3 of 3");
    EXPECT_TRUE(v.hasPrevious());
    EXPECT_FALSE(v.hasNext());
    v.next(); // nowhere to go: no wrapping
    EXPECT_EQ(v.index(), 2);
    EXPECT_EQ(v.title(), "Image");
    EXPECT_EQ(v.closeIdentifier(), "image-preview-close");
    v.previous();
    EXPECT_EQ(v.title(), "Video");
    EXPECT_EQ(v.closeIdentifier(), "video-preview-close");
    EXPECT_TRUE(v.file().isEmpty());
    // The path belongs to the item at the given index, here the current one. Its file name then
    // replaces the generic "Video" as the title.
    v.prepared(1, "/m/v/clip.mp4");
    EXPECT_EQ(v.title(), "clip.mp4");
    EXPECT_EQ(v.file(), "/m/v/clip.mp4");
    EXPECT_TRUE(v.isNear(0));
    // Index 3 is past the end of the three items, and asking about it must simply say no.
    EXPECT_FALSE(v.isNear(3));
    v.setIndex(0);
    v.setIndex(1);
    EXPECT_EQ(v.title(), "clip.mp4"); // kept for the life of the viewer
    MediaViewerModel one(MediaGallery{QUuid::createUuid(), {{"a", false, {}}}, 0});
    EXPECT_TRUE(one.position().isEmpty());
    EXPECT_FALSE(one.hasPrevious());
    EXPECT_FALSE(one.hasNext());
    // A start index beyond the list is pulled back to the last item: 7 of two items becomes 1.
    MediaViewerModel stray(MediaGallery{QUuid::createUuid(), {{"a", false, {}}, {"b", false, {}}}, 7});
    EXPECT_EQ(stray.index(), 1);
}

TEST(MediaGallery, ShownSizes) {
    using MediaSizes::pointSize;
    const double inf = std::numeric_limits<double>::infinity();
    // Pixels times 72 over the dots per inch: 200 * 72 / 144 = 100 and 100 * 72 / 144 = 50.
    EXPECT_EQ(pointSize({200, 100}, QSizeF(144, 144)), QSizeF(100, 50));
    EXPECT_EQ(pointSize({200, 100}, std::nullopt), QSizeF(200, 100));
    // One unusable axis, be it zero, infinite or not a number, discards the resolution as a whole
    // and the pixel size stands.
    EXPECT_EQ(pointSize({200, 100}, QSizeF(0, 72)), QSizeF(200, 100));
    EXPECT_EQ(pointSize({200, 100}, QSizeF(inf, 72)), QSizeF(200, 100));
    EXPECT_EQ(pointSize({200, 100}, QSizeF(std::nan(""), 72)), QSizeF(200, 100));
    // Width sets the scale here: 360 / 1920 = 0.1875, and 1080 * 0.1875 = 202.5. For the upright
    // video below it is the height, 280 / 1920, which makes the width 157.5. A video that already
    // fits is not enlarged.
    EXPECT_EQ(MediaSizes::fittedVideo({1920, 1080}), QSizeF(360, 202.5));
    EXPECT_EQ(MediaSizes::fittedVideo({1080, 1920}), QSizeF(157.5, 280));
    EXPECT_EQ(MediaSizes::fittedVideo({200, 100}), QSizeF(200, 100));
}

TEST(TranscriptLinks, OnlyWebAndMailAddressesOpen) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/a?b=1", true}, {"http://example.com", true},  {"HTTPS://EXAMPLE.COM", true},
        {"mailto:me@example.com", true},     {"mossygecko://pair?x=1", false}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},      {"ftp://example.com", false},  {"https://", false},
        {"mailto:", false},                  {"", false},                   {"/relative/path", false},
        {"data:text/html,hi", false},
    };
    LinkPolicy policy;
    for (const auto& [link, opens] : cases) {
        EXPECT_EQ(TranscriptLinks::openable(link).has_value(), opens) << link;
        EXPECT_EQ(policy.opens(link), opens) << link;
    }
    // Only the outer spaces go; the one inside the address is kept. A link that may not open has
    // no shown text at all.
    EXPECT_EQ(policy.shown(" https://example.com/a b "), "https://example.com/a b");
    EXPECT_TRUE(policy.shown("file:///x").isEmpty());
}

} } // namespace
} // namespace mgkit

namespace mgkit {
namespace { namespace MG_UNITY_ID {

TEST(MediaLoading, FailuresAreLoggedAndRetriedUnderANewKey) {
    MediaLoading loading;
    EXPECT_EQ(loading.key("a1"), "a1-0");
    auto ok = [] { return []() -> QCoro::Task<void> { co_return; }(); };
    // The co_return after the throw is never reached, but it makes the lambda a coroutine, so the
    // error is kept in the task and comes out when awaited, not when bad is called.
    auto bad = [] { return []() -> QCoro::Task<void> { throw std::runtime_error("no host"); co_return; }(); };
    EXPECT_FALSE(testing::await(MediaLoading::fails("a1", ok)));
    loading.failed = testing::await(MediaLoading::fails("a1", bad));
    EXPECT_TRUE(loading.failed);
    // A retry clears the failure and raises the number at the end of the key, so "a1-0" becomes
    // "a1-1" and the next attempt does not share the old key.
    loading.retry();
    EXPECT_FALSE(loading.failed);
    EXPECT_EQ(loading.key("a1"), "a1-1");
}

TEST(MediaLoading, InlineVideosPlayOnlyOnScreen) {
    using V = InlineVideoVisibility;
    // The second rectangle is the screen as seen from the video's own coordinates. At -700 with
    // height 600 it ends at -100, a gap of 100 and less than a screen; at -1500 it ends at -900, a
    // gap of 900 and more than a screen. With no rectangle known the video counts as visible.
    const QRectF view(0, 0, 360, 200);
    EXPECT_EQ(InlineVideo::visibility(view, std::nullopt), V::visible);
    EXPECT_EQ(InlineVideo::visibility(view, QRectF(0, -100, 800, 600)), V::visible);  // partly on screen
    EXPECT_EQ(InlineVideo::visibility(view, QRectF(0, -700, 800, 600)), V::nearby);   // just below the screen
    EXPECT_EQ(InlineVideo::visibility(view, QRectF(0, -1500, 800, 600)), V::far);     // more than a screen away
    using S = InlineVideoState;
    // The first three flags must all hold, or nothing is loaded even on screen. After that the
    // distance decides, and an open viewer only pauses a visible video instead of unloading it.
    EXPECT_EQ(InlineVideo::wanted(true, true, true, V::visible, false), S::playing);
    EXPECT_EQ(InlineVideo::wanted(true, true, true, V::visible, true), S::paused); // the viewer is open
    EXPECT_EQ(InlineVideo::wanted(true, true, true, V::nearby, false), S::paused);
    EXPECT_EQ(InlineVideo::wanted(true, true, true, V::far, false), S::unloaded);
    EXPECT_EQ(InlineVideo::wanted(true, false, true, V::visible, false), S::unloaded); // no poster
    EXPECT_EQ(InlineVideo::wanted(false, true, true, V::visible, false), S::unloaded);
    EXPECT_EQ(InlineVideo::wanted(true, true, false, V::visible, false), S::unloaded);
    // The second flag holds playback back unless a click, the first flag, overrides it.
    EXPECT_FALSE(InlineVideo::playsInPlace(false, true, false));
    EXPECT_TRUE(InlineVideo::playsInPlace(true, true, true)); // a click asked for it
    EXPECT_TRUE(InlineVideo::playsInPlace(false, false, false));
}

} } // namespace
} // namespace mgkit
