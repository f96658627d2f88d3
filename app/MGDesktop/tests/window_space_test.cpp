/*
 * Loads small QML windows and checks two controls in a live scene: a context menu area, and an
 * item that reports the room left in its window. The first test needs no engine, since it runs a
 * plain decision function against a table. The menu tests share a fixture whose SetUp loads the
 * window and finds the area; showAt then opens a menu and hands back the object to inspect. Menu
 * state, layout and reports may settle after the call that causes them, so checks that depend on
 * them first wait with spinUntil.
 */
#include <map>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "MGDesktop/App/WindowViews.hpp"
#include "MGUI/Controls/RightClick.hpp"
#include "MGUI/Controls/WindowSpace.hpp"
#include "client_support.hpp"
#include "view_support.hpp"

namespace mgdesktop::testing {
namespace {

using namespace std::chrono_literals;
using mgkit::testing::spinFor;
using mgkit::testing::spinUntil;
using mgui::rightClickShowsMenu;
using mgui::WindowSpace;
using mgui::WindowSpaceReader;

TEST(RightClickMenu, ShowsForARightClickOrControlClickInsideWithItems) {
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool inside;
        int items;
        bool shows;
    };
    // The first two rows differ only in Control, which turns a left click into a menu click. The
    // last row shows that Control does nothing of the kind for the middle button. The two rows
    // before it each take one condition away from a right click: the position, then the items.
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, true, 2, false},
        {Qt::LeftButton, Qt::ControlModifier, true, 2, true},
        {Qt::RightButton, Qt::NoModifier, true, 2, true},
        {Qt::RightButton, Qt::NoModifier, false, 2, false},
        {Qt::RightButton, Qt::NoModifier, true, 0, false},
        {Qt::MiddleButton, Qt::ControlModifier, true, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rightClickShowsMenu(c.button, c.modifiers, c.inside, c.items), c.shows)
            << c.button << " " << c.modifiers.toInt() << " " << c.inside << " " << c.items;
}

// A window holding a context menu area, and the menu of given entries opened in it.
struct ContextMenuArea : ::testing::Test {
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use area without
    // checking it again.
    void SetUp() override {
        prepareEngine(engine);
        engine.loadData(R"(
            import QtQuick
            import MossyGecko.UI
            Window { width: 600; height: 400; visible: true
                ContextMenuArea { objectName: "area" } })");
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        area = engine.rootObjects().constFirst()->findChild<QQuickItem*>("area");
        ASSERT_NE(area, nullptr);
    }
    // A QML function takes and returns untyped values as QVariant, so both arguments are wrapped
    // and the menu is unwrapped at the end. The rectangle has no size, just the point 20, 20. If
    // the call fails, menu stays invalid and the result is null, so callers assert on it before
    // use.
    QObject* showAt(const QVariantList& entries) {
        QVariant menu;
        QMetaObject::invokeMethod(area, "showAt", Q_RETURN_ARG(QVariant, menu), Q_ARG(QVariant, entries),
                                  Q_ARG(QVariant, QVariant::fromValue(QRectF(20, 20, 0, 0))));
        return menu.value<QObject*>();
    }
    QQmlApplicationEngine engine;
    // Owned by the window that engine loaded: never delete it here, and don't use it after the
    // engine is gone.
    QQuickItem* area = nullptr;
};

TEST_F(ContextMenuArea, BuildsItsItemsSeparatorsAndSubmenusInsideTheScene) {
    const QVariantList entries{
        QVariantMap{{"id", "a"}, {"title", "Alpha"}, {"objectName", "entry-alpha"}},
        QVariantMap{{"separator", true}},
        QVariantMap{{"title", "More"}, {"children", QVariantList{QVariantMap{{"id", "b"}, {"title", "Beta"}}}}},
    };
    QObject* shown = nullptr;
    QStringList warnings;
    {
        // The block limits the catcher to the building of the menu. What it saw is copied out,
        // because the checks run after it has been destroyed.
        WarningsCaught caught;
        shown = showAt(entries);
        warnings = caught.seen();
    }
    ASSERT_NE(shown, nullptr);
    // Alpha, the separator and More make three. Beta belongs to the submenu and is not counted
    // here.
    EXPECT_EQ(shown->property("count").toInt(), 3);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// In a menu with checkable and plain entries every title starts at the same x, with or without
// a symbol, and a checked entry's mark stands before its title.
TEST_F(ContextMenuArea, TitlesOfCheckableAndPlainEntriesStartAtOneX) {
    const QVariantList entries{
        QVariantMap{{"id", "pin"}, {"title", "Pin to Dashboard"}, {"symbol", "pin"}, {"objectName", "plain"}},
        QVariantMap{{"id", "glance"}, {"title", "Show at a glance"}, {"symbol", "lock.iphone"}, {"objectName", "checked"},
                    {"checkable", true}, {"checked", true}},
        QVariantMap{{"separator", true}},
        QVariantMap{{"id", "off"}, {"title", "Off"}, {"objectName", "unchecked"}, {"checkable", true}},
        QVariantMap{{"id", "bare"}, {"title", "Bare"}, {"objectName", "bare"}},
        QVariantMap{{"title", "More"}, {"objectName", "more"}, {"children", QVariantList{QVariantMap{{"id", "b"}, {"title", "Beta"}}}}},
    };
    auto* shown = showAt(entries);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(spinUntil([&] { return shown->property("opened").toBool(); }));
    // Each entry's title, named after the entry.
    std::map<QString, QQuickItem*> titles;
    // Separators are not a QQuickMenuItem and are passed over, so six entries give five titles. A
    // named entry's title is looked up by that name, "plain" giving "plain-title"; an entry
    // without a name falls back to the general one.
    for (int i = 0; i < shown->property("count").toInt(); ++i)
        if (QQuickItem* item = nullptr; QMetaObject::invokeMethod(shown, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i)) &&
                                        item && item->inherits("QQuickMenuItem"))
            if (auto* title = item->findChild<QQuickItem*>(item->objectName().isEmpty() ? QStringLiteral("menu-item-title")
                                                                                        : item->objectName() + "-title"))
                titles[item->property("text").toString()] = title;
    // Counted before any lookup by text, since operator[] would add a null title for a text it
    // doesn't find.
    ASSERT_EQ(titles.size(), 5u);
    ASSERT_EQ(titles["Pin to Dashboard"], shown->findChild<QQuickItem*>("plain-title"));
    // Positions mean little until layout has given the titles a width, so wait for the last
    // entry's.
    ASSERT_TRUE(spinUntil([&] { return titles["More"]->isVisible() && titles["More"]->width() > 0; }));
    // Each title's own x is relative to its parent item, so only scene coordinates can be compared
    // across entries.
    const auto x = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).x(); };
    for (const auto& [name, title] : titles)
        EXPECT_DOUBLE_EQ(x(title), x(titles["Pin to Dashboard"])) << name.toStdString();

    // A picture for looking at by hand, saved only when MG_SHOT_DIR is set; no check depends on
    // it.
    if (const auto dir = qEnvironmentVariable("MG_SHOT_DIR"); !dir.isEmpty())
        qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst())->grabWindow().save(dir + "/context-menu-checks.png");
    auto* checked = shown->findChild<QQuickItem*>("checked");
    ASSERT_NE(checked, nullptr);
    EXPECT_TRUE(checked->property("checked").toBool());
    auto* mark = checked->property("indicator").value<QQuickItem*>();
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_GT(mark->width(), 0);
    EXPECT_LE(x(mark) + mark->width(), x(titles["Show at a glance"]));
}

TEST(WindowSpaceReader, ReportsTheRoomBelowOnceForEachChange) {
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.loadData(R"(
        import QtQuick
        import MossyGecko.UI
        Window { width: 300; height: 400; visible: true
            WindowSpaceReader { objectName: "reader"; y: 100; width: 50; height: 50 } })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    auto* reader = window->findChild<WindowSpaceReader*>("reader");
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(spinUntil([&] { return reader->reports() >= 1; }));
    // The window's height, then what is left under the reader's bottom edge: 400 - 100 - 50 = 250.
    EXPECT_EQ(reader->space(), (WindowSpace{400, 250}));
    // A surplus report might come late, so the count is held to exactly 1 only after a pause.
    spinFor(100ms);
    ASSERT_EQ(reader->reports(), 1);

    window->resize(300, 500);
    ASSERT_TRUE(spinUntil([&] { return reader->reports() == 2; }));
    EXPECT_EQ(reader->space(), (WindowSpace{500, 350}));

    // A change that moves neither number reports nothing.
    window->resize(360, 500);
    reader->setX(20);
    // There is no event to wait for when nothing should happen, so time is allowed to pass
    // instead.
    spinFor(200ms);
    EXPECT_EQ(reader->reports(), 2);
    reader->setY(150);
    ASSERT_TRUE(spinUntil([&] { return reader->reports() == 3; }));
    // The lower position alone changes the room: 500 - 150 - 50 = 300.
    EXPECT_EQ(reader->belowView(), 300);
    // A default WindowSpace has unlimited height, not zero.
    EXPECT_TRUE(std::isinf(WindowSpace{}.contentHeight));
}

} // namespace
} // namespace mgdesktop::testing
