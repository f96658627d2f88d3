// A long reply makes the items of only the blocks near the viewport: far blocks stand as spacers,
// a block keeps the height it took when it scrolls away and back, and a copy of the whole reply,
// or of a drag from its top to its bottom, has every block's text, made or not.
#include <cmath>
#include <functional>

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

constexpr int paragraphs = 300;

// Paragraphs of two lines, a list among them; and its copy, as the blocks read.
QString longReply() {
    QString t;
    for (int i = 0; i < paragraphs; ++i) {
        t += QString("Paragraph %1 of a long reply, with *some* words in it and `code` too, long enough that it "
                     "wraps onto a second line at this width.\\n\\n").arg(i);
        if (i == 150) t += "- first item\\n- second item\\n\\n";
    }
    return t;
}

QString longCopy() {
    QStringList lines;
    for (int i = 0; i < paragraphs; ++i) {
        lines << QString("Paragraph %1 of a long reply, with some words in it and code too, long enough that it "
                         "wraps onto a second line at this width.").arg(i);
        if (i == 150) lines << QString::fromUtf8("\u2022 first item\n\u2022 second item");
    }
    return lines.join('\n');
}

struct LongReplyWindow {
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;
    QQuickItem* flick = nullptr;
    QQuickItem* message = nullptr;
    QQuickItem* blocks = nullptr;
    LongReplyWindow() {
        prepareEngine(engine);
        engine.loadData(QString(R"(
            import QtQuick
            import MossyGecko.UI
            Window { width: 700; height: 500; visible: true
                Flickable { objectName: "flick"; anchors.fill: parent; contentHeight: reply.height + 40
                    AssistantMessageView { id: reply; x: 20; y: 20; width: 600; text: "%1" } } })")
                            .arg(longReply())
                            .toUtf8());
        if (engine.rootObjects().isEmpty()) return;
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
        flick = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "flick"));
        message = qobject_cast<QQuickItem*>(findItemNamed(window->contentItem(), "assistant-message"));
        for (auto* c : message->childItems())
            if (c->property("virtualises").isValid()) blocks = c;
    }
    // The reply's block slots in order.
    QList<QQuickItem*> blockSlots() const {
        QList<QQuickItem*> out;
        for (auto* c : blocks->childItems())
            if (c->objectName() == "markdown-block" || c->objectName() == "markdown-spacer") out << c;
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return out;
    }
    int made() const {
        int n = 0;
        for (auto* s : blockSlots()) n += s->objectName() == "markdown-block";
        return n;
    }
    // All blocks in, those near the viewport made.
    bool settled() const {
        const auto s = blockSlots();
        if (s.size() != paragraphs + 1) return false;
        for (auto* slot : s) {
            const double top = slot->mapToItem(flick, {0, 0}).y();
            if (top + slot->height() > -10 && top < flick->height() + 10 && slot->objectName() != "markdown-block") return false;
        }
        return true;
    }
    void scrollTo(double y) const { flick->setProperty("contentY", y); }
    double bottom() const { return flick->property("contentHeight").toDouble() - flick->height(); }
    // Scrolled to the end, the blocks there made and the last one wholly in the viewport. The blocks
    // made there take their real heights, which moves the end: each call follows it.
    bool atEnd() const {
        if (std::abs(flick->property("contentY").toDouble() - bottom()) > 0.5) {
            scrollTo(bottom());
            return false;
        }
        if (!settled()) return false;
        auto* last = blockSlots().last();
        const double top = last->mapToItem(flick, {0, 0}).y();
        return last->objectName() == "markdown-block" && top >= 0 && top + last->height() <= flick->height();
    }
    QList<QQuickItem*> textsIn(QQuickItem* item) const {
        QList<QQuickItem*> out;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
            if (i->inherits("QQuickTextEdit")) out << i;
            for (auto* c : i->childItems()) walk(c);
        };
        walk(item);
        return out;
    }
};

TEST(MarkdownVirtualView, FarBlocksAreSpacersAndThoseNearTheViewportAreMade) {
    LongReplyWindow w;
    ASSERT_NE(w.blocks, nullptr);
    ASSERT_TRUE(spinUntil([&] { return w.settled(); })) << w.blockSlots().size() << " " << w.made();
    EXPECT_TRUE(w.blocks->property("virtualises").toBool());
    const auto all = w.blockSlots();
    EXPECT_EQ(all.first()->objectName(), "markdown-block");
    EXPECT_EQ(all.last()->objectName(), "markdown-spacer");
    // A window's height of blocks beyond each side of the viewport, not the reply.
    EXPECT_LT(w.made(), 60);
    EXPECT_LT(w.textsIn(w.blocks).size(), 60);
    for (auto* s : all) EXPECT_GT(s->height(), 0);

    // At the end: the blocks there are made, those at the top are spacers again.
    w.scrollTo(w.bottom());
    ASSERT_TRUE(spinUntil([&] { return w.settled() && w.blockSlots().first()->objectName() == "markdown-spacer"; }));
    EXPECT_EQ(w.blockSlots().last()->objectName(), "markdown-block");
    EXPECT_LT(w.made(), 60);
    saveShot(w.window, "long-reply-end.png");
}

TEST(MarkdownVirtualView, ABlockKeepsItsHeightWhenScrolledAwayAndBack) {
    LongReplyWindow w;
    ASSERT_NE(w.blocks, nullptr);
    ASSERT_TRUE(spinUntil([&] { return w.settled(); }));
    mgkit::testing::spinFor(std::chrono::milliseconds(100));
    QList<double> heights;
    const auto before = w.blockSlots();
    for (int i = 0; i < 10; ++i) heights << before[i]->height();
    const double tenth = before[10]->y();

    w.scrollTo(w.bottom());
    ASSERT_TRUE(spinUntil([&] { return w.settled() && w.blockSlots().first()->objectName() == "markdown-spacer"; }));
    auto away = w.blockSlots();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(away[i]->objectName(), "markdown-spacer");
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(away[i]->height(), heights[i]) << i;
    EXPECT_DOUBLE_EQ(away[10]->y(), tenth);

    w.scrollTo(0);
    ASSERT_TRUE(spinUntil([&] { return w.settled() && w.blockSlots().first()->objectName() == "markdown-block"; }));
    mgkit::testing::spinFor(std::chrono::milliseconds(100));
    const auto back = w.blockSlots();
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(back[i]->height(), heights[i]) << i;
    EXPECT_DOUBLE_EQ(back[10]->y(), tenth);
}

TEST(MarkdownVirtualView, ACopyOfTheWholeReplyHasEveryBlocksTextFromTheModel) {
    LongReplyWindow w;
    ASSERT_NE(w.blocks, nullptr);
    w.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window));
    ASSERT_TRUE(spinUntil([&] { return w.settled(); }));
    QGuiApplication::clipboard()->clear();
    auto* first = w.blockSlots().first();
    QTest::mouseClick(w.window, Qt::LeftButton, Qt::NoModifier, first->mapToScene({4, 4}).toPoint());
    QTest::keyClick(w.window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(w.blockSlots().last()->objectName(), "markdown-spacer"); // copied from the model, not its items
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), longCopy().toStdString());
    // The made blocks show the selection.
    for (auto* t : w.textsIn(w.blockSlots().first())) EXPECT_FALSE(t->property("selectedText").toString().isEmpty());

    // A drag from the first paragraph's start, scrolled to the end while held, to the last one's end:
    // the start's block stays made, and the copy has every block between.
    QGuiApplication::clipboard()->clear();
    QTest::mousePress(w.window, Qt::LeftButton, Qt::NoModifier, first->mapToScene({1, 4}).toPoint());
    QTest::mouseMove(w.window, first->mapToScene({40, 30}).toPoint());
    ASSERT_TRUE(spinUntil([&] { return w.atEnd() && w.blockSlots()[1]->objectName() == "markdown-spacer"; }));
    EXPECT_EQ(w.blockSlots().first()->objectName(), "markdown-block");
    auto* last = w.blockSlots().last();
    const QPoint end = last->mapToScene({last->width() - 2, last->height() - 4}).toPoint();
    QTest::mouseMove(w.window, end);
    QTest::mouseRelease(w.window, Qt::LeftButton, Qt::NoModifier, end);
    QTest::keyClick(w.window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), longCopy().toStdString());
}

} // namespace
} // namespace mgdesktop::testing
