// The image preview's zoom, its failure view, the video controls and the viewer's media source;
// the transcript's pictures drawn from the thumbnail cache and videos sized from their records.
#include <cmath>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "MGDesktop/App/ViewPreviews.hpp"
#include "MGKit/Media/Images/ImageThumbnails.hpp"
#include "MGKit/Transcript/MediaFile.hpp"
#include "MGUI/Media/ImageZoom.hpp"
#include "MGUI/Transcript/MediaSource.hpp"
#include "MGUI/Transcript/VideoFrames.hpp"
#include "MGKit/Transcript/VideoPosters.hpp"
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
    // Fitted, the button reads "Fit" while the percentage still reads "100%"; the two differ at
    // scale 1.
    EXPECT_EQ(z.fitTitle(), "Fit");
    EXPECT_EQ(z.percentage(), "100%");
    for (const auto& [scale, title] : steps) {
        z = z.zoomedIn();
        EXPECT_DOUBLE_EQ(z.scale, scale);
        EXPECT_EQ(z.fitTitle(), title);
    }
    // At the upper limit the state itself says that no further step is possible.
    EXPECT_FALSE(z.canZoomIn());

    // One change from a given state, with the scale and the pan expected after it; `what` names
    // the case in a failure message.
    struct Case {
        const char* what;
        ImageZoom from;
        std::function<ImageZoom(const ImageZoom&)> change;
        double scale;
        QPointF offset;
    };
    const QPointF pan(30, -12);
    // A step out divides by 1.5, so 1.5 becomes 1 and 3 becomes 2. Limits apply to the product: 3
    // × 4 = 12 stops at 8, and 2 × 0.4 = 0.8 stops at 1. Reaching 1 also clears the pan, as a
    // fitted picture has nowhere to move. A drag adds to the pan: (30, -12) and (10, 2) give (40,
    // -10).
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
        // Compared with a tolerance of a few units in the last place, since 3 × 1.2 in doubles is
        // not exactly 3.6.
        EXPECT_DOUBLE_EQ(after.scale, c.scale) << c.what;
        EXPECT_EQ(after.offset, c.offset) << c.what;
    }
}

// `shown` maps a point of the page to where it is drawn: its distance from the page's centre times
// the zoom and the pinch, then moved by the pan and the drag. The page size is needed to find that
// centre.
TEST(ImageZoom, ThePictureGrowsAboutThePageCentreAndSmallPicturesAreNotSmoothed) {
    const QSizeF page(800, 600);
    const QPointF centre(400, 300);
    for (double scale : {1.0, 2.5, 8.0}) {
        const ImageZoom z{scale, {}};
        // The centre is the fixed point: without a pan it stays in place at each scale.
        EXPECT_EQ(z.shown(centre, page), centre) << scale;
        // A corner moves outwards by the scale, the same on both sides.
        EXPECT_EQ(z.shown({0, 0}, page), centre - QPointF(400, 300) * scale) << scale;
        // At 2.5 the corner (800, 600) lands at (400 + 1000, 300 + 750) = (1400, 1050), and the
        // corner (0, 0) at (-600, -450).
        EXPECT_EQ(z.shown({800, 600}, page), centre + QPointF(400, 300) * scale) << scale;
    }
    // The pan, a pinch and a drag in progress add up.
    const ImageZoom panned{2, {10, 20}};
    // At the centre the scale has nothing to enlarge, so only the moves remain: (10, 20) + (5, 5)
    // = (15, 25). Neither of them is multiplied by the zoom or the pinch.
    EXPECT_EQ(panned.shown(centre, page, 1.5, {5, 5}), centre + QPointF(15, 25));
    // 100 points right of the centre become 100 × 2 × 1.5 = 300, and the pan is added after that:
    // (710, 320).
    EXPECT_EQ(panned.shown({500, 300}, page, 1.5), QPointF(400 + 300 + 10, 300 + 20));
    // The limit is 64 and belongs to the smoothed side: 63.9 is still drawn with hard pixels.
    EXPECT_FALSE(ImageZoom::smooths(32));
    EXPECT_FALSE(ImageZoom::smooths(63.9));
    EXPECT_TRUE(ImageZoom::smooths(64));
    EXPECT_TRUE(ImageZoom::smooths(4000));
}

// One view of MossyGecko.UI in a window of its own, offscreen.
struct LoneView {
    // The engine owns the window it loads, so `window` is a borrowed pointer that is good for as
    // long as this struct lives.
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    explicit LoneView(const QByteArray& qml, const QVariantMap& properties = {}) {
        prepareEngine(engine);
        // Initial properties reach only root objects created by a later load, so they have to be
        // set before `loadData`. Their names must be properties that the root Window declares.
        if (!properties.isEmpty()) engine.setInitialProperties(properties);
        engine.loadData(qml);
        // QML that does not load leaves no root object and `window` stays null, which is why the
        // tests assert on it before using the view.
        if (!engine.rootObjects().isEmpty()) window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    }
    // Looks the name up afresh at each call and gives null when there is no such item yet. Items
    // that are made late are therefore polled for with `spinUntil`.
    QQuickItem* item(const QString& name) const {
        return window ? qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), name)) : nullptr;
    }
    // The window's one view.
    QQuickItem* view() const {
        // Takes the first child of the content item whatever its name, for views whose object name
        // changes with their state.
        return window && !window->contentItem()->childItems().isEmpty() ? window->contentItem()->childItems().constFirst() : nullptr;
    }
};

// A window with an ImagePreview on the given local file. Its `retries` counter goes up with each
// `retryRequested`, so a test can see that a click on the failure view got as far as the preview's
// own signal.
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
        // The inner scope closes the file, and so flushes it, before the view opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes begin with the PNG signature, so the file looks like a PNG and fails only once
        // it is decoded.
        f.write("\x89PNG\r\n\x1a\n this is no picture");
    }
    LoneView view(previewOf(file));
    ASSERT_NE(view.window, nullptr);
    QQuickItem* failed = nullptr;
    // The failure view may not exist at first, so each poll looks it up again and asks for its
    // visibility only when it was found.
    ASSERT_TRUE(spinUntil([&] { return (failed = view.item("image-preview-failed")) && failed->isVisible(); }));
    EXPECT_FALSE(view.item("image-preview-zoom")->isVisible());
    auto* preview = view.item("preview");
    // Emits the button's signal directly, with no mouse event or position involved. The handlers
    // run within the call, so the counter can be read on the next line.
    QMetaObject::invokeMethod(failed, "clicked");
    EXPECT_EQ(preview->property("retries").toInt(), 1);
    // The same bad bytes fail again, and show the retry again.
    EXPECT_TRUE(spinUntil([&] { return failed->isVisible(); }));
    saveShot(view.window, "image-preview-failed.png");
}

TEST(ImagePreviewView, TheShortcutsAndDoubleClickZoomAndTheFitButtonShowsThePercentage) {
    QTemporaryDir dir;
    const auto file = dir.filePath("icon.png");
    // 32 pixels a side lies below the smoothing limit of 64, so the preview has to draw the
    // enlarged icon with hard pixels.
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    ASSERT_TRUE(icon.save(file));
    LoneView view(previewOf(file));
    ASSERT_NE(view.window, nullptr);
    auto* image = view.item("image-preview-image");
    ASSERT_TRUE(spinUntil([&] { return image->property("status").toInt() == 1; })); // Image.Ready
    EXPECT_FALSE(image->property("smooth").toBool()) << "a 32-point icon is enlarged without smoothing";
    // Shortcuts are matched for the active window, so the key clicks below have to wait until this
    // one is active.
    view.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.window));
    // The preview exposes its zoom state as an object; scale and offset are read from it by
    // property name.
    auto* zoom = view.item("preview")->property("zoom").value<QObject*>();
    auto* fit = view.item("image-preview-fit");
    // Reads the text from the button's content item, so the title checked is the one drawn. As a
    // lambda it reads it anew after each key.
    auto title = [&] { return fit->property("contentItem").value<QQuickItem*>()->property("text").toString(); };
    EXPECT_EQ(title(), "Fit");
    // Two steps from fitted: 1 × 1.5 × 1.5 = 2.25. The minus key below takes one back, to 1.5.
    QTest::keyClick(view.window, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(view.window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(zoom->property("scale").toDouble(), 2.25);
    EXPECT_EQ(title(), "225%");
    saveShot(view.window, "image-preview-zoomed.png");
    QTest::keyClick(view.window, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(zoom->property("scale").toDouble(), 1.5);
    QTest::keyClick(view.window, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(title(), "Fit");
    // The click lands on the centre of the 800 by 600 page. The picture was fitted again just
    // before, so it goes to 2.5 and not back to 1.
    QTest::mouseDClick(view.window, Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
    EXPECT_DOUBLE_EQ(zoom->property("scale").toDouble(), 2.5);
    EXPECT_EQ(zoom->property("offset").toPointF(), QPointF(0, 0));
}

TEST(VideoPreviewView, TheControlsCarryTheirIdentifiersAndTheTimeLabelsStartAtZero) {
    // The folder stays empty: `none.mp4` is never written. With `isCurrent: false` as well, the
    // state reads "waiting" and both times stay at zero.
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
    // The window has to be exposed before its picture is saved.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window));
    saveShot(view.window, "video-preview.png");
    auto* mute = view.item("video-controls-mute");
    auto* volume = view.item("video-controls-volume");
    // Muting moves the slider to 0 without losing the chosen volume: the second click brings back
    // 1.
    QMetaObject::invokeMethod(mute, "clicked");
    EXPECT_DOUBLE_EQ(volume->property("value").toDouble(), 0) << "muted, the volume slider shows 0";
    QMetaObject::invokeMethod(mute, "clicked");
    EXPECT_DOUBLE_EQ(volume->property("value").toDouble(), 1) << "unmuted, the chosen volume again";
}

// The sample clip plays in the viewer's video on the backend the app picks (this machine has no
// sound device): its time moves on from 0:00 and its length is read.
TEST(VideoPreviewView, APlayableClipPlaysOnTheAppsBackend) {
    // Declared before the view, so it is destroyed after it: the clip's folder is still there
    // while the player is being torn down. The other tests that load a file from a temporary
    // folder keep the same order.
    QTemporaryDir dir;
    QFile clip(dir.filePath("clip.avi"));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.write(sampleVideo(160, 90, 20, 10));
    // Closed before the view is made, so that the player finds the whole clip on disk.
    clip.close();
    LoneView view(QStringLiteral(R"(
        import QtQuick
        import MossyGecko.UI
        Window { width: 800; height: 600; visible: true
            VideoPreview { anchors.fill: parent; file: "%1" } })")
                      .arg(QUrl::fromLocalFile(clip.fileName()).toString())
                      .toUtf8());
    ASSERT_NE(view.window, nullptr);
    auto* state = view.item("video-preview-state");
    ASSERT_NE(state, nullptr);
    // Playing takes real time, hence a limit of 20 seconds; the wait ends as soon as the state
    // reads "played".
    EXPECT_TRUE(spinUntil([&] { return state->property("text").toString() == "played"; }, std::chrono::seconds(20)));
    EXPECT_FALSE(view.item("video-preview-failed")->isVisible());
    EXPECT_EQ(view.item("video-controls-duration")->property("text").toString(), "0:02");
}

// A failed item's retry view does not carry over to the next item the viewer shows.
TEST(MediaSourceState, AFailureBelongsToItsItem) {
    // Declared before the source, which is given a bare pointer to it, so the host outlives the
    // source.
    auto host = offlineHost();
    mgui::MediaSource source;
    source.setHost(host.get());
    source.setAttachmentId(QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001"));
    // The host is offline and holds no bytes for this id, so the load ends in a failure. It is
    // waited for, as it need not come within the call.
    ASSERT_TRUE(spinUntil([&] { return source.failed(); }));
    // Nothing to load the next item from: it has not failed, the last one did.
    source.setHost(nullptr);
    source.setAttachmentId(QStringLiteral("a1b2c3d4-0000-4000-8000-000000000002"));
    // Checked at once, with no wait: the change of id itself has to clear the old failure. With
    // the host gone, no new load can set it again in between.
    EXPECT_FALSE(source.failed());
    source.setHost(host.get());
    EXPECT_TRUE(spinUntil([&] { return source.failed(); })) << "the next item fails for itself";
}

// A host that is never connected, holding the given attachments' bytes and records.
struct HeldMedia {
    // One attachment to hold. Null `bytes` mean that only its record is known; `videoSize` is the
    // size that the record states, if it states one.
    struct File {
        std::string id;
        std::string mimeType;
        QByteArray bytes;
        std::optional<mg_proto::domain::MediaSize> videoSize = std::nullopt;
    };
    std::unique_ptr<mgkit::HostModel> host = offlineHost();
    // Works in two passes: the bytes go into a snapshot that is restored with a disconnected
    // state, then each file's record is remembered, including those without bytes. A file without
    // bytes gets a record of size 0.
    explicit HeldMedia(const std::vector<File>& files) {
        mgkit::HostSnapshot held;
        for (const auto& f : files)
            if (!f.bytes.isNull()) held.attachments[f.id] = f.bytes;
        host->restore(held, mgkit::ConnectionState::disconnected(QStringLiteral("offline")));
        for (const auto& f : files)
            host->remember(mgkit::Attachment{f.id, "file", f.mimeType, std::uint64_t(f.bytes.size()), "file", 1, f.videoSize});
    }
    // QML for one element bound to the window's `host`, with `more` as further property lines. The
    // host starts as null in the text, because a pointer cannot be written there; LoneHostView
    // hands it over as an initial property.
    QByteArray viewOf(const QString& element, const std::string& id, const QString& more = {}) const {
        return QStringLiteral(R"(
            import QtQuick
            import MossyGecko.UI
            Window { id: w; width: 800; height: 600; visible: true
                property HostModel host: null
                %1 { host: w.host; attachmentId: "%2"; %3 } })")
            .arg(element, QString::fromStdString(id), more)
            .toUtf8();
    }
};

// A picture of one colour encoded as PNG in memory, so the decoder gets a real file's bytes and
// nothing is written to disk.
QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 60));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// A LoneView whose window declares a `host` property. The host is borrowed: whatever owns it has
// to be declared before the view, so that it is destroyed after it.
struct LoneHostView : LoneView {
    LoneHostView(mgkit::HostModel* host, const QByteArray& qml) : LoneView(qml, {{"host", QVariant::fromValue(host)}}) {}
};

// The picture of a transcript row is the thumbnail decoded at the pixels it is drawn at, read
// from the shared cache; no file is written for it and the whole picture is never decoded here.
TEST(AttachmentImageView, ShowsTheCachedThumbnailAtItsDrawnSize) {
    // The box is 360 by 280. The photograph shrinks by the smaller of 360 / 1600 = 0.225 and 280 /
    // 1000 = 0.28, which gives 360 by 225. The thin picture shrinks by 280 / 2000 = 0.14 to 2.8
    // points wide, and its frame is raised to 48. `thumbnail` is the longer side of the drawn
    // frame.
    const struct {
        const char* name;
        QSize pixels;
        QSizeF drawn;
        int thumbnail;
        bool smooth;
    } cases[] = {
        {"a photograph, shrunk into the box", {1600, 1000}, {360, 225}, 360, true},
        {"a thin picture, widened to 48 points, its 20 points not smoothed", {20, 2000}, {48, 280}, 280, false},
        {"an icon, never enlarged, raised to 48 and not smoothed", {40, 40}, {48, 48}, 48, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case takes an id of its own, as the thumbnail cache is shared and outlives the
        // case; a repeated id could find a picture left by an earlier one.
        const std::string id = "6f1d2c3b-0000-4000-8000-00000000010" + std::to_string(n++);
        HeldMedia media({{id, "image/png", png(c.pixels.width(), c.pixels.height())}});
        LoneHostView view(media.host.get(), media.viewOf("AttachmentImageView", id, "maxWidth: 360; maxHeight: 280"));
        ASSERT_NE(view.window, nullptr);
        QQuickItem* shown = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (shown = view.item("attachment-image")) != nullptr; }));
        EXPECT_EQ(QSizeF(shown->width(), shown->height()), c.drawn);
        auto* picture = view.item("attachment-image-picture");
        ASSERT_NE(picture, nullptr);
        // The picture's address carries the id, the longer side in pixels and the corner radius,
        // so a change to one of them makes it a different image for QML.
        EXPECT_EQ(picture->property("source").toUrl().toString(),
                  QStringLiteral("image://mediathumbnail/%1/%2/r10").arg(QString::fromStdString(id)).arg(c.thumbnail))
            << "with its corners cut to the frame's radius";
        EXPECT_EQ(picture->property("smooth").toBool(), c.smooth);
        // Looked up with the id and size from the address above. The assertion comes first because
        // the entry is dereferenced after it.
        const auto cached = mgkit::ImageThumbnails::shared().cached({id, c.thumbnail});
        ASSERT_TRUE(cached);
        EXPECT_LE(std::max(cached->width(), cached->height()), c.thumbnail) << "decoded at the drawn size, not the file's";
        // The media folder may not be available, and then there is nothing to look into.
        if (const auto folder = mgkit::MediaFile::directory()) {
            EXPECT_FALSE(QDir(*folder).exists(QString::fromStdString(id))) << "no file is written for a transcript picture";
        }
        // The host already held the bytes, so showing the picture must not have asked for a read.
        EXPECT_TRUE(media.host->attachmentReads().empty());
    }
}

// Bytes that are no picture: the failure view and its retry, which fails again for the same bytes.
TEST(AttachmentImageView, BytesThatAreNoPictureShowTheRetry) {
    const std::string id = "6f1d2c3b-0000-4000-8000-000000000200";
    HeldMedia media({{id, "image/png", QByteArray("\x89PNG\r\n\x1a\n no picture here")}});
    LoneHostView view(media.host.get(), media.viewOf("AttachmentImageView", id));
    ASSERT_NE(view.window, nullptr);
    QQuickItem* failed = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (failed = view.item("media-load-failed")) && failed->isVisible(); }));
    // The picture item does not exist at all in this state, rather than being hidden.
    EXPECT_EQ(view.item("attachment-image"), nullptr);
    QMetaObject::invokeMethod(failed, "clicked");
    EXPECT_TRUE(spinUntil([&] { return failed->isVisible(); }));
}

// A video whose record states its size stands at its final size before any byte of its file is
// read; one whose record states none waits as a small spinner.
TEST(AttachmentVideoView, TakesItsSizeFromTheRecordBeforeTheFile) {
    const std::string sized = "6f1d2c3b-0000-4000-8000-000000000300", unsized = "6f1d2c3b-0000-4000-8000-000000000301";
    // Both files have null bytes, so a size on screen can come only from the record.
    HeldMedia media({{sized, "video/mp4", QByteArray(), mg_proto::domain::MediaSize{1280, 720}},
                     {unsized, "video/mp4", QByteArray()}});
    const struct {
        std::string id;
        // 1280 by 720 at 360 points wide is 202.5 high, rounded to 203. Without a stated size the
        // view is the 48 point square of the spinner.
        QSizeF size;
        bool placeholder;
    } cases[] = {{sized, {360, 203}, true}, {unsized, {48, 48}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A few screens away: the record only, never the file.
        LoneHostView view(media.host.get(), media.viewOf("AttachmentVideoView", c.id, "reach: 1"));
        ASSERT_NE(view.window, nullptr);
        // Taken as the window's one child, since its object name is itself one of the things
        // checked below.
        auto* v = view.view();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(QSizeF(v->width(), v->height()), c.size);
        EXPECT_EQ(view.item("attachment-video-placeholder")->isVisible(), c.placeholder);
        // Both are still in the loading state: the final size is there before the video is.
        EXPECT_EQ(v->objectName(), "attachment-video-loading");
    }
    EXPECT_TRUE(media.host->attachmentReads().empty()) << "no byte of either file was read";
}

// A video of 16:9 at 360 points stands at whole pixels, its poster to the frame's edges: no line
// of the frame's black under the picture.
TEST(AttachmentVideoView, ThePosterCoversTheFrameToItsBottomEdge) {
    const std::string id = "6f1d2c3b-0000-4000-8000-000000000302";
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(QColor(40, 160, 90));
    // The posters are kept for the whole process, so the test starts from none and clears its own
    // at the end, lest another test find it.
    mgkit::VideoPosters::clear();
    // Kept before the view is made. The attachment has no bytes, so the poster is the one source
    // of a picture here.
    mgkit::VideoPosters::keep(id, mgkit::VideoPoster{"/media/clip.mp4", mgui::frameOf(frame)});
    HeldMedia media({{id, "video/mp4", QByteArray(), mg_proto::domain::MediaSize{1920, 1080}}});
    LoneHostView view(media.host.get(), media.viewOf("AttachmentVideoView", id, "x: 20; y: 20; reach: 1"));
    ASSERT_NE(view.window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.window));
    auto* v = view.view();
    ASSERT_NE(v, nullptr);
    // More than 100 points high means that the view has left the 48 point spinner and taken its
    // size from the record.
    ASSERT_TRUE(spinUntil([&] { return v->property("hasPoster").toBool() && v->height() > 100; }));
    // 360 × 1080 / 1920 is 202.5; left at that, the frame would end in the middle of a pixel row.
    EXPECT_EQ(v->height(), std::round(v->height()));
    QImage shot;
    // The poster may be drawn some frames after the view reports it, so the window is grabbed
    // until the pixel at the middle is green. The poster's green is 160 and the frame's black is
    // 0; 120 leaves room for small shifts in colour.
    ASSERT_TRUE(spinUntil([&] {
        shot = view.window->grabWindow();
        return !shot.isNull() && shot.pixelColor(QPoint(20 + int(v->width() / 2), 20 + int(v->height() / 2))).green() > 120;
    }));
    // The grabbed picture is in device pixels while the view's sizes are in points, so the
    // positions along the edge are multiplied by this ratio.
    const qreal scale = shot.devicePixelRatio();
    // The view starts at y = 20. At a ratio of 1 and a height of 203 the last row is 20 + 203 - 1
    // = 222.
    const int bottom = int((20 + v->height()) * scale) - 1;
    // Past the rounded corners, along the last row of pixels.
    for (int x = int((20 + 16) * scale); x < int((20 + v->width() - 16) * scale); x += 7) {
        const QColor c = shot.pixelColor(x, bottom);
        // An assertion, not an expectation, so a dark edge is reported once and not again for each
        // pixel along it.
        ASSERT_GT(c.green(), 120) << "at " << x << ": " << c.name().toStdString();
    }
    mgkit::VideoPosters::clear();
}

// The media viewer open in a window of its own, over the window's `host` and `viewerModel`.
constexpr const char* viewerWindow = R"(
    import QtQuick
    import MossyGecko.UI
    Window { id: w; width: 1000; height: 700; visible: true
        property HostModel host: null
        property MediaViewerModel viewerModel: null
        MediaViewer { host: w.host; model: w.viewerModel; Component.onCompleted: open() } })";

// The viewer's round buttons draw their white symbols on a dark disc (on the style's light fill
// they were blank circles), each named for the screen reader; the page buttons follow the index.
TEST(MediaViewerButtons, ShowTheirSymbolsOnADarkDiscWithTheirNames) {
    // The sample comes first, as the view borrows both its host and the viewer's model.
    MediaSample sample;
    auto* model = sample.openViewer(0);
    LoneView view(viewerWindow, {{"host", QVariant::fromValue(sample.host())}, {"viewerModel", QVariant::fromValue(model)}});
    ASSERT_NE(view.window, nullptr);
    const struct {
        const char* name;
        const char* label;
        const char* symbol;
    } buttons[] = {{"media-share", "Show in Folder", "folder"},
                   {"image-preview-close", "Close", "xmark"},
                   {"media-viewer-next", "Next", "chevron.right"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        QQuickItem* button = nullptr;
        // The viewer opens itself once the window is complete, so its buttons are waited for.
        ASSERT_TRUE(spinUntil([&] { return (button = view.item(b.name)) != nullptr; }));
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->property("label").toString(), b.label);
        EXPECT_EQ(button->property("symbol").toString(), b.symbol);
        auto* background = button->property("background").value<QQuickItem*>();
        ASSERT_NE(background, nullptr);
        const auto fill = background->property("color").value<QColor>();
        // Lightness runs from 0 for black to 1 for white.
        EXPECT_LT(fill.lightnessF(), 0.4) << "a dark disc under the white symbol";
    }
    EXPECT_FALSE(view.item("media-viewer-previous")->isVisible()) << "nothing before the first item";
    // The second item is the last one and a video, so the two page buttons swap their visibility
    // and the close button goes by the video page's identifier.
    model->next();
    EXPECT_TRUE(view.item("media-viewer-previous")->isVisible());
    EXPECT_FALSE(view.item("media-viewer-next")->isVisible());
    EXPECT_NE(view.item("video-preview-close"), nullptr) << "a video page's close identifier";
}

// Paging through the viewer turns its page's inputs one at a time; the file a page reports comes
// after they settle, for the page it belongs to, and writes nothing back into the bindings that
// turn the page (a "Binding loop" on the source's attachment id before).
TEST(MediaViewerPaging, ReportsEachPagesOwnFileWithoutABindingLoop) {
    // Declared first, so that warnings given while the window loads are caught too.
    WarningsCaught warnings;
    MediaSample sample;
    auto* model = sample.openViewer(0);
    LoneView view(viewerWindow, {{"host", QVariant::fromValue(sample.host())}, {"viewerModel", QVariant::fromValue(model)}});
    ASSERT_NE(view.window, nullptr);
    // In the order of the viewer's items, so an index picks the title expected for it.
    const char* titles[] = {"sunset.png", "login-loop.avi"};
    for (int round = 0; round < 3; ++round) {
        // The viewer opens on item 0, so beginning with 1 makes each of the six calls a real turn
        // of the page.
        for (int i : {1, 0}) {
            model->setIndex(i);
            ASSERT_TRUE(spinUntil([&] { return model->title() == titles[i]; })) << model->title().toStdString();
            // A late report from the page just left would arrive in this pause and replace the
            // title, which is then checked a second time.
            mgkit::testing::spinFor(std::chrono::milliseconds(50));
            EXPECT_EQ(model->title(), titles[i]) << "the page's own file, not the one before";
        }
    }
    EXPECT_TRUE(warnings.containing("Binding loop").isEmpty()) << warnings.containing("Binding loop").join("\n").toStdString();
    // Wider than the check above: a warning of another kind that names the viewer's QML file fails
    // the test too.
    EXPECT_TRUE(warnings.containing("MediaViewer.qml").isEmpty()) << warnings.containing("MediaViewer.qml").join("\n").toStdString();
}

} // namespace
} // namespace mgdesktop::testing
