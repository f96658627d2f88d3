// A transcript row waits for a frame before it rises, and a tool group's new call for the first
// frame that shows it. A row or a group that goes before that frame, in it or after it leaves
// nothing behind: no handler on the window (counted on the window itself), no warning in the
// frames drawn after.
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QPointer>

#include "client_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using namespace std::chrono_literals;
using mgkit::testing::spinUntil;

// A window that tells how many handlers its frames have.
class FrameProbeWindow : public QQuickWindow {
    Q_OBJECT

public:
    int frameHandlers() const { return receivers(SIGNAL(afterAnimating())); }
};

constexpr const char* maker = R"(
    import QtQuick
    import MossyGecko.UI
    import FrameProbe
    FrameProbeWindow {
        width: 700; height: 500; visible: true
        // Lets its content be seen, or clips it all away.
        Item {
            id: holder
            objectName: "holder"
            width: 680
            height: 480
            clip: true
        }
        TranscriptComponents { id: rowComponents }
        Component {
            id: row
            TranscriptRow {
                width: 640
                rowId: "r1"; entryId: "e1"; view: "notice"
                details: ({ text: "The chat was stopped.", symbol: "stop.circle" })
                rowState: null; appears: true; isRevealed: false; isStreaming: false; isThinking: false
                isGroupOpen: false; canFork: false; forkSeq: undefined; estimatedHeight: -1
                components: rowComponents
                moves: true
            }
        }
        Component {
            id: group
            ToolGroupView {
                width: 640
                isOpen: true
                details: ({ header: "shown", headline: "Used 2 tools", state: "completed",
                            calls: [{ id: "c1", identifier: "tool-call-c1", title: "Read a.txt", state: "completed" },
                                    { id: "c2", identifier: "tool-call-c2", title: "Read b.txt", state: "completed" }] })
                transcript: ({ isPacing: true, canReply: false, openedMediaSources: [], stepDuration: 0.22,
                               isToolCallExpanded: function(id) { return false; } })
            }
        }
        function make(kind) { return (kind === "row" ? row : group).createObject(holder); }
    })";

class TranscriptFrameWaits : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qmlRegisterType<FrameProbeWindow>("FrameProbe", 1, 0, "FrameProbeWindow"); }
    void SetUp() override {
        engine_ = std::make_unique<QQmlApplicationEngine>();
        prepareEngine(*engine_);
        engine_->loadData(maker);
        ASSERT_FALSE(engine_->rootObjects().isEmpty());
        window_ = qobject_cast<FrameProbeWindow*>(engine_->rootObjects().constFirst());
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        holder_ = qobject_cast<QQuickItem*>(findItemNamed(window_->contentItem(), "holder"));
        ASSERT_NE(holder_, nullptr);
        QObject::connect(window_, &QQuickWindow::afterAnimating, window_, [this] { ++frames_; });
        ASSERT_TRUE(drawFrames(2));
    }
    void TearDown() override { engine_.reset(); }
    // `n` more frames, each asked for.
    bool drawFrames(int n) {
        for (int i = 0; i < n; ++i) {
            const int before = frames_;
            window_->update();
            if (!spinUntil([&] { return frames_ > before; }, 10s)) return false;
        }
        return true;
    }
    QQuickItem* make(const char* kind) {
        QVariant made;
        QMetaObject::invokeMethod(window_, "make", Q_RETURN_ARG(QVariant, made), Q_ARG(QVariant, QString::fromLatin1(kind)));
        return qobject_cast<QQuickItem*>(made.value<QObject*>());
    }
    // Whether the made view waits for a frame now: the row before its rise, the group's calls
    // before one frame shows them.
    static bool waits(QQuickItem* made, const char* kind) {
        if (QLatin1String(kind) == QLatin1String("row")) return made->property("riseWaits").toBool();
        auto* call = findItemNamed(made, "tool-call-c1");
        return call && call->property("appearance").toDouble() == 0;
    }

    std::unique_ptr<QQmlApplicationEngine> engine_;
    FrameProbeWindow* window_ = nullptr;
    QQuickItem* holder_ = nullptr;
    int frames_ = 0;
};

TEST_F(TranscriptFrameWaits, AViewGoneBeforeInOrAfterItsFrameLeavesNoHandlerAndNoWarning) {
    enum class Gone { beforeTheFrame, inTheFrame, afterTheFrame };
    struct Case {
        const char* kind;
        Gone gone;
    };
    const Case cases[] = {{"row", Gone::beforeTheFrame},   {"row", Gone::inTheFrame},   {"row", Gone::afterTheFrame},
                          {"group", Gone::beforeTheFrame}, {"group", Gone::inTheFrame}, {"group", Gone::afterTheFrame}};
    const int handlers = window_->frameHandlers();
    for (const auto& c : cases) {
        const auto label = std::string(c.kind) + " " + std::to_string(int(c.gone));
        WarningsCaught warnings;
        // A group's calls show only where the group is let through; the row is shown anyway.
        holder_->setHeight(c.gone == Gone::afterTheFrame ? 480 : 0);
        // Connected before the view's wait, so it runs first in the frame.
        QPointer<QQuickItem> made;
        const auto inFrame = QObject::connect(window_, &QQuickWindow::afterAnimating, window_, [&] {
            if (c.gone == Gone::inTheFrame) delete made.data();
        });
        made = make(c.kind);
        ASSERT_TRUE(made) << label;
        ASSERT_TRUE(waits(made, c.kind)) << label << ": no wait for a frame";
        EXPECT_GT(window_->frameHandlers(), handlers + 1) << label;
        if (c.gone == Gone::beforeTheFrame) delete made.data();
        ASSERT_TRUE(drawFrames(1)) << label;
        if (c.gone == Gone::afterTheFrame) {
            // A group's row opens over a few frames before they show its calls.
            for (int i = 0; i < 20 && made && waits(made, c.kind); ++i) ASSERT_TRUE(drawFrames(1)) << label;
            ASSERT_TRUE(made) << label;
            EXPECT_FALSE(waits(made, c.kind)) << label << ": the frames that showed it did not end the wait";
            delete made.data();
        }
        EXPECT_FALSE(made) << label;
        QObject::disconnect(inFrame);
        ASSERT_TRUE(drawFrames(5)) << label;
        EXPECT_EQ(window_->frameHandlers(), handlers) << label << ": a handler stays on the window's frames";
        EXPECT_EQ(warnings.seen(), QStringList()) << label;
    }
}

} // namespace
} // namespace mgdesktop::testing

#include "transcript_frame_waits_test.moc"
