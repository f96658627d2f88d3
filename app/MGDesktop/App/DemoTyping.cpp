/*
 * Replays the clipboard's text as synthetic key events, started by a shortcut that an
 * application-wide event filter watches for. The filter exists only after installIfRequested()
 * finds the environment asking for it; from then on eventFilter() passes the clipboard's text to
 * type(), a coroutine that sends one character, pauses and repeats. Window placement at the end is
 * independent of this and shares no state with it.
 */
#include "MGDesktop/App/DemoTyping.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QWindow>

#include "MGDesktop/App/AppSettings.hpp"

namespace mgdesktop {

namespace {
DemoTyping* installed = nullptr;
} // namespace

bool DemoTyping::isRequested(const QProcessEnvironment& env) {
    return env.contains(QStringLiteral("MG_DEMO_TYPING")) && env.value(QStringLiteral("MG_DEMO_TYPING")) == QLatin1String("1");
}

bool DemoTyping::isInstalled() { return installed != nullptr; }

void DemoTyping::installIfRequested(const QProcessEnvironment& env) {
    // Without an application object this does nothing and leaves installed null, so a later call
    // can still succeed.
    if (!isRequested(env) || installed || !QCoreApplication::instance()) return;
    installed = new DemoTyping;
    installed->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(installed);
}

bool DemoTyping::isTrigger(const QKeyEvent& event) {
    const auto wanted = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Modifiers are compared for equality, so holding Shift as well does not match.
    return event.type() == QEvent::KeyPress && event.modifiers() == wanted && event.key() == Qt::Key_V;
}

bool DemoTyping::eventFilter(QObject* watched, QEvent* event) {
    // Only the window's own key event: the application sees it once more per receiving item.
    if (event->type() != QEvent::KeyPress || !qobject_cast<QWindow*>(watched)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isTrigger(*key)) return false;
    const QString text = QGuiApplication::clipboard()->text();
    // An empty clipboard leaves the key press to the window; otherwise returning true below
    // consumes it.
    if (text.isEmpty()) return false;
    type(text);
    return true;
}

QCoro::Task<void> DemoTyping::type(QString text, std::function<QCoro::Task<void>(std::chrono::milliseconds)> pause) {
    if (!pause) pause = pauseFor;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    while (from < text.size()) {
        // A boundary may lie several UTF-16 units on: "e" plus a combining accent moves from 0 to
        // 2 and goes out as one piece. The fallback to the text's end keeps the loop finite.
        qsizetype to = finder.toNextBoundary();
        if (to < 0) to = text.size();
        const QString piece = text.mid(from, to - from);
        from = to;
        // Each character goes to whatever has the focus now; without a focused field it is
        // skipped, and the pace is kept.
        if (auto* window = QGuiApplication::focusWindow())
            if (auto* target = QGuiApplication::focusObject()) {
                // The character travels as the event's text. Key 0 without modifiers cannot match
                // isTrigger(), so these events pass the filter.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, piece);
                QCoreApplication::sendEvent(target, &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, piece);
                QCoreApplication::sendEvent(target, &release);
                Q_UNUSED(window);
            }
        // A pause that throws must not end the typing, or the clipboard would keep its text.
        try {
            co_await pause(pace);
        } catch (...) {
        }
    }
    QGuiApplication::clipboard()->clear();
}

void IsolatedWindowPlacement::place(QWindow& window) {
    auto screens = QGuiApplication::screens();
    if (screens.isEmpty()) return;
    const QRect area = screens.front()->availableGeometry();
    window.setGeometry(area.center().x() - 640, area.center().y() - 410, 1280, 820);
}

} // namespace mgdesktop
