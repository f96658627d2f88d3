// Read back through a long chat in the real window with the threaded render loop, earlier pages
// coming in, every frame is read as it is taken for drawing: each row the viewport meets is built
// and its content made, whatever the gesture (a wheel at a reading pace, a fling, the scroll bar
// dragged, a resize while a page comes in), and no row in view moves while the person does
// nothing; a view not pinned to the end after a prompt, while its turn streams, is a fault.
#include <atomic>
#include <map>
#include <mutex>

#include <QElapsedTimer>
#include <QWheelEvent>

#include "road/road_fixture.hpp"

namespace mgdesktop::testing {
namespace {

// What each frame shows of the transcript, read at the frame's sync, where the GUI thread waits
// for the render thread. A frame is faulty when a row that meets the viewport is drawn blank (a
// stand-in still being built, a parked row, a row whose content is not made), and so is one in
// which a row in view moved since the last frame while the view was at rest and not following
// the end. Counted too: the frames that hid a row in view.
class RowsDrawn {
public:
    RowsDrawn(QQuickWindow* window, QQuickItem* flick, const mgkit::ChatTranscriptModel* model) : flick_(flick), model_(model) {
        stack_ = rowStackIn(flick);
        EXPECT_NE(stack_, nullptr);
        clock_.start();
        connection_ = QObject::connect(window, &QQuickWindow::beforeSynchronizing, &context_, [this] { look(); },
                                       Qt::DirectConnection);
        // A resize is the person's when it reaches the view, not when it was asked for: on a
        // loaded machine that came long after, and the rows taking their new heights then
        // counted as moving at rest.
        for (auto sig : {&QQuickItem::widthChanged, &QQuickItem::heightChanged})
            QObject::connect(flick, sig, &context_, [this] { lastInput_ = clock_.elapsed(); });
    }
    ~RowsDrawn() { QObject::disconnect(connection_); }
    // The person acts now (and the view may move for a while after).
    void acting() {
        lastInput_ = clock_.elapsed();
        ++acts_;
    }
    int acts() const { return acts_; }
    int frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // What was wrong since the last call, and in how many frames; empty when nothing was.
    std::string faults() {
        std::lock_guard lock(mutex_);
        std::string out;
        if (blank_ > 0) out += std::to_string(blank_) + " of " + std::to_string(frames_ - framesBefore_) + " frames drew a blank row in view, first " + firstBlank_ + "\n";
        if (moved_ > 0) out += std::to_string(moved_) + " frames at rest moved a row in view, first " + firstMoved_ + "\n";
        if (hidden_ > 0) out += std::to_string(hidden_) + " frames hid a row in view, first " + firstHidden_ + "\n";
        totalBlank_ += blank_;
        totalMoved_ += moved_;
        blank_ = moved_ = hidden_ = 0;
        firstBlank_.clear();
        firstMoved_.clear();
        firstHidden_.clear();
        framesBefore_ = frames_;
        return out;
    }
    int totalBlank() const { return totalBlank_ + blank_; }
    int totalMoved() const { return totalMoved_ + moved_; }

private:
    void look() {
        if (!stack_) return;
        const double height = flick_->height();
        // Still for a while after the person's last input, and the view not moving by itself.
        const bool rest = clock_.elapsed() - lastInput_ > 400 && !flick_->property("moving").toBool() &&
                          !flick_->property("dragging").toBool() && !model_->isPinnedToBottom();
        std::string blank, moved, hidden;
        std::map<QQuickItem*, Edges> seen;
        // What took another height since the last frame, and where: a row moving at rest is
        // told with the rows whose heights moved it.
        std::string resized;
        int resizedMore = 0;
        std::map<QQuickItem*, double> heights;
        for (auto* row : stack_->childItems()) {
            const double h = row->height();
            heights.emplace(row, h);
            const auto was = lastHeights_.find(row);
            if (was != lastHeights_.end() && std::abs(was->second - h) <= 0.5) continue;
            if (resized.size() > 2000) {
                ++resizedMore;
                continue;
            }
            const double top = row->mapToItem(flick_, QPointF(0, 0)).y();
            resized += " " + (row->objectName().isEmpty() ? std::string("a stand-in") : row->objectName().toStdString()) +
                       (row->property("parked").toBool() ? " (parked)" : "") + " at " + std::to_string(int(top)) + " " +
                       (was == lastHeights_.end() ? std::string("new") : std::to_string(int(was->second))) + " to " + std::to_string(int(h)) + ";";
        }
        lastHeights_ = std::move(heights);
        if (resizedMore > 0) resized += " and " + std::to_string(resizedMore) + " more;";
        for (auto* row : stack_->childItems()) {
            if (row->height() <= 0) continue;
            const double top = row->mapToItem(flick_, QPointF(0, 0)).y();
            if (top + row->height() <= 0 || top >= height) continue;
            const bool builtRow = row->objectName().startsWith(QStringLiteral("transcript-row-"));
            // A row hidden by the stack's cull inside the viewport is counted apart: it is the
            // cull's, not what the stack builds.
            if (!row->isVisible()) {
                hidden += " at " + std::to_string(int(top)) + " h " + std::to_string(int(row->height())) + ";";
                continue;
            }
            const char* what = row->property("parked").toBool()            ? "parked"
                               : !builtRow                                   ? "being built"
                               : row->property("natural").toDouble() <= 0    ? "without its content"
                                                                             : nullptr;
            if (what) blank += std::string(" ") + (builtRow ? row->objectName().toStdString() + " " : "") + what +
                               (builtRow ? " (kept " + std::to_string(int(row->property("keptHeight").toDouble())) + ", held " +
                                               std::to_string(int(row->property("heldHeight").toDouble())) + ", estimated " +
                                               std::to_string(int(row->property("estimatedHeight").toDouble())) +
                                               (row->property("isParked").toBool() ? ", its state parked" : "") +
                                               (row->property("inView").toBool() ? ", told in view" : ", not told in view") + ")"
                                         : "") + " at " + std::to_string(int(top)) + " h " + std::to_string(int(row->height())) + ";";
            if (!builtRow) continue;
            // A row taking another height keeps one of its edges (the row over the viewport's top
            // grows upwards, the rows under it stay); a row moved has moved both.
            const Edges at{top, top + row->height()};
            seen.emplace(row, at);
            if (const auto was = last_.find(row); rest && lastRest_ && was != last_.end() &&
                std::abs(was->second.top - at.top) > 1 && std::abs(was->second.foot - at.foot) > 1)
                moved += " " + row->objectName().toStdString() + " " + std::to_string(int(was->second.top)) + " to " + std::to_string(int(at.top)) + ";";
        }
        const double contentY = flick_->property("contentY").toDouble(), contentHeight = flick_->property("contentHeight").toDouble(),
                     firstRowY = stack_->property("firstRowY").toDouble();
        const auto where = " (contentY " + std::to_string(int(contentY)) + " of " + std::to_string(int(contentHeight)) + ", first row at " +
                           std::to_string(int(firstRowY)) + "; the frame before " + std::to_string(int(lastContentY_)) + " of " +
                           std::to_string(int(lastContentHeight_)) + ", " + std::to_string(int(lastFirstRowY_)) + ")";
        lastContentY_ = contentY;
        lastContentHeight_ = contentHeight;
        lastFirstRowY_ = firstRowY;
        std::lock_guard lock(mutex_);
        ++frames_;
        last_ = std::move(seen);
        lastRest_ = rest;
        if (!blank.empty() && blank_++ == 0) firstBlank_ = "frame " + std::to_string(frames_) + ":" + blank + where;
        if (!hidden.empty() && hidden_++ == 0) firstHidden_ = "frame " + std::to_string(frames_) + ":" + hidden + where;
        if (!moved.empty() && moved_++ == 0)
            firstMoved_ = "frame " + std::to_string(frames_) + ":" + moved + where + "; rows that took other heights:" +
                          resized + (lastResized_.empty() ? "" : "; the frame before:" + lastResized_.substr(0, 1000));
        lastResized_ = std::move(resized);
    }

    QQuickItem* flick_;
    const mgkit::ChatTranscriptModel* model_;
    QQuickItem* stack_ = nullptr;
    QObject context_;
    QMetaObject::Connection connection_;
    QElapsedTimer clock_;
    std::atomic<qint64> lastInput_{0};
    int acts_ = 0;
    mutable std::mutex mutex_;
    struct Edges {
        double top, foot;
    };
    std::map<QQuickItem*, Edges> last_;
    std::map<QQuickItem*, double> lastHeights_;
    std::string lastResized_;
    bool lastRest_ = false;
    double lastContentY_ = 0, lastContentHeight_ = 0, lastFirstRowY_ = 0;
    int frames_ = 0, framesBefore_ = 0, blank_ = 0, moved_ = 0, hidden_ = 0, totalBlank_ = 0, totalMoved_ = 0;
    std::string firstBlank_, firstMoved_, firstHidden_;
};

TEST_F(ThreadedRoad, EveryRowInTheViewportIsDrawnWholeAsEarlierPagesComeIn) {
    auto* model = openLongChat(180, 2);
    ASSERT_NE(model, nullptr);
    auto* flick = shown("chat-transcript");
    ASSERT_NE(flick, nullptr);
    RowsDrawn drawn(window_, flick, model);
    QElapsedTimer clock;
    clock.start();
    const auto centre = [&] { return flick->mapToScene(QPointF(flick->width() / 2, flick->height() / 2)); };
    const auto wheel = [&](int notches) {
        drawn.acting();
        const QPointF at = centre();
        QWheelEvent event(at, window_->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Stamped as the display stamps it: the view's scroll speed is the wheel's over time.
        event.setTimestamp(ulong(clock.elapsed()));
        QCoreApplication::sendEvent(window_, &event);
    };
    // A notch every `everyMs`.
    qint64 next = 0;
    const auto paced = [&](int everyMs, int notches) {
        if (clock.elapsed() < next) return;
        next = clock.elapsed() + everyMs;
        wheel(notches);
    };
    // Once a page came in, on a while at rest: what the rows above do as they take their heights.
    const auto rests = [&] {
        EXPECT_TRUE(spinUntil([&] { return !flick->property("moving").toBool(); }, 20s)) << [&] {
            // What keeps it moving, over a few frames.
            std::string out;
            for (int i = 0; i < 12; ++i) {
                out += " contentY " + std::to_string(flick->property("contentY").toDouble()) + " of " +
                       std::to_string(int(flick->property("contentHeight").toDouble())) + ", flicking " +
                       std::to_string(flick->property("flicking").toBool()) + ", dragging " + std::to_string(flick->property("dragging").toBool()) +
                       ", velocity " + std::to_string(flick->property("verticalVelocity").toDouble()) + ", aimed " +
                       std::to_string(flick->parentItem()->property("aimedVelocity").toDouble()) + ", pinned " +
                       std::to_string(model->isPinnedToBottom()) + ", scrolling " + std::to_string(model->scrollState().isUserScrolling) + ";";
                mgkit::testing::spinFor(50ms);
            }
            return out;
        }();
        mgkit::testing::spinFor(1500ms);
    };
    // `act` tried every 16 ms until an earlier page came in and the person acted `after` more
    // times: counted in acts, not in tries, a loaded machine's slow tries read no further back.
    const auto untilAPageCame = [&](const char* what, int after, const std::function<void()>& act) {
        ASSERT_TRUE(model->hasEarlier()) << what << ": the chat has no page left";
        const int rows = model->rowCount();
        int since = -1;
        const bool came = spinUntil([&] {
            act();
            mgkit::testing::spinFor(16ms);
            if (since < 0 && model->rowCount() > rows) since = drawn.acts();
            return since >= 0 && drawn.acts() - since >= after;
        }, 60s);
        ASSERT_TRUE(came) << what << ": no page came in: " << model->rowCount() << " rows, the view at "
                          << flick->property("contentY").toDouble() << " of " << flick->property("contentHeight").toDouble()
                          << ", near the top " << model->scrollState().isNearTop << "\n" << drawn.faults();
    };
    // A blank row (a parked or unbuilt one too) and a row moving at rest are faults; a row
    // hidden in view is printed.
    std::string faults;
    const auto note = [&](const char* what) {
        const auto f = drawn.faults();
        std::printf("%s (%d rows, %s): %s\n", what, model->rowCount(), model->hasEarlier() ? "pages left" : "no page left",
                    f.empty() ? "every frame whole" : f.c_str());
        if (f.find("blank row") != std::string::npos || f.find("at rest moved") != std::string::npos)
            faults += std::string(what) + ":\n" + f;
    };

    // A wheel at a reading pace: a notch every 40 ms, on for 60 notches after the page came.
    ASSERT_NO_FATAL_FAILURE(untilAPageCame("the wheel", 60, [&] { paced(40, 1); }));
    rests();
    note("a wheel at a reading pace");

    // Flings up, one after the other.
    int tick = 0;
    ASSERT_NO_FATAL_FAILURE(untilAPageCame("flings", 3, [&] {
        if (++tick % 12) return;
        drawn.acting();
        QMetaObject::invokeMethod(flick, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, 4000));
    }));
    rests();
    note("flings");

    // The scroll bar's handle dragged to the top, a few pixels a step.
    std::vector<QQuickItem*> bars;
    std::function<void(QQuickItem*)> findBar = [&](QQuickItem* item) {
        if (item->inherits("QQuickScrollBar")) bars.push_back(item);
        for (auto* c : item->childItems()) findBar(c);
    };
    findBar(flick->parentItem());
    ASSERT_EQ(bars.size(), 1u);
    auto* bar = bars[0];
    // Dragged down a little first: the page comes once the handle reaches the top.
    const auto handle = [&] {
        auto* h = bar->property("contentItem").value<QQuickItem*>();
        return h ? h->mapToScene(QPointF(h->width() / 2, h->height() / 2)).toPoint() : QPoint();
    };
    QPoint at = handle();
    QTest::mouseMove(window_, at);
    QTest::mousePress(window_, Qt::LeftButton, {}, at);
    for (int i = 0; i < 10; ++i) {
        // Each move is the person's: ten of them outlast the rest's wait on a loaded machine.
        drawn.acting();
        at.ry() += 4;
        QTest::mouseMove(window_, at);
        mgkit::testing::spinFor(16ms);
    }
    ASSERT_NO_FATAL_FAILURE(untilAPageCame("the scroll bar", 20, [&] {
        drawn.acting();
        at.ry() = std::max(int(bar->mapToScene(QPointF(0, 0)).y()), at.y() - 3);
        QTest::mouseMove(window_, at);
    }));
    // Let go: the rows the press held stand where the chat puts them.
    drawn.acting();
    QTest::mouseRelease(window_, Qt::LeftButton, {}, at);
    rests();
    note("the scroll bar dragged");

    // The window resized while a page comes in, the wheel turning.
    const QSize sizes[] = {{1100, 640}, {900, 760}, {1250, 560}};
    int resizes = 0, since = -1;
    ASSERT_NO_FATAL_FAILURE(untilAPageCame("resizes", 10, [&] {
        paced(40, 2);
        if (model->rowCount() > 0 && flick->property("contentY").toDouble() < 2 * flick->height() && since++ < 12) {
            drawn.acting();
            window_->resize(sizes[++resizes % std::size(sizes)]);
        }
    }));
    window_->resize(sizes[0]);
    drawn.acting();
    rests();
    EXPECT_GT(resizes, 0);
    note("resized while a page came in");

    // A turn streaming at the end meanwhile, the wheel turning up from where the prompt took the
    // view; watched from there.
    // The person sends it: the view's jump to the end is theirs.
    drawn.acting();
    await(host_->prompt(chatId_, {mg_proto::domain::PromptContent{mg_proto::domain::prompt::Text{"Write it up"}}}));
    ASSERT_TRUE(spinUntil([&] { return host_->sessions().at(chatId_).activity == mgkit::AgentActivity::Working; }));
    // Pinned to the end, and kept there as the turn streams.
    EXPECT_TRUE(spinUntil([&] { return model->isPinnedToBottom(); }, 60s)) << "the prompt did not pin the view to the end";
    int unpinned = 0;
    const int streamedFrom = drawn.frames();
    spinUntil([&] {
        if (!model->isPinnedToBottom()) ++unpinned;
        return drawn.frames() > streamedFrom + 60;
    }, 60s);
    EXPECT_EQ(unpinned, 0) << "the view left the end by itself while the turn streamed";
    EXPECT_EQ(host_->sessions().at(chatId_).activity, mgkit::AgentActivity::Working) << "the turn ended before it was watched";
    rests();
    note("the prompt's jump to the end");
    ASSERT_NO_FATAL_FAILURE(untilAPageCame("the streaming turn", 40, [&] {
        paced(16, 2);
    }));
    EXPECT_EQ(host_->sessions().at(chatId_).activity, mgkit::AgentActivity::Working) << "the turn ended before the page came in";
    rests();
    note("while a turn streamed");

    std::printf("rows_drawn_frames %d\nrows_drawn_blank_frames %d\nrows_drawn_moved_frames %d\n", drawn.frames(),
                drawn.totalBlank(), drawn.totalMoved());
    EXPECT_EQ(faults, "");
    EXPECT_GT(drawn.frames(), 200);
    shot("road-20-rows-drawn");
}

} // namespace
} // namespace mgdesktop::testing
