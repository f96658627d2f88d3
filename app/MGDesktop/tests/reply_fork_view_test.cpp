// What a reply makes only when it is wanted: its fork button and fork menu when the person points
// at the reply or opens its menu (both still fork where the chat can be forked), and a text's fade
// of streamed characters once the text streams (it stays to let its last covers fade).
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "MGUI/Symbols/SymbolMap.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

// One reply in a window of its own. `window` and `reply` stay null when the QML does not load, and
// `find()` and `middle()` dereference them, so a test must check `reply` before it uses either.
struct ForkReplyWindow {
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QQuickItem* reply = nullptr;
    explicit ForkReplyWindow(bool canFork) {
        prepareEngine(engine);
        // `canFork` is written into the source, so the reply has its value from the start and not
        // through a later change. The blank line in the text makes two paragraphs, whose gap the
        // right click needs.
        engine.loadData(QString(R"(
            import QtQuick
            import MossyGecko.UI
            Window { width: 700; height: 300; visible: true
                AssistantMessageView { x: 20; y: 40; width: 600; canFork: %1
                    text: "A reply of *one* paragraph.\n\nAnd a second one." } })")
                            .arg(canFork ? "true" : "false")
                            .toUtf8());
        if (engine.rootObjects().isEmpty()) return;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        reply = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "assistant-message"));
    }
    // Searches the tree anew at each call, so it sees items made or removed since the last one.
    QObject* find(const char* name) const { return findItemNamed(window->contentItem(), name); }
    // The centre in window coordinates, as the mouse events need: the reply is 600 wide at x 20,
    // so x is 320.
    QPoint middle() const { return reply->mapToScene(QPointF(reply->width() / 2, reply->height() / 2)).toPoint(); }
};

TEST(ReplyFork, TheButtonAndTheMenuAreMadeWhenWantedAndFork) {
    struct Case {
        const char* name;
        bool canFork;
        bool madeOnHover;
        bool menuOnRightClick;
    };
    const Case cases[] = {
        {"a reply of the person's chat", true, true, true},
        {"a reply that cannot be forked", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForkReplyWindow w(c.canFork);
        ASSERT_NE(w.reply, nullptr);
        // The pointer events below are sent to the window, so it has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window));
        // The signal is named by a string because `QQuickItem`, the type at hand, has no `fork`
        // member to point to.
        QSignalSpy forks(w.reply, SIGNAL(fork()));
        // Nothing made before the pointer comes.
        EXPECT_EQ(w.find("fork-button"), nullptr);
        EXPECT_EQ(w.find("fork-menu"), nullptr);

        // The corner lies outside the reply, which begins at 20, 40, so the second move is a real
        // entry into it.
        QTest::mouseMove(w.window, QPoint(2, 2));
        QTest::mouseMove(w.window, w.middle());
        QTest::qWait(50);
        auto* button = qobject_cast<QQuickItem*>(w.find("fork-button"));
        EXPECT_EQ(button != nullptr, c.madeOnHover);
        // The reply that cannot be forked has no button, and its row goes straight on to the menu.
        if (button) {
            EXPECT_TRUE(button->isVisible());
            clickAt(button);
            EXPECT_EQ(forks.count(), 1);
        }
        // The pointer gone, the button goes too.
        QTest::mouseMove(w.window, QPoint(2, 2));
        QTest::qWait(50);
        // Looked up again instead of through `button`, which may point to a deleted item by now.
        EXPECT_EQ(w.find("fork-button"), nullptr);

        // A right click between the paragraphs, off their text, opens the reply's own menu.
        auto* first = qobject_cast<QQuickItem*>(w.find("markdown-block"));
        ASSERT_NE(first, nullptr);
        // Four pixels below the first block's bottom edge, which falls in the space before the
        // second paragraph.
        const QPoint gap = first->mapToScene(QPointF(first->width() / 2, first->height() + 4)).toPoint();
        QTest::mouseClick(w.window, Qt::RightButton, {}, gap);
        QTest::qWait(50);
        auto* menu = w.find("fork-menu");
        // A menu that was never made and one that is made but hidden both count as not opened.
        EXPECT_EQ(menu != nullptr && menu->property("visible").toBool(), c.menuOnRightClick);
        if (menu) {
            auto* item = w.find("fork-menu-item");
            ASSERT_NE(item, nullptr);
            auto* symbol = w.find("fork-menu-item-symbol");
            ASSERT_NE(symbol, nullptr);
            EXPECT_EQ(symbol->property("name").toString(), "arrow.triangle.branch");
            EXPECT_TRUE(qobject_cast<QQuickItem*>(symbol)->isVisible()) << "the open menu draws the entry's symbol";
            EXPECT_TRUE(mgui::hasSymbol("arrow.triangle.branch"));
            // The click on the button has already forked once, so the menu's fork is counted from
            // here: 1 before, 2 after.
            const int before = forks.count();
            // Emits the entry's signal directly, so the check does not depend on where the menu
            // was placed.
            QMetaObject::invokeMethod(item, "triggered");
            EXPECT_EQ(forks.count(), before + 1);
        }
    }
}

TEST(StreamedTextFade, IsMadeOnceTheTextStreamsAndStays) {
    struct Case {
        const char* name;
        bool fadesAtFirst;
    };
    const Case cases[] = {{"a finished text that starts streaming", false}, {"a text made while it streams", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each row, so that the first row's fade cannot be found in the second.
        QQmlApplicationEngine engine;
        prepareEngine(engine);
        engine.loadData(QString(R"(
            import QtQuick
            import MossyGecko.UI
            Window { width: 500; height: 200; visible: true
                SelectableText { objectName: "text"; width: 400; text: "Some words"; fades: %1 } })")
                            .arg(c.fadesAtFirst ? "true" : "false")
                            .toUtf8());
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        auto* text = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "text"));
        ASSERT_NE(text, nullptr);
        // Searches below the text at each call, since the fade may be made between two calls.
        auto fade = [&] { return qobject_cast<QQuickItem*>(findItemNamed(text, "streamed-text-fade")); };
        EXPECT_EQ(fade() != nullptr, c.fadesAtFirst);
        // For the text that already streams this changes nothing, and its fade must simply still
        // be there.
        text->setProperty("fades", true);
        ASSERT_NE(fade(), nullptr);
        // It lies over the text and covers what arrives.
        EXPECT_EQ(fade()->parentItem(), text);
        EXPECT_EQ(fade()->width(), text->width());
        // Counted before the text grows, so that covers already present are not taken for the new
        // ones.
        const int before = int(fade()->childItems().size());
        // The new text begins with the old, as a stream's does, and only " and more" is added.
        text->setProperty("text", "Some words and more");
        // Lets work queued by the change run before the covers are counted.
        QCoreApplication::processEvents();
        EXPECT_GT(int(fade()->childItems().size()), before);
        // The stream over, it stays for the covers still fading.
        text->setProperty("fades", false);
        EXPECT_NE(fade(), nullptr);
    }
}

} // namespace
} // namespace mgdesktop::testing
