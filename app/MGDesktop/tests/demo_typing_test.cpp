/*
 * Covers when demo typing is asked for, by an environment value and by a key chord, and what
 * typing does to a focused QML field. The first test makes plain calls on environments and key
 * events built on the spot. The second needs a real window with the input focus, because the text
 * is given no target of its own. It passes its own pause coroutine, so pauses are counted and not
 * waited out.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "MGDesktop/App/DemoTyping.hpp"
#include "client_support.hpp"

namespace mgdesktop::testing {
namespace {

using namespace std::chrono_literals;
using mgkit::testing::await;
using mgkit::testing::spinUntil;

TEST(DemoTyping, OnlyTheExactValueOneAndTheExactChordCount) {
    for (auto [value, wanted] : {std::pair{"1", true}, {"01", false}, {"yes", false}, {"", false}, {"1 ", false}}) {
        QProcessEnvironment env;
        env.insert("MG_DEMO_TYPING", value);
        EXPECT_EQ(DemoTyping::isRequested(env), wanted) << value;
    }
    EXPECT_FALSE(DemoTyping::isRequested(QProcessEnvironment()));

    const auto chord = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    EXPECT_TRUE(DemoTyping::isTrigger(QKeyEvent(QEvent::KeyPress, Qt::Key_V, chord)));
    // The modifiers must match as a whole: Shift added to the chord fails, as Control alone does
    // below.
    EXPECT_FALSE(DemoTyping::isTrigger(QKeyEvent(QEvent::KeyPress, Qt::Key_V, chord | Qt::ShiftModifier)));
    EXPECT_FALSE(DemoTyping::isTrigger(QKeyEvent(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier)));
    EXPECT_FALSE(DemoTyping::isTrigger(QKeyEvent(QEvent::KeyPress, Qt::Key_C, chord)));

    QProcessEnvironment profile;
    profile.insert("MG_PROFILE", "");
    EXPECT_TRUE(IsolatedWindowPlacement::isActive(profile));
    EXPECT_FALSE(IsolatedWindowPlacement::isActive(QProcessEnvironment()));
}

TEST(DemoTyping, TypesEachCharacterIntoTheFocusedFieldThenEmptiesTheClipboard) {
    QQmlApplicationEngine engine;
    engine.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow { width: 300; height: 100; visible: true
            TextField { objectName: "field"; focus: true; anchors.fill: parent } })");
    ASSERT_FALSE(engine.rootObjects().isEmpty());
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    window->requestActivate();
    // Focus is granted by the window system some time after the request; typing earlier would find
    // no focused field.
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == window; }, 10s));
    auto* field = window->findChild<QObject*>("field");
    QMetaObject::invokeMethod(field, "forceActiveFocus");

    // Something is on the clipboard beforehand, so that the last check tells an emptied clipboard
    // from one never filled.
    QGuiApplication::clipboard()->setText("x");
    int pauses = 0;
    await(DemoTyping::type(QStringLiteral("h\u00e9 \U0001F44D"), [&](std::chrono::milliseconds d) -> QCoro::Task<void> {
        EXPECT_EQ(d, DemoTyping::pace);
        ++pauses;
        co_return;
    }));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("h\u00e9 \U0001F44D"));
    EXPECT_EQ(pauses, 4); // the emoji is one character
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
}

} // namespace
} // namespace mgdesktop::testing
