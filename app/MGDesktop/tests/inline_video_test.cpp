// An inline video's playback from where it sits, what the person asked and the poster cache.
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "MGKit/Transcript/VideoPosters.hpp"
#include "MGUI/Transcript/InlineVideo.hpp"
#include "MGUI/Transcript/VideoFrames.hpp"

namespace mgui {
namespace {

constexpr const char* clipId = "9f0c4a55-1d2e-4b7a-8c3d-2e5f6a7b8c9d";

TEST(InlineVideo, PlaysOnScreenPausesNearAndLetsGoFurther) {
    mgkit::VideoPosters::clear();
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(Qt::darkGreen);
    mgkit::VideoPosters::keep(clipId, mgkit::VideoPoster{"/media/clip.mp4", frameOf(frame)});

    InlineVideo video;
    video.setAttachmentId(clipId); // seen before: its poster at once, nothing to load
    EXPECT_FALSE(video.isLoading());
    EXPECT_EQ(video.file(), QUrl::fromLocalFile("/media/clip.mp4"));
    EXPECT_EQ(video.poster().toString(), QStringLiteral("image://videoposter/%1").arg(clipId));
    EXPECT_EQ(video.fittedSize(), QSizeF(360, 202.5));
    EXPECT_EQ(imageOf(*mgkit::VideoPosters::cached(clipId)).pixelColor(5, 5), QColor(Qt::darkGreen));

    const QRectF self(0, 0, 360, 202.5);
    struct Case {
        QRectF bounds; // the visible part of the scrolling area, in the view's coordinates
        bool viewerOpen;
        const char* wanted;
    };
    const Case cases[] = {
        {QRectF(0, -100, 800, 600), false, "playing"},
        {QRectF(0, -100, 800, 600), true, "paused"},   // under the open viewer
        {QRectF(0, 400, 800, 600), false, "paused"},   // less than a screen below
        {QRectF(0, -700, 800, 600), false, "paused"}, // less than a screen above
        {QRectF(0, 1400, 800, 600), false, "unloaded"},
        {QRectF(0, -2000, 800, 600), false, "unloaded"},
    };
    for (const auto& c : cases) {
        video.setViewerOpen(c.viewerOpen);
        video.placed(self, c.bounds);
        EXPECT_EQ(video.wantedName().toStdString(), std::string(c.wanted)) << c.bounds.y() << " " << c.viewerOpen;
    }

    // With reduced motion nothing plays by itself: the first click starts it, the next opens the viewer.
    video.setViewerOpen(false);
    video.placed(self, QRectF(0, 0, 800, 600));
    video.setReduceMotion(true);
    EXPECT_EQ(video.wantedName(), "unloaded");
    EXPECT_FALSE(video.playsInPlace());
    EXPECT_FALSE(video.click());
    EXPECT_EQ(video.wantedName(), "playing");
    EXPECT_TRUE(video.click());
    mgkit::VideoPosters::clear();
}

TEST(InlineVideo, AVideoWithoutAFrameNeverPlaysInPlace) {
    mgkit::VideoPosters::clear();
    mgkit::VideoPosters::keep(clipId, mgkit::VideoPoster{"/media/clip.webm", std::nullopt});
    InlineVideo video;
    video.setAttachmentId(clipId);
    video.placed(QRectF(0, 0, 48, 48), QRectF(0, 0, 800, 600));
    EXPECT_EQ(video.file(), QUrl::fromLocalFile("/media/clip.webm"));
    EXPECT_TRUE(video.poster().isEmpty());
    EXPECT_EQ(video.wantedName(), "unloaded");
    EXPECT_TRUE(video.click()); // the "Video" button opens the viewer
    mgkit::VideoPosters::clear();
}

} // namespace
} // namespace mgui
