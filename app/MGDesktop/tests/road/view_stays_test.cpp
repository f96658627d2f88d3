// Where a chat's view stands once it opened, watched frame by frame in the real window with the
// threaded render loop: a long chat opened from the Chats list stays at its latest row, and a
// search hit's entry stays in view; nothing but the person moves them on.
#include <QElapsedTimer>
#include <QQuickItem>

#include "road/road_fixture.hpp"

namespace mgdesktop::testing {
namespace {

class ViewStays : public ThreadedRoad {
protected:
    static constexpr auto watched = 3s;

    // A free chat of `turns` short turns, a rare word in one, played through; then a fresh app on
    // the same daemon, its window `height` tall, showing the inbox: the chat's view is made when
    // it opens. A page of 15 such turns is shorter than two viewports of a window 1000 tall.
    std::string longFreeChatInAFreshApp(int turns, int wordTurn, int height) {
        std::string id;
        [&] {
            ASSERT_NO_FATAL_FAILURE(openWindow());
            std::string script;
            for (int i = 0; i < turns; ++i)
                script += std::string(i ? "," : "") + R"([{"text": "Part )" + std::to_string(i) + (i == wordTurn ? " marigold" : "") + R"( is done."}])";
            ASSERT_NO_FATAL_FAILURE(installScriptedAgent(R"({"turns": [)" + script + "]}"));
            id = await(host_->createSession(std::nullopt, "scripted", std::nullopt)).id;
            ASSERT_NO_FATAL_FAILURE(playTurns(id, turns));
            closeWindow();
            ASSERT_NO_FATAL_FAILURE(openWindow());
            window_->resize(1100, height);
            ASSERT_TRUE(click("sidebar-inbox"));
            ASSERT_TRUE(spinUntil([&] { return app_->detailRoute() == "inbox"; }));
        }();
        return id;
    }
    // The row's place in the transcript's viewport: its top and bottom; none while not built.
    std::optional<std::pair<double, double>> inViewport(QQuickItem* flick, const std::string& rowId) const {
        std::vector<QQuickItem*> rows;
        collect(flick, "transcript-row-" + QString::fromStdString(rowId), rows);
        if (rows.size() != 1 || !rows[0]->isVisible()) return std::nullopt;
        const double top = rows[0]->mapToItem(flick, QPointF(0, 0)).y();
        return std::pair(top, top + rows[0]->height());
    }
    // Every frame for the watched time, and on until `until` holds, what `fault` finds wrong in
    // it; empty when nothing was.
    std::vector<std::string> faultyFrames(const std::function<std::string()>& fault, const std::function<bool()>& until) {
        std::vector<std::string> out;
        int frames = 0;
        // Read on the GUI thread as each frame's scene is taken for drawing.
        const auto watching = QObject::connect(window_, &QQuickWindow::afterAnimating, window_, [&] {
            ++frames;
            if (auto f = fault(); !f.empty()) out.push_back("frame " + std::to_string(frames) + ": " + f);
        });
        QElapsedTimer t;
        t.start();
        EXPECT_TRUE(spinUntil([&] {
            window_->update();
            return t.elapsed() >= std::chrono::milliseconds(watched).count() && until();
        }, 30s)) << "what the watch waits for did not come";
        QObject::disconnect(watching);
        EXPECT_GT(frames, 0);
        return out;
    }
    static std::string described(const std::vector<std::string>& faults) {
        std::string out = std::to_string(faults.size()) + " frames, the first:";
        for (std::size_t i = 0; i < faults.size() && i < 5; ++i) out += "\n  " + faults[i];
        return out;
    }
};

// Read at its bottom, the newest page stands near enough to its top for the earlier one to come.
TEST_F(ViewStays, ALongChatOpenedFromTheChatsListStaysAtItsLatestRow) {
    const auto id = longFreeChatInAFreshApp(30, 2, 1000);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(click("sidebar-chats"));
    ASSERT_TRUE(click("free-chat-row"));
    const auto chat = WorkspaceTab::session(id);
    mgkit::ChatTranscriptModel* model = nullptr;
    QQuickItem* flick = nullptr;
    std::string latest;
    const auto atEnd = [&] { return flick->property("contentY").toDouble() >= flick->property("contentHeight").toDouble() - flick->height() - 1; };
    // The latest row shown at the bottom, as the chat first stands.
    ASSERT_TRUE(spinUntil([&] {
        model = transcriptOf(chat);
        flick = shown("chat-transcript", 0s);
        if (!model || !flick || model->isLoading() || model->rows().empty()) return false;
        latest = model->rows().back().entry.rowId();
        const auto at = inViewport(flick, latest);
        return at && at->second <= flick->height() && atEnd();
    }, 30s));
    std::vector<QQuickItem*> jumps;
    collect(window_->contentItem(), "jump-to-latest", jumps);
    ASSERT_EQ(jumps.size(), 1u);
    auto* jump = jumps[0];
    const auto faults = faultyFrames([&]() -> std::string {
        if (jump->property("shown").toBool()) return "the jump to the latest row shows";
        const auto at = inViewport(flick, latest);
        if (!at || at->second > flick->height() || at->second < 0) return "the latest row is not in view";
        if (!atEnd())
            return "the view stands at " + std::to_string(flick->property("contentY").toDouble()) + " of " +
                   std::to_string(flick->property("contentHeight").toDouble() - flick->height());
        return {};
    }, [&] { return model->rows().size() > 30u && !model->scrollState().earlierAnchorId; });
    EXPECT_TRUE(faults.empty()) << described(faults);
    shot("view-stays-fresh-chat");
}

// The hit seven turns below the top of the page that holds it: centred, the view stands near that
// top, and the earlier page comes in once the reveal settled.
TEST_F(ViewStays, ASearchHitsEntryStaysInView) {
    const auto id = longFreeChatInAFreshApp(60, 22, 640);
    ASSERT_FALSE(id.empty());
    const auto chat = WorkspaceTab::session(id);
    ASSERT_TRUE(click("sidebar-search-field"));
    type("marigold");
    const QString hit = searchHit(chat);
    ASSERT_FALSE(hit.isEmpty());
    ASSERT_TRUE(click(hit));
    mgkit::ChatTranscriptModel* model = nullptr;
    QQuickItem* flick = nullptr;
    std::string revealed;
    // The entry revealed and in view.
    ASSERT_TRUE(spinUntil([&] {
        model = transcriptOf(chat);
        flick = shown("chat-transcript", 0s);
        if (!model || !flick) return false;
        for (const auto& r : model->rows())
            if (r.isRevealed) revealed = r.entry.rowId();
        const auto at = revealed.empty() ? std::nullopt : inViewport(flick, revealed);
        return at && at->first >= 0 && at->second <= flick->height();
    }, 30s)) << "revealed " << revealed;
    const auto revealedIn = model->rows().size();
    const auto faults = faultyFrames([&]() -> std::string {
        const auto at = inViewport(flick, revealed);
        if (!at) return "the entry is not built";
        if (at->first < 0 || at->second > flick->height())
            return "the entry stands at " + std::to_string(at->first) + " to " + std::to_string(at->second) + " of " +
                   std::to_string(flick->height());
        return {};
    }, [&] { return !model->scrollState().isRevealSettling && model->rows().size() > revealedIn && !model->scrollState().earlierAnchorId; });
    EXPECT_TRUE(faults.empty()) << described(faults);
    shot("view-stays-search-hit");
}

} // namespace
} // namespace mgdesktop::testing
