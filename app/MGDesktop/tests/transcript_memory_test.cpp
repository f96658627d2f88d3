// What a transcript holds is bounded by what it shows: replies scrolled far out of view let their
// parsed documents go and build them again alike when scrolled back, and a closed chat leaves no
// document or diff model behind and gives its memory back.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QPointer>
#include <QQmlComponent>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "MGDesktop/App/WindowViews.hpp"
#include "MGKit/Markdown/MarkdownDocument.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Transcript/DiffModel.hpp"
#include "MGKit/Transcript/FreedMemory.hpp"
#include "MGUI/Controls/RendererRenewal.hpp"
#include "agent_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

namespace fs = std::filesystem;
constexpr int replies = 30;

// A reply of a heading and a table of ten rows, then a finished call: each reply its own row.
std::string turnOfReplies() {
    std::string steps;
    for (int i = 0; i < replies; ++i) {
        std::string text = "## Reply " + std::to_string(i) + "\\n\\n| name | value |\\n|---|---|\\n";
        for (int r = 0; r < 10; ++r) text += "| row " + std::to_string(r) + " | **" + std::to_string(i * 100 + r) + "** |\\n";
        if (i) steps += ",";
        steps += R"({"text": ")" + text + R"("}, {"toolCall": {"toolCallId": "read-)" + std::to_string(i) +
                 R"(", "title": "Read f)" + std::to_string(i) + R"(.txt", "kind": "read", "status": "completed"}})";
    }
    return R"({"turns": [[)" + steps + "]]}";
}

class TranscriptMemory : public ViewFixture {
protected:
    std::string startChat(const std::string& turns, std::size_t items) {
        auto* host = localHost();
        if (!host) return {};
        const auto dir = fs::path(box_.path().toStdString());
        if (!saveScriptedAgent(*host, dir / "agent.json", turns)) return {};
        const auto id = await(host->createSession(std::nullopt, "scripted", std::nullopt)).id;
        await(host->prompt(id, {mg_proto::domain::prompt::Text{"go"}}));
        spinUntil([&] {
            auto it = host->sessions().find(id);
            return it != host->sessions().end() && it->second.activity == mgkit::AgentActivity::Idle &&
                   host->journals().count(id) && host->journals().at(id).size() > items;
        }, 60s);
        return id;
    }
    QQuickItem* openTranscript(const std::string& chatId) {
        auto* root = load(transcriptWindowUrl());
        if (!root) return nullptr;
        root->setProperty("chatId", QString::fromStdString(chatId));
        auto* window = qobject_cast<QQuickWindow*>(root);
        return window ? window->contentItem() : nullptr;
    }
    // The documents of the replies built now, by the heading they start with.
    static std::map<QString, mgkit::MarkdownDocument*> builtReplies(QQuickItem* root) {
        std::map<QString, mgkit::MarkdownDocument*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == "assistant-message")
                if (auto* doc = item->findChild<mgkit::MarkdownDocument*>(QString(), Qt::FindDirectChildrenOnly))
                    out[doc->copyText().section(QLatin1Char('\n'), 0, 0)] = doc;
            for (auto* child : item->childItems()) walk(child);
        };
        walk(root);
        return out;
    }
};

TEST_F(TranscriptMemory, RepliesFarOutOfViewLetTheirDocumentsGoAndBuildThemAlikeWhenBack) {
    const auto chat = startChat(turnOfReplies(), 2 * replies);
    ASSERT_FALSE(chat.empty());
    auto* root = openTranscript(chat);
    ASSERT_NE(root, nullptr);
    auto* flick = qobject_cast<QQuickItem*>(awaitItem("chat-transcript"));
    ASSERT_NE(flick, nullptr);
    const QString last = QStringLiteral("Reply %1").arg(replies - 1), first = QStringLiteral("Reply 0");
    const auto height = [&] { return flick->property("contentHeight").toDouble(); };
    ASSERT_TRUE(spinUntil([&] { return builtReplies(root).count(last) && height() > 6 * flick->height(); }, 30s)) << height();
    mgkit::testing::spinFor(1s);

    // At the end: the last replies are built, the first ones far above are not, and no more
    // documents live than the replies built.
    auto built = builtReplies(root);
    ASSERT_TRUE(built.count(last));
    EXPECT_FALSE(built.count(first));
    EXPECT_LT(int(built.size()), replies);
    EXPECT_LT(mgkit::MarkdownDocument::live(), replies);
    const QString lastCopy = built.at(last)->copyText();
    const QVariantList lastBlocks = built.at(last)->blocks();
    ASSERT_TRUE(lastCopy.contains(QStringLiteral("row 9\t909")) || lastCopy.contains(QStringLiteral("2909"))) << lastCopy.toStdString();

    // At the top: the first reply is built and the last one, far below, let its document go.
    ASSERT_TRUE(spinUntil([&] {
        flick->setProperty("contentY", 0);
        const auto b = builtReplies(root);
        return b.count(first) && !b.count(last);
    }, 30s));
    mgkit::testing::spinFor(500ms);
    EXPECT_LT(mgkit::MarkdownDocument::live(), replies);

    // Back at the end: built again, alike.
    ASSERT_TRUE(spinUntil([&] {
        flick->setProperty("contentY", std::max(0.0, height() - flick->height()));
        auto b = builtReplies(root);
        return b.count(last) && b.at(last)->blocks().size() == lastBlocks.size();
    }, 30s));
    auto* again = builtReplies(root).at(last);
    EXPECT_EQ(again->copyText().toStdString(), lastCopy.toStdString());
    EXPECT_EQ(again->blocks(), lastBlocks);
}

TEST_F(TranscriptMemory, AClosedChatLeavesNoDocumentOrDiffAndGivesItsMemoryBack) {
    const char* turns = R"({"turns": [[
        {"text": "Here is the table:\n\n| a | b |\n|---|---|\n| 1 | 2 |\n"},
        {"toolCall": {"toolCallId": "e1", "title": "Edit a.txt", "kind": "edit", "status": "completed",
                      "content": [{"type": "diff", "path": "a.txt", "oldText": "one\ntwo\n", "newText": "one\n2\n"}]}},
        {"text": "Edited."}]]})";
    const auto chat = startChat(turns, 3);
    ASSERT_FALSE(chat.empty());
    ASSERT_NE(openTranscript(chat), nullptr);
    // The call expanded to its diff.
    auto* call = qobject_cast<QQuickItem*>(awaitItem("tool-call-Edit a.txt"));
    ASSERT_NE(call, nullptr);
    click(findItem(call, "tool-call-header"));
    ASSERT_NE(awaitItem("diff-removed"), nullptr);
    ASSERT_TRUE(spinUntil([] { return mgkit::MarkdownDocument::live() >= 1 && mgkit::DiffModel::live() >= 1; }, 20s))
        << mgkit::MarkdownDocument::live() << " " << mgkit::DiffModel::live();
    const int returned = mgkit::FreedMemory::returns();

    engine_.reset();
    EXPECT_TRUE(spinUntil([] { return mgkit::MarkdownDocument::live() == 0 && mgkit::DiffModel::live() == 0; }, 10s))
        << mgkit::MarkdownDocument::live() << " " << mgkit::DiffModel::live();
    // A moment after the chat closed, what it freed went back.
    EXPECT_TRUE(spinUntil([&] { return mgkit::FreedMemory::returns() > returned; }, 10s));
}

// A closed chat's script objects go at the collection its close asks for; a settled reply asks
// for none. An idle window ran no collection, and the pages they held stayed taken.
TEST(FreedMemoryOnClose, CollectsTheScriptHeapForAClosedChatOnly) {
    QQmlEngine engine;
    prepareEngine(engine);
    // Owned by the script heap and referenced by nothing.
    const auto orphan = [&engine] {
        QPointer<QObject> o = new QObject;
        engine.newQObject(o.data());
        return o;
    };
    const auto settled = orphan();
    const int before = mgkit::FreedMemory::returns();
    mgkit::FreedMemory::returnSoon();
    ASSERT_TRUE(spinUntil([&] { return mgkit::FreedMemory::returns() > before; }, 10s));
    EXPECT_FALSE(settled.isNull());

    const auto closed = orphan();
    mgkit::FreedMemory::returnSoon(mgkit::FreedMemory::Freed::Closed);
    EXPECT_TRUE(spinUntil([&] { return closed.isNull() && settled.isNull(); }, 10s));
}

// A closed chat has each shown window's renderer made anew, which alone gives back the buffers of
// the batches the chat drew; the window draws as before and follows its items after. A settled
// reply still shows and keeps its renderer.
TEST(FreedMemoryOnClose, MakesAShownWindowsRendererAnewThatDrawsAndFollowsItsItemsAsBefore) {
    QQmlEngine engine;
    prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Window {
            width: 240; height: 120; visible: true; color: "white"
            Rectangle { objectName: "box"; x: 10; y: 10; width: 60; height: 40; color: "#2060c0" }
            Text { x: 90; y: 10; text: "Kept as drawn"; font.pixelSize: 18 }
        })", QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    ASSERT_TRUE(spinUntil([&] { return window->isExposed(); }, 10s));
    mgkit::testing::spinFor(200ms);
    const QImage drawn = window->grabWindow();
    ASSERT_FALSE(drawn.isNull());

    const int renewed = mgui::RendererRenewal::renewals();
    const int returned = mgkit::FreedMemory::returns();
    mgkit::FreedMemory::returnSoon();
    ASSERT_TRUE(spinUntil([&] { return mgkit::FreedMemory::returns() > returned; }, 10s));
    EXPECT_EQ(mgui::RendererRenewal::renewals(), renewed);

    mgkit::FreedMemory::returnSoon(mgkit::FreedMemory::Freed::Closed);
    ASSERT_TRUE(spinUntil([&] { return mgui::RendererRenewal::renewals() > renewed; }, 10s));
    EXPECT_EQ(window->grabWindow(), drawn);

    auto* box = root->findChild<QQuickItem*>("box");
    ASSERT_NE(box, nullptr);
    box->setProperty("color", QColor("#c02020"));
    QQmlComponent later(&engine);
    later.setData("import QtQuick\nRectangle { x: 10; y: 70; width: 30; height: 30; color: \"#20a040\" }", QUrl());
    std::unique_ptr<QQuickItem> green(qobject_cast<QQuickItem*>(later.create()));
    ASSERT_NE(green, nullptr);
    green->setParentItem(window->contentItem());
    const QImage after = window->grabWindow();
    const qreal ratio = after.devicePixelRatio();
    EXPECT_EQ(after.pixelColor(QPoint(30, 30) * ratio), QColor("#c02020"));
    EXPECT_EQ(after.pixelColor(QPoint(25, 85) * ratio), QColor("#20a040"));
    EXPECT_EQ(after.pixelColor(QPoint(25, 110) * ratio), QColor("white"));
}

} // namespace
} // namespace mgdesktop::testing
