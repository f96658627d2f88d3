#include "MGDesktop/App/Screenshot.hpp"

#include <signal.h>

#include <cstdio>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/App/AppSettings.hpp"
#include "MGDesktop/App/DaemonController.hpp"
#include "MGDesktop/App/LocalPairing.hpp"
#include "MGDesktop/App/WindowViews.hpp"
#include "MGKit/Samples/HostileSample.hpp"

namespace mgdesktop {

namespace {

void complain(const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); }

// The window of the loaded root: the root itself, or a window made around an item.
QQuickWindow* windowOf(QObject* root, std::unique_ptr<QQuickWindow>& made) {
    if (auto* w = qobject_cast<QQuickWindow*>(root)) return w;
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item) return nullptr;
    made = std::make_unique<QQuickWindow>();
    const int width = item->implicitWidth() > 0 ? int(item->implicitWidth()) : 1000;
    const int height = item->implicitHeight() > 0 ? int(item->implicitHeight()) : 700;
    made->resize(width, height);
    item->setParentItem(made->contentItem());
    item->setSize(QSizeF(width, height));
    made->show();
    return made.get();
}

} // namespace

QString screenshotRequestError(const ScreenshotRequest& request) {
    if (windowView(request.view)) return {};
    return QStringLiteral("Unknown view \u201c%1\u201d; the views are: %2.")
        .arg(request.view, windowViewNames().join(QStringLiteral(", ")));
}

namespace {

// A daemon the screenshot's own start launched ends with the run: a look at a screen leaves
// nothing running behind it. One that was running already is left as it was. Launching stops
// first: the connection this drops would otherwise have the app start the daemon again, and a
// start still under way could launch one after the run.
QCoro::Task<void> stopLaunchedDaemons(QPointer<AppModel> app) {
    if (!app) co_return;
    for (const pid_t pid : app->daemon().stopLaunching()) {
        if (pid <= 0 || ::kill(pid, SIGTERM) != 0) continue;
        if (!co_await app->daemon().waitUntilGone(pid)) complain(QStringLiteral("The daemon this screenshot started did not end."));
        if (!app) co_return;
    }
}

QCoro::Task<int> grabScreenshot(AppModel& app, QQmlApplicationEngine& engine, ScreenshotRequest request) {
    if (auto error = screenshotRequestError(request); !error.isEmpty()) {
        complain(error);
        co_return 2;
    }
    const auto* view = windowView(request.view);
    if (view->prepare) view->prepare(app);
    if (view->takesChat)
        engine.setInitialProperties({{QStringLiteral("appModel"), QVariant::fromValue(&app)}, {QStringLiteral("chatId"), request.chatId}});
    engine.load(view->url);
    if (engine.rootObjects().isEmpty()) {
        complain(QStringLiteral("The view \u201c%1\u201d did not load.").arg(request.view));
        co_return 1;
    }
    // A view that shows one chat takes the one asked for.
    if (auto* root = engine.rootObjects().constLast(); !request.chatId.isEmpty() && root->metaObject()->indexOfProperty("chatId") >= 0)
        root->setProperty("chatId", request.chatId);
    if (!view->page.isEmpty()) engine.rootObjects().constLast()->setProperty("page", view->page);
    std::unique_ptr<QQuickWindow> made;
    QPointer<QQuickWindow> window = windowOf(engine.rootObjects().constLast(), made);
    if (!window) {
        complain(QStringLiteral("The view \u201c%1\u201d is neither a window nor an item.").arg(request.view));
        co_return 1;
    }
    if (request.size.isValid()) window->resize(request.size.expandedTo(window->minimumSize()));
    window->show();
    auto frames = std::make_shared<int>(0);
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; });

    // The start: the local daemon, the host "local" connected with its info; bounded.
    auto started = std::make_shared<bool>(false);
    auto run = [](QPointer<AppModel> m, std::shared_ptr<bool> done) -> QCoro::Task<void> {
        if (m) co_await m->start();
        *done = true;
    };
    if (request.sample) {
        mgkit::HostileSample::port = request.hostilePort;
        app.startWithSamples();
        *started = true;
    } else {
        run(&app, started);
    }
    constexpr auto step = std::chrono::milliseconds(100);
    for (auto waited = std::chrono::milliseconds(0); !*started && waited < request.startWithin; waited += step)
        co_await pauseFor(step);
    if (view->started && *started) {
        view->started(app);
        // The screen's own loads (layouts, panels) answer within a moment.
        co_await pauseFor(std::chrono::milliseconds(1500));
        if (QPointer<QObject> root = engine.rootObjects().constLast(); root && view->opened) {
            view->opened(*root, request.url);
            co_await pauseFor(std::chrono::milliseconds(1500));
        }
    }
    // The first frames, then a moment for the bindings that followed.
    for (int i = 0; i < 50 && window && *frames < 2; ++i) co_await pauseFor(step);
    // A view that loads its content after the start says when it is there ("shotReady").
    if (QPointer<QObject> root = engine.rootObjects().constLast(); root && root->property("shotReady").isValid())
        for (int i = 0; i < 100 && root && !root->property("shotReady").toBool(); ++i) co_await pauseFor(step);
    co_await pauseFor(std::chrono::milliseconds(300) + view->settle);
    if (!window) {
        complain(QStringLiteral("The window closed before it could be grabbed."));
        co_return 1;
    }
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(request.file, "PNG")) {
        complain(QStringLiteral("Could not save the screenshot to %1.").arg(request.file));
        co_return 1;
    }
    co_return 0;
}

} // namespace

QCoro::Task<int> takeScreenshot(AppModel& app, QQmlApplicationEngine& engine, ScreenshotRequest request) {
    const int status = co_await grabScreenshot(app, engine, std::move(request));
    co_await stopLaunchedDaemons(&app);
    co_return status;
}

void exitOnceRunning(int status) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [status] { QCoreApplication::exit(status); }, Qt::QueuedConnection);
}

} // namespace mgdesktop
