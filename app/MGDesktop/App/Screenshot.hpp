#pragma once
// The hidden screenshot mode: one named view rendered to a PNG once the app has started (or a
// bounded time has passed) and the view has drawn its first frames.

#include <chrono>

#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

class QQmlApplicationEngine;

namespace mgdesktop {

class AppModel;

struct ScreenshotRequest {
    QString file;
    QString view = QStringLiteral("main");
    QString chatId; // for views that show one chat
    QString url; // for views that open an address
    bool sample = false; // for views that can show sample data
    quint16 hostilePort = 0; // with `sample`: the hostile set, its markup aimed at this port
    QSize size; // the window's size, no smaller than its least; invalid keeps the view's own
    std::chrono::milliseconds startWithin{20000};
};

// Why the request cannot be served (an unknown view name), or empty.
QString screenshotRequestError(const ScreenshotRequest& request);

// Loads the view into the engine, starts the app, grabs the window and saves it. The program's
// exit status: 0 once saved; otherwise the reason goes to the standard error.
QCoro::Task<int> takeScreenshot(AppModel& app, QQmlApplicationEngine& engine, ScreenshotRequest request);

// Ends the event loop with `status`, also when it has not started yet: a screenshot that fails
// before its first wait would otherwise call exit() before exec() and leave the program running.
void exitOnceRunning(int status);

} // namespace mgdesktop
