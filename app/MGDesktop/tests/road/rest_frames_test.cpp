// A window at rest draws no frame: chats of several lengths and kinds, opened in a fresh app and
// left alone in the real window with the threaded render loop, at their end and mid-way, swap no
// frame once what they show has settled.
#include <atomic>
#include <memory>

#include <QElapsedTimer>
#include <QQuickItem>
#include <QWheelEvent>

#include "picture_steps.hpp"
#include "road/road_fixture.hpp"

namespace mgdesktop::testing {
namespace {

class RestFrames : public ThreadedRoad {
protected:
    // Frames swapped over `span`, counted on the render thread: a render-thread animation swaps
    // frames without the GUI thread taking part.
    int swappedOver(std::chrono::milliseconds span) {
        const auto swapped = std::make_shared<std::atomic<int>>(0);
        const auto counting =
            QObject::connect(window_, &QQuickWindow::frameSwapped, window_, [swapped] { ++*swapped; }, Qt::DirectConnection);
        QTest::qWait(int(span.count()));
        QObject::disconnect(counting);
        return *swapped;
    }
    // Whether the window comes to rest, two seconds without a frame, within a generous while for
    // what was shown last to settle; the frames of the last two seconds looked at when it does not.
    bool comesToRest(int& lastFrames) {
        return spinUntil([&] { return (lastFrames = swappedOver(2000ms)) == 0; }, 40s);
    }
    // The chat's view, once it shows the chat loaded and its reveal is through.
    mgkit::ChatTranscriptModel* show(const std::string& chatId) {
        screen()->select(QStringLiteral("session:") + QString::fromStdString(chatId));
        mgkit::ChatTranscriptModel* model = nullptr;
        spinUntil([&] {
            model = transcriptOf(WorkspaceTab::session(chatId));
            return model && !model->isLoading() && !model->pacer().isStepping();
        }, 60s);
        return model;
    }
};

// Chats a person leaves open: short turns with earlier pages waiting above, pictures the agent
// sent, and one long turn of texts and finished tool calls, at its end and read back to its middle.
TEST_F(RestFrames, ChatsOfEveryLengthAtRestSwapNoFrame) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    // Each chat's agent starts on the script as it is when the chat is made.
    constexpr int shortTurns = 30;
    std::string script;
    for (int i = 0; i < shortTurns; ++i) script += std::string(i ? "," : "") + R"([{"text": "Part )" + std::to_string(i) + R"( is done."}])";
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": [)" + script + "]}"));
    const auto repo = gitRepository(box_.path() + "/gecko");
    await(host_->addProject(repo.toStdString()));
    ASSERT_TRUE(spinUntil([&] { return host_->workspaces().size() == 1; }));
    const auto workspace = host_->workspaces().begin()->second;
    const auto shortChat = await(host_->createSession(workspace.id, "scripted", std::nullopt)).id;
    ASSERT_NO_FATAL_FAILURE(playTurns(shortChat, shortTurns));
    const auto pictures = pictureSteps(6, 40);
    ASSERT_FALSE(pictures.empty());
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": [[)" + pictures + "]]}"));
    const auto pictureChat = await(host_->createSession(workspace.id, "scripted", std::nullopt)).id;
    ASSERT_NO_FATAL_FAILURE(playTurns(pictureChat, 1));
    std::string longTurn;
    for (int i = 0; i < 1500; ++i) {
        const auto n = std::to_string(i);
        longTurn += std::string(i ? "," : "") + R"({"text": "Step )" + n + R"( reads well."},)" +
                    R"({"toolCall": {"toolCallId": "t)" + n + R"(", "title": "Read part )" + n + R"(", "kind": "read", "status": "completed"}})";
    }
    ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": [[)" + longTurn + "]]}"));
    const auto longChat = await(host_->createSession(workspace.id, "scripted", std::nullopt)).id;
    ASSERT_NO_FATAL_FAILURE(playTurns(longChat, 1));

    // As a person comes back to them: a fresh app, the caret resting soon.
    closeWindow();
    ASSERT_NO_FATAL_FAILURE(openWindow());
    window_->resize(1100, 640);
    ASSERT_NE(app_->caretRest(), nullptr);
    app_->caretRest()->setRestAfter(1s);
    ASSERT_TRUE(click("workspace-row-main"));
    ASSERT_TRUE(spinUntil([&] { return screen() != nullptr; }));
    int frames = -1;

    auto* model = show(shortChat);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->hasEarlier());
    EXPECT_TRUE(comesToRest(frames)) << "the short turns at their end: " << frames << " frames in the last 2 s";

    ASSERT_NE(show(pictureChat), nullptr);
    EXPECT_NE(shown("attachment-image", 30s), nullptr);
    EXPECT_TRUE(comesToRest(frames)) << "the pictures: " << frames << " frames in the last 2 s";

    model = show(longChat);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->hasEarlier());
    EXPECT_TRUE(comesToRest(frames)) << "the long turn at its end: " << frames << " frames in the last 2 s";

    // Read back with the wheel until an earlier part came in and a screenful past it: ten notches
    // a turn, since the turn's 3,000 rows are far to go on a loaded machine's few frames.
    auto* flick = shown("chat-transcript");
    ASSERT_NE(flick, nullptr);
    const int rows = model->rowCount();
    int after = -1;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(spinUntil([&] {
        const QPointF at = flick->mapToScene(QPointF(flick->width() / 2, flick->height() / 2));
        QWheelEvent wheel(at, window_->mapToGlobal(at), QPoint(), QPoint(0, 1200), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        // Stamped as the display stamps it: the view's scroll speed is the wheel's over time.
        wheel.setTimestamp(ulong(clock.elapsed()));
        QCoreApplication::sendEvent(window_, &wheel);
        mgkit::testing::spinFor(40ms);
        if (after < 0 && model->rowCount() > rows) after = 0;
        return after >= 0 && ++after > 6;
    }, 120s)) << "no earlier part came in: " << model->rowCount() << " rows, the view at "
              << flick->property("contentY").toDouble() << " of " << flick->property("contentHeight").toDouble();
    EXPECT_FALSE(model->isPinnedToBottom());
    EXPECT_TRUE(comesToRest(frames)) << "the long turn mid-way: " << frames << " frames in the last 2 s";
    shot("road-rest-long-turn");
}

} // namespace
} // namespace mgdesktop::testing
