#pragma once
// Aids for recording demos and running isolated instances side by side.
// - Demo typing: with MG_DEMO_TYPING=1, Ctrl+Alt+Meta+V types the clipboard's text into the
//   focused field one character at a time, 60 a second, then empties the clipboard.
// - Window placement: with MG_PROFILE set (also empty), the main window opens at 1280 × 820 in
//   the middle of the first screen.

#include <chrono>
#include <functional>

#include <QObject>
#include <QProcessEnvironment>
#include <QString>

#include <qcoro/qcorotask.h>

class QWindow;
class QKeyEvent;

namespace mgdesktop {

class DemoTyping : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pace{1000 / 60};

    // Installs the key filter on the application when the environment asks; once.
    static void installIfRequested(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    static bool isRequested(const QProcessEnvironment& env);
    static bool isInstalled();
    // Exactly Ctrl+Alt+Meta and V.
    static bool isTrigger(const QKeyEvent& event);
    // Types each character (grapheme) into whatever has the focus at that moment, then clears
    // the clipboard. `pause` defaults to a timer.
    static QCoro::Task<void> type(QString text, std::function<QCoro::Task<void>(std::chrono::milliseconds)> pause = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

struct IsolatedWindowPlacement {
    static bool isActive(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        return env.contains(QStringLiteral("MG_PROFILE"));
    }
    // 1280 × 820, centred on the first screen's available area.
    static void place(QWindow& window);
};

} // namespace mgdesktop
