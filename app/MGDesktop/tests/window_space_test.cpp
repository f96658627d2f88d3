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

TEST(ContextMenuArea, BuildsItsItemsSeparatorsAndSubmenusInsideTheScene) {
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.loadData(R"(
        import QtQuick
        import MossyGecko.UI
        Window { width: 600; height: 400; visible: true
            ContextMenuArea { objectName: "area" } })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* area = engine.rootObjects().constFirst()->findChild<QQuickItem*>("area");
    ASSERT_NE(area, nullptr);
    const QVariantList entries{
        QVariantMap{{"id", "a"}, {"title", "Alpha"}, {"objectName", "entry-alpha"}},
        QVariantMap{{"separator", true}},
        QVariantMap{{"title", "More"}, {"children", QVariantList{QVariantMap{{"id", "b"}, {"title", "Beta"}}}}},
    };
    QVariant menu;
    QStringList warnings;
    {
        WarningsCaught caught;
        QMetaObject::invokeMethod(area, "showAt", Q_RETURN_ARG(QVariant, menu), Q_ARG(QVariant, entries),
                                  Q_ARG(QVariant, QVariant::fromValue(QRectF(20, 20, 0, 0))));
        warnings = caught.seen();
    }
    auto* shown = menu.value<QObject*>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->property("count").toInt(), 3);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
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
    EXPECT_EQ(reader->space(), (WindowSpace{400, 250}));
    spinFor(100ms);
    ASSERT_EQ(reader->reports(), 1);

    window->resize(300, 500);
    ASSERT_TRUE(spinUntil([&] { return reader->reports() == 2; }));
    EXPECT_EQ(reader->space(), (WindowSpace{500, 350}));

    // A change that moves neither number reports nothing.
    window->resize(360, 500);
    reader->setX(20);
    spinFor(200ms);
    EXPECT_EQ(reader->reports(), 2);
    reader->setY(150);
    ASSERT_TRUE(spinUntil([&] { return reader->reports() == 3; }));
    EXPECT_EQ(reader->belowView(), 300);
    EXPECT_TRUE(std::isinf(WindowSpace{}.contentHeight));
}

} // namespace
} // namespace mgdesktop::testing
