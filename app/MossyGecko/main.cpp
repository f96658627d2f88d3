// MossyGecko: starts (or reuses) the local mgd, connects to it and to every paired host, and shows
// the main window. Links given on the command line (mossygecko://…) are opened once it runs.
#include <memory>

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/App/AppSettings.hpp"
#include "MGDesktop/App/DemoTyping.hpp"
#include "MGDesktop/App/QmlTypes.hpp"

namespace {

// Renders the window once the start has settled (or after ten seconds) and quits.
QCoro::Task<void> screenshot(mgdesktop::AppModel& model, QQuickWindow* window, QString file) {
    auto started = std::make_shared<bool>(false);
    auto run = [](QPointer<mgdesktop::AppModel> m, std::shared_ptr<bool> done) -> QCoro::Task<void> {
        if (m) co_await m->start();
        *done = true;
    };
    run(&model, started);
    QPointer<QQuickWindow> target(window);
    for (int i = 0; i < 100 && !*started; ++i) co_await mgdesktop::pauseFor(std::chrono::milliseconds(100));
    // A few frames for the bindings that followed.
    co_await mgdesktop::pauseFor(std::chrono::milliseconds(300));
    int status = 1;
    if (target) {
        QImage image = target->grabWindow();
        status = !image.isNull() && image.save(file, "PNG") ? 0 : 1;
    }
    QCoreApplication::exit(status);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("mossy.gecko"));
    QCoreApplication::setApplicationName(QStringLiteral("MossyGecko"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MG_APP_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Run AI coding agents on your own machines and supervise them."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("links"), QStringLiteral("mossygecko:// links to open."),
                                 QStringLiteral("[link...]"));
    QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Render a window to a PNG and exit."),
                            QStringLiteral("FILE"));
    shot.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("With --screenshot: the settings window."));
    settings.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(shot);
    parser.addOption(settings);
    parser.process(app);

    mgdesktop::registerQmlTypes();
    mgdesktop::AppModel model;
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("appModel"), QVariant::fromValue(&model)}});

    const bool screenshotMode = parser.isSet(shot);
    if (screenshotMode && parser.isSet(settings)) {
        model.setSettingsVisible(true);
        engine.load(mgdesktop::settingsWindowUrl());
    } else {
        engine.load(mgdesktop::mainWindowUrl());
        if (!screenshotMode) engine.load(mgdesktop::settingsWindowUrl());
    }
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());

    if (screenshotMode) {
        screenshot(model, window, parser.value(shot));
        return app.exec();
    }
    // Isolated instances open side by side at a fixed place, not where the last one was.
    if (window && mgdesktop::IsolatedWindowPlacement::isActive()) mgdesktop::IsolatedWindowPlacement::place(*window);
    // The start task of the main window: once, when it first shows.
    model.startLater();
    for (const QString& link : parser.positionalArguments()) model.openLink(link);
    return app.exec();
}
