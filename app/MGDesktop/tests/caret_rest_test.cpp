// The caret's rest: it stops blinking once nothing came from the person for a while, blinks again
// at the platform's rate at the next input, and keeps a rate someone else set.
#include <functional>
#include <memory>

#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include "MGUI/Controls/CaretRest.hpp"

namespace {

using namespace std::chrono_literals;

// The rate is one application-wide style hint, so a test reads here whatever the caret's rest, the
// test itself or the platform last set.
int flashTime() { return QGuiApplication::styleHints()->cursorFlashTime(); }

// Holds a blink rate for one test. The old rate is read in the initializer, before the body
// overwrites it, and put back even when an ASSERT leaves the test early. Declared before the
// CaretRest, it is destroyed after it, so the platform's rate is the last one written.
struct Blink {
    Blink(int ms) : was(flashTime()) { QGuiApplication::styleHints()->setCursorFlashTime(ms); }
    ~Blink() { QGuiApplication::styleHints()->setCursorFlashTime(was); }
    int was;
};

// Runs the event loop while it waits, so timers can fire; returns as soon as the caret rests, and
// false after 5 seconds.
bool restsSoon(const mgui::CaretRest& rest) {
    return QTest::qWaitFor([&] { return rest.resting(); }, 5000);
}

TEST(CaretRest, RestsAfterAQuietWhileAndBlinksAgainAtTheNextInput) {
    const Blink blink(1000);
    mgui::CaretRest rest(30ms);
    QWindow target;
    const QPointF at(5, 5);
    struct Case {
        const char* input;
        // A factory, so each case gets a fresh event when its turn comes.
        std::function<std::unique_ptr<QEvent>()> make;
        bool wakes;
    };
    const Case cases[] = {
        {"a key pressed", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"); }, true},
        {"a key let go", [] { return std::make_unique<QKeyEvent>(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"); }, false},
        {"composed text", [] { return std::make_unique<QInputMethodEvent>(QString(), QList<QInputMethodEvent::Attribute>{}); }, true},
        {"a click", [&] { return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier); }, true},
        {"the pointer moved", [&] { return std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier); }, false},
        {"a scroll", [&] { return std::make_unique<QWheelEvent>(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false); }, true},
        {"the keys moved", [] { return std::make_unique<QFocusEvent>(QEvent::FocusIn, Qt::TabFocusReason); }, true},
        {"a repaint", [] { return std::make_unique<QEvent>(QEvent::UpdateRequest); }, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(restsSoon(rest)) << c.input;
        EXPECT_EQ(flashTime(), 0) << "at rest, before " << c.input;
        auto event = c.make();
        // sendEvent delivers before it returns and leaves ownership with the caller, so the checks
        // below need no wait.
        QCoreApplication::sendEvent(&target, event.get());
        EXPECT_EQ(rest.resting(), !c.wakes) << c.input;
        EXPECT_EQ(flashTime(), c.wakes ? 1000 : 0) << c.input;
        // Without this key the caret would still be at rest, and the next case would pass its wait
        // without a new quiet period.
        if (!c.wakes) { // woken by a key, for the next case
            QKeyEvent key(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
            QCoreApplication::sendEvent(&target, &key);
        }
    }
}

TEST(CaretRest, ARateSetByAnyoneElseIsTheRateItBringsBack) {
    const Blink blink(1000);
    mgui::CaretRest rest(30ms);
    QWindow target;
    ASSERT_TRUE(restsSoon(rest));
    // A setting changed while the caret rests blinks it at once, at the new rate.
    QGuiApplication::styleHints()->setCursorFlashTime(600);
    // Checked with no wait in between: the change of rate itself ends the rest.
    EXPECT_FALSE(rest.resting());
    EXPECT_EQ(rest.flashTime(), 600);
    ASSERT_TRUE(restsSoon(rest));
    EXPECT_EQ(flashTime(), 0);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&target, &key);
    // The 600 set during the rest comes back, not the 1000 the test began with.
    EXPECT_EQ(flashTime(), 600);
    // A caret set not to blink is left alone.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    // Over three times the 30 ms of quiet, so a rest would have begun by now.
    QTest::qWait(100);
    EXPECT_FALSE(rest.resting());
    QCoreApplication::sendEvent(&target, &key);
    EXPECT_EQ(flashTime(), 0);
}

TEST(CaretRest, EndingWhileAtRestGivesTheBlinkBack) {
    const Blink blink(1000);
    {
        // The inner scope ends the rest before blink is destroyed, so the 1000 read below can't
        // come from Blink's own restore.
        mgui::CaretRest rest(30ms);
        ASSERT_TRUE(restsSoon(rest));
        EXPECT_EQ(flashTime(), 0);
    }
    EXPECT_EQ(flashTime(), 1000);
}

} // namespace
