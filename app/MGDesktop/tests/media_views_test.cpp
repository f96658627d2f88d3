// The image preview's zoom, its failure view, the video controls and the viewer's media source.
#include <QFile>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "MGUI/Media/ImageZoom.hpp"
#include "MGUI/Transcript/MediaSource.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using mgui::ImageZoom;

TEST(ImageZoom, StepsPinchesDoubleClicksAndDragsKeepTheScaleBetweenOneAndEight) {
    // Zooming in six times from fitted: 1.5 each step, clamped to 8, the fit button's title
    // the whole percentage.
    const std::pair<double, const char*> steps[] = {{1.5, "150%"},     {2.25, "225%"},    {3.375, "337%"},
                                                    {5.0625, "506%"}, {7.59375, "759%"}, {8, "800%"}};
    ImageZoom z;
    EXPECT_EQ(z.fitTitle(), "Fit");
    EXPECT_EQ(z.percentage(), "100%");
    for (const auto& [scale, title] : steps) {
        z = z.zoomedIn();
        EXPECT_DOUBLE_EQ(z.scale, scale);
        EXPECT_EQ(z.fitTitle(), title);
    }
    EXPECT_FALSE(z.canZoomIn());

    struct Case {
        const char* what;
        ImageZoom from;
        std::function<ImageZoom(const ImageZoom&)> change;
        double scale;
        QPointF offset;
    };
    const QPointF pan(30, -12);
    const Case cases[] = {
        {"zoom out from 1.5 is fitted, the pan gone", {1.5, pan}, [](auto& z) { return z.zoomedOut(); }, 1, {}},
        {"zoom out from 3 keeps the pan", {3, pan}, [](auto& z) { return z.zoomedOut(); }, 2, pan},
        {"a pinch to half at 1 stays fitted", {1, {}}, [](auto& z) { return z.pinched(0.5); }, 1, {}},
        {"a spreading pinch multiplies the zoom", {3, pan}, [](auto& z) { return z.pinched(1.2); }, 3.6, pan},
        {"a pinch past 8 stops at 8", {3, {}}, [](auto& z) { return z.pinched(4); }, 8, {}},
        {"a closing pinch back to fitted drops the pan", {2, pan}, [](auto& z) { return z.pinched(0.4); }, 1, {}},
        {"double click at 1 zooms to 2.5", {1, {}}, [](auto& z) { return z.doubleClicked(); }, 2.5, {}},
        {"double click zoomed in fits again", {2.5, pan}, [](auto& z) { return z.doubleClicked(); }, 1, {}},
        {"fit drops scale and pan", {5, pan}, [](auto& z) { return z.fitted(); }, 1, {}},
        {"a drag at 1 does not move the picture", {1, {}}, [](auto& z) { return z.dragged({40, 40}); }, 1, {}},
        {"a drag at 2 adds its move", {2, pan}, [](auto& z) { return z.dragged({10, 2}); }, 2, {40, -10}},
        {"a factor that is not a number changes nothing", {2, pan}, [](auto& z) { return z.multiplied(std::nan("")); }, 2, pan},
    };
    for (const auto& c : cases) {
        const auto after = c.change(c.from);
        EXPECT_DOUBLE_EQ(after.scale, c.scale) << c.what;
        EXPECT_EQ(after.offset, c.offset) << c.what;
    }
}

TEST(ImageZoom, ThePictureGrowsAboutThePageCentreAndSmallPicturesAreNotSmoothed) {
    const QSizeF page(800, 600);
    const QPointF centre(400, 300);
    for (double scale : {1.0, 2.5, 8.0}) {
        const ImageZoom z{scale, {}};
        EXPECT_EQ(z.shown(centre, page), centre) << scale;
        // A corner moves outwards by the scale, the same on both sides.
        EXPECT_EQ(z.shown({0, 0}, page), centre - QPointF(400, 300) * scale) << scale;
        EXPECT_EQ(z.shown({800, 600}, page), centre + QPointF(400, 300) * scale) << scale;
    }
    // The pan, a pinch and a drag in progress add up.
    const ImageZoom panned{2, {10, 20}};
    EXPECT_EQ(panned.shown(centre, page, 1.5, {5, 5}), centre + QPointF(15, 25));
    EXPECT_EQ(panned.shown({500, 300}, page, 1.5), QPointF(400 + 300 + 10, 300 + 20));
    EXPECT_FALSE(ImageZoom::smooths(32));
    EXPECT_FALSE(ImageZoom::smooths(63.9));
    EXPECT_TRUE(ImageZoom::smooths(64));
    EXPECT_TRUE(ImageZoom::smooths(4000));
}

// One view of MossyGecko.UI in a window of its own, offscreen.
struct LoneView {
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    explicit LoneView(const QByteArray& qml) {
        prepareEngine(engine);
        engine.loadData(qml);
        if (!engine.rootObjects().isEmpty()) window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    }
    QQuickItem* item(const QString& name) const {
        return window ? qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), name)) : nullptr;
    }
};

QByteArray previewOf(const QString& file) {
    return QStringLiteral(R"(
        import QtQuick
        import MossyGecko.UI
        Window { width: 800; height: 600; visible: true
            ImagePreview { objectName: "preview"; anchors.fill: parent; source: "%1"
                failedText: "Couldn't load · Retry"; failedSymbol: "exclamationmark.triangle"
                property int retries: 0
                onRetryRequested: retries += 1 } })")
        .arg(QUrl::fromLocalFile(file).toString())
        .toUtf8();
}

TEST(ImagePreviewView, BytesThatDoNotDecodeShowTheFailureViewAndItsRetry) {
    QTemporaryDir dir;
    const auto file = dir.filePath("broken.png");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\n this is no picture");
    }
    LoneView view(previewOf(file));
    ASSERT_NE(view.window, nullptr);
    QQuickItem* failed = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (failed = view.item("image-preview-failed")) && failed->isVisible(); }));
    EXPECT_FALSE(view.item("image-preview-zoom")->isVisible());
    auto* preview = view.item("preview");
    QMetaObject::invokeMethod(failed, "clicked");
    EXPECT_EQ(preview->property("retries").toInt(), 1);
    // The same bad bytes fail again, and show the retry again.
    EXPECT_TRUE(spinUntil([&] { return failed->isVisible(); }));
    saveShot(view.window, "image-preview-failed.png");
}

TEST(ImagePreviewView, TheShortcutsAndDoubleClickZoomAndTheFitButtonShowsThePercentage) {
    QTemporaryDir dir;
    const auto file = dir.filePath("icon.png");
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    ASSERT_TRUE(icon.save(file));
    LoneView view(previewOf(file));
    ASSERT_NE(view.window, nullptr);
    auto* image = view.item("image-preview-image");
    ASSERT_TRUE(spinUntil([&] { return image->property("status").toInt() == 1; })); // Image.Ready
    EXPECT_FALSE(image->property("smooth").toBool()) << "a 32-point icon is enlarged without smoothing";
    view.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.window));
    auto* zoom = view.item("preview")->property("zoom").value<QObject*>();
    auto* fit = view.item("image-preview-fit");
    auto title = [&] { return fit->property("contentItem").value<QQuickItem*>()->property("text").toString(); };
    EXPECT_EQ(title(), "Fit");
    QTest::keyClick(view.window, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(view.window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(zoom->property("scale").toDouble(), 2.25);
    EXPECT_EQ(title(), "225%");
    saveShot(view.window, "image-preview-zoomed.png");
    QTest::keyClick(view.window, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(zoom->property("scale").toDouble(), 1.5);
    QTest::keyClick(view.window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(title(), "Fit");
    QTest::mouseDClick(view.window, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    EXPECT_DOUBLE_EQ(zoom->property("scale").toDouble(), 2.5);
    EXPECT_EQ(zoom->property("offset").toPointF(), QPointF(0, 0));
}

TEST(VideoPreviewView, TheControlsCarryTheirIdentifiersAndTheTimeLabelsStartAtZero) {
    QTemporaryDir dir;
    LoneView view(QStringLiteral(R"(
        import QtQuick
        import MossyGecko.UI
        Window { width: 800; height: 600; visible: true
            VideoPreview { anchors.fill: parent; isCurrent: false; file: "%1" } })")
                      .arg(QUrl::fromLocalFile(dir.filePath("none.mp4")).toString())
                      .toUtf8());
    ASSERT_NE(view.window, nullptr);
    for (const char* name : {"video-controls", "video-controls-play", "video-controls-time", "video-controls-scrubber",
                             "video-controls-duration", "video-controls-mute", "video-controls-volume"})
        EXPECT_NE(view.item(name), nullptr) << name;
    EXPECT_EQ(view.item("video-preview-state")->property("text").toString(), "waiting");
    EXPECT_EQ(view.item("video-controls-time")->property("text").toString(), "0:00");
    EXPECT_EQ(view.item("video-controls-duration")->property("text").toString(), "0:00");
    // No length known: no position slider.
    EXPECT_FALSE(view.item("video-controls-scrubber")->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window));
    saveShot(view.window, "video-preview.png");
    auto* mute = view.item("video-controls-mute");
    auto* volume = view.item("video-controls-volume");
    QMetaObject::invokeMethod(mute, "clicked");
    EXPECT_DOUBLE_EQ(volume->property("value").toDouble(), 0) << "muted, the volume slider shows 0";
    QMetaObject::invokeMethod(mute, "clicked");
    EXPECT_DOUBLE_EQ(volume->property("value").toDouble(), 1) << "unmuted, the chosen volume again";
}

// A failed item's retry view does not carry over to the next item the viewer shows.
TEST(MediaSourceState, AFailureBelongsToItsItem) {
    auto host = offlineHost();
    mgui::MediaSource source;
    source.setHost(host.get());
    source.setAttachmentId(QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001"));
    ASSERT_TRUE(spinUntil([&] { return source.failed(); }));
    // Nothing to load the next item from: it has not failed, the last one did.
    source.setHost(nullptr);
    source.setAttachmentId(QStringLiteral("a1b2c3d4-0000-4000-8000-000000000002"));
    EXPECT_FALSE(source.failed());
    source.setHost(host.get());
    EXPECT_TRUE(spinUntil([&] { return source.failed(); })) << "the next item fails for itself";
}

} // namespace
} // namespace mgdesktop::testing
