// A reply selects like one document: a drag runs from a paragraph through a list into a code
// block, and a copy takes the whole text; a copy of one list item drops its marker.
#include <functional>

#include <QSet>

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

constexpr const char* reply = R"(
    import QtQuick
    import MossyGecko.UI
    Window { width: 700; height: 500; visible: true
        AssistantMessageView { x: 20; y: 20; width: 600
            text: "Run this first.\n\n- Install the package\n- Restart\n\n```\nmake all\n```\n" } })";

// The same reply where the chat can be forked from it.
constexpr const char* forkableReply = R"(
    import QtQuick
    import MossyGecko.UI
    Window { width: 700; height: 500; visible: true
        AssistantMessageView { x: 20; y: 20; width: 600; canFork: true
            text: "Run this first.\n\nThen restart." } })";

struct ReplyWindow {
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QQuickItem* message = nullptr;
    explicit ReplyWindow(const char* qml = reply) {
        prepareEngine(engine);
        engine.loadData(qml);
        if (engine.rootObjects().isEmpty()) return;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        message = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "assistant-message"));
    }
    // The selectable texts of the reply, top to bottom.
    QList<QQuickItem*> texts() const {
        QList<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->inherits("QQuickTextEdit") && item->isVisible()) out << item;
            for (auto* child : item->childItems()) walk(child);
        };
        walk(window->contentItem());
        std::sort(out.begin(), out.end(), [&](auto* a, auto* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return out;
    }
    // Waits until the texts stop moving: a table's rows take their tallest cell's height a
    // polish after their cells are laid out, and a drag aimed before that lands a row too high.
    bool settled() const {
        auto geometry = [&] {
            QList<QRectF> out;
            for (auto* t : texts()) out << QRectF(t->mapToScene({0, 0}), t->size());
            return out;
        };
        auto before = geometry();
        for (int i = 0; i < 50; ++i) {
            mgkit::testing::spinFor(std::chrono::milliseconds(40));
            auto now = geometry();
            if (now == before) return true;
            before = now;
        }
        return false;
    }
    static QPoint at(QQuickItem* item, QPointF local) { return item->mapToScene(local).toPoint(); }
    void drag(QPoint from, QPoint to) const {
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        const QPoint mid = (from + to) / 2;
        QTest::mouseMove(window, mid);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    }
};

TEST(MessageSelectionView, ADragAcrossAParagraphAListAndACodeBlockCopiesTheWholeReply) {
    ReplyWindow w;
    ASSERT_NE(w.message, nullptr);
    w.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
    QList<QQuickItem*> texts;
    ASSERT_TRUE(spinUntil([&] { return (texts = w.texts()).size() == 4 && texts.last()->height() > 0; }))
        << w.texts().size();
    ASSERT_TRUE(w.settled());
    texts = w.texts();
    QGuiApplication::clipboard()->clear();

    auto* paragraph = texts.first();
    auto* code = texts.last();
    EXPECT_EQ(code->objectName(), "code-block-text");
    w.drag(ReplyWindow::at(paragraph, {1, paragraph->height() / 2}),
           ReplyWindow::at(code, {code->property("contentWidth").toDouble() + 1, code->height() / 2}));
    // Every block shows its part of the one selection.
    for (auto* t : texts) EXPECT_FALSE(t->property("selectedText").toString().isEmpty());
    saveShot(w.window, "reply-selected.png");
    QTest::keyClick(w.window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "Run this first.\n\u2022 Install the package\n\u2022 Restart\nmake all");
    // Ctrl+A takes the same whole text, from the reply's blocks.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "Run this first.\n\u2022 Install the package\n\u2022 Restart\nmake all");

    // A drag back up from the code block into the list ends where it is dropped.
    w.drag(ReplyWindow::at(code, {code->property("contentWidth").toDouble() + 1, code->height() / 2}),
           ReplyWindow::at(texts[2], {1, texts[2]->height() / 2}));
    QTest::keyClick(w.window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "\u2022 Restart\nmake all");
    EXPECT_TRUE(texts[0]->property("selectedText").toString().isEmpty());

    // One list item alone: its marker goes, through Ctrl+C and through the menu's Copy.
    auto* item = texts[1];
    w.drag(ReplyWindow::at(item, {1, item->height() / 2}), ReplyWindow::at(item, {item->width() - 2, item->height() / 2}));
    QTest::keyClick(w.window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Install the package");
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(w.window, Qt::RightButton, Qt::NoModifier, ReplyWindow::at(item, {5, item->height() / 2}));
    // The menu the right click opened on the item, and its Copy.
    QObject* menu = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (auto* child : item->childItems())
            if (auto* m = child->property("item").value<QObject*>(); m && m->objectName() == "selection-menu") menu = m;
        return menu && menu->property("visible").toBool();
    }));
    QQuickItem* copy = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, copy), Q_ARG(int, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->objectName(), "selection-copy");
    QMetaObject::invokeMethod(copy, "triggered");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Install the package");
}

// One right-click on the text of a forkable reply opens one menu: the text's, which offers the
// fork itself; beside the text, the message's own fork menu.
TEST(MessageSelectionView, OneRightClickOnAForkableReplyOpensOneMenu) {
    ReplyWindow w(forkableReply);
    ASSERT_NE(w.message, nullptr);
    w.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
    QList<QQuickItem*> texts;
    ASSERT_TRUE(spinUntil([&] { return !(texts = w.texts()).isEmpty() && texts.first()->height() > 0; }));
    // The menus that show, wherever they hang: under an item, or made by a loader on it.
    auto openMenus = [&] {
        QSet<QObject*> seen;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (auto* o : item->findChildren<QObject*>()) {
                if (auto* loaded = o->property("item").value<QObject*>()) seen << loaded;
                seen << o;
            }
            for (auto* c : item->childItems()) walk(c);
        };
        walk(w.window->contentItem());
        QStringList out;
        for (auto* m : seen)
            if (m->inherits("QQuickMenu") && m->property("visible").toBool()) out << m->objectName();
        return out;
    };
    auto* text = texts.first();
    QTest::mouseClick(w.window, Qt::RightButton, Qt::NoModifier, ReplyWindow::at(text, {5, text->height() / 2}));
    spinUntil([&] { return !openMenus().isEmpty(); });
    mgkit::testing::spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(openMenus(), QStringList{"selection-menu"});
    QTest::keyClick(w.window, Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return openMenus().isEmpty(); }));

    // Below the text, still on the message: its own menu alone.
    QTest::mouseClick(w.window, Qt::RightButton, Qt::NoModifier,
                      ReplyWindow::at(w.message, {w.message->width() - 4, w.message->height() - 2}));
    spinUntil([&] { return !openMenus().isEmpty(); });
    mgkit::testing::spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(openMenus().size(), 1) << openMenus().join(",").toStdString();
}

constexpr const char* replyWithTable = R"(
    import QtQuick
    import MossyGecko.UI
    Window { width: 700; height: 500; visible: true
        AssistantMessageView { x: 20; y: 20; width: 600
            text: "The results:\n\n| name | runs | note |\n|---|---|---|\n| alpha | 3 | |\n| beta | 12 | slow |\n" } })";

// A drag from the paragraph to the table's last cell copies the cells too: tab-separated, a row
// a line, an empty cell keeping its place.
TEST(MessageSelectionView, ADragAcrossAParagraphAndATableCopiesTheCellsRowByRow) {
    ReplyWindow w(replyWithTable);
    ASSERT_NE(w.message, nullptr);
    w.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
    QList<QQuickItem*> texts;
    ASSERT_TRUE(spinUntil([&] { return (texts = w.texts()).size() == 10 && texts.last()->height() > 0; }))
        << w.texts().size();
    ASSERT_TRUE(w.settled());
    texts = w.texts();
    QGuiApplication::clipboard()->clear();
    auto* paragraph = texts.first();
    QQuickItem* last = nullptr; // the bottom right cell
    for (auto* t : texts)
        if (t->property("text").toString().contains("slow")) last = t;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->objectName(), "markdown-table-cell");
    w.drag(ReplyWindow::at(paragraph, {1, paragraph->height() / 2}), ReplyWindow::at(last, {last->width() - 2, last->height() / 2}));
    saveShot(w.window, "reply-table-selected.png");
    QTest::keyClick(w.window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "The results:\nname\truns\tnote\nalpha\t3\t\nbeta\t12\tslow");
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "The results:\nname\truns\tnote\nalpha\t3\t\nbeta\t12\tslow");
}

} // namespace

} // namespace mgdesktop::testing
