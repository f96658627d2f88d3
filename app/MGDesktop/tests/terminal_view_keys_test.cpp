// The terminal view's own keys: Shift+PageUp and Shift+PageDown page through the whole
// scrollback, a modifier pressed alone leaves it where it is, and a key the program gets brings
// the view back to the bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>

#include "MGUI/Controls/TerminalView.hpp"
#include "terminal_view_support.hpp"
#include "client_support.hpp"

namespace mgdesktop::testing {
namespace {

TEST(TerminalViewKeys, ShiftPagesThroughTheWholeScrollbackAndAModifierAloneChangesNothing) {
    LoneTerminalView lone(10, 40);
    auto* view = lone.view;
    ASSERT_TRUE(view && view->bridge()) << lone.error.toStdString();
    QByteArray lines;
    for (int i = 0; i < 60; ++i) lines += "line " + QByteArray::number(i) + "\r\n";
    view->bridge()->feed(mgkit::TerminalFrame{mgkit::TerminalFrame::Op::Output, 1, lines});
    ASSERT_TRUE(mgkit::testing::spinUntil([&] { return view->bridge()->settled(); }));
    const int back = view->bridge()->screen().scrollbackSize();
    const int page = std::max(1, view->bridge()->screen().rows() - 1);
    ASSERT_GT(back, 4 * page);

    auto key = [&](int k, Qt::KeyboardModifiers m, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, k, m, text);
        QCoreApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, k, m, text);
        QCoreApplication::sendEvent(view, &release);
    };
    struct Press {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int scrolledBack;
    };
    const Press presses[] = {
        {"Shift+PageUp", Qt::Key_PageUp, Qt::ShiftModifier, {}, page},
        // Shift pressed again for the next page, as a hand lifts it between presses.
        {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, {}, page},
        {"Shift+PageUp again", Qt::Key_PageUp, Qt::ShiftModifier, {}, 2 * page},
        {"Control alone", Qt::Key_Control, Qt::ControlModifier, {}, 2 * page},
        {"Alt alone", Qt::Key_Alt, Qt::AltModifier, {}, 2 * page},
        {"Meta alone", Qt::Key_Meta, Qt::MetaModifier, {}, 2 * page},
        {"Shift alone once more", Qt::Key_Shift, Qt::ShiftModifier, {}, 2 * page},
        {"a third page", Qt::Key_PageUp, Qt::ShiftModifier, {}, 3 * page},
        {"Shift+PageDown", Qt::Key_PageDown, Qt::ShiftModifier, {}, 2 * page},
        {"a letter for the program", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), 0},
    };
    for (const auto& p : presses) {
        key(p.key, p.modifiers, p.text);
        EXPECT_EQ(view->scrolledBack(), p.scrolledBack) << p.name;
    }
    // Page after page up to the oldest line, and no further.
    for (int i = 0; i * page < back + page; ++i) {
        key(Qt::Key_Shift, Qt::ShiftModifier);
        key(Qt::Key_PageUp, Qt::ShiftModifier);
    }
    EXPECT_EQ(view->scrolledBack(), back);
    key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_EQ(view->scrolledBack(), back - page);
}

} // namespace
} // namespace mgdesktop::testing
