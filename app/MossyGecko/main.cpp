// MossyGecko: starts (or reuses) the local mgd, connects to it and to every paired host, and shows
// the main window. Links given on the command line (mossygecko://…) are opened once it runs; a
// second start hands its links to the running app and quits.
#include <cstdio>

#include <unistd.h>

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <qcoro/qcorotask.h>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/App/DemoTyping.hpp"
#include "MGDesktop/App/LinkHandoff.hpp"
#include "MGDesktop/App/Screenshot.hpp"
#include "MGDesktop/App/WindowViews.hpp"
#include "MGUI/Media/MediaBackend.hpp"
#include "MGUI/Panels/PanelWebController.hpp"
#include "MGKit/Transcript/FreedMemory.hpp"
#include "MGKit/Workspace/BrowserPanelModel.hpp"

Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)
Q_IMPORT_QML_PLUGIN(MossyGecko_DesktopPlugin)

namespace {

QCoro::Task<void> screenshotThenQuit(mgdesktop::AppModel& model, QQmlApplicationEngine& engine,
                                     mgdesktop::ScreenshotRequest request) {
    const int status = co_await mgdesktop::takeScreenshot(model, engine, std::move(request));
    mgdesktop::exitOnceRunning(status);
}

QCommandLineOption hiddenOption(const char* name, const char* description, const char* value = nullptr) {
    QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(description));
    if (value) o.setValueName(QString::fromLatin1(value));
    o.setFlags(QCommandLineOption::HiddenFromHelp);
    return o;
}

} // namespace

int main(int argc, char** argv) {
    mgkit::FreedMemory::mapLargeBlocks();
    // The web engine (panels and the browser panel) starts before the application object.
    mgui::initializeWebPages();
    mgkit::BrowserPanelModel::setEngineAvailable(true);
    mgui::preferMediaBackend();
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("mossy.gecko"));
    QCoreApplication::setApplicationName(QStringLiteral("MossyGecko"));
    // The desktop entry's name (packaging/linux): Wayland matches the window to it by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("mossygecko"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MG_APP_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Run AI coding agents on your own machines and supervise them."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("links"), QStringLiteral("mossygecko:// links to open."),
                                 QStringLiteral("[link...]"));
    // Screenshots of one view, for looking at a screen without clicking to it.
    const auto shot = hiddenOption("screenshot", "Render a view to a PNG and exit.", "FILE");
    const auto view = hiddenOption("view", "With --screenshot: the view to render.", "NAME");
    const auto chat = hiddenOption("chat", "With --screenshot: the chat a view shows.", "ID");
    const auto sample = hiddenOption("sample", "With --screenshot: show sample data.");
    const auto address = hiddenOption("url", "With --screenshot: the address a view opens.", "URL");
    const auto hostile = hiddenOption("hostile", "With --sample: every shown string is markup aimed at this port.", "PORT");
    const auto size = hiddenOption("size", "With --screenshot: the window's size, at least its least (1x1 for that).", "WxH");
    parser.addOptions({shot, view, chat, sample, address, hostile, size});
    parser.process(app);

    // The screenshot's options are checked like any option, before anything starts, and mean
    // nothing without a screenshot to take.
    const bool screenshotMode = parser.isSet(shot);
    mgdesktop::ScreenshotRequest request;
    request.file = parser.value(shot);
    if (parser.isSet(view)) request.view = parser.value(view);
    request.chatId = parser.value(chat);
    request.sample = parser.isSet(sample);
    request.url = parser.value(address);
    if (parser.isSet(hostile)) {
        bool isNumber = false;
        const uint port = parser.value(hostile).toUInt(&isNumber);
        if (!isNumber || port == 0 || port > 65535) {
            std::fprintf(stderr, "The port \u201c%s\u201d is not a number from 1 to 65535.\n", qPrintable(parser.value(hostile)));
            return 2;
        }
        request.hostilePort = quint16(port);
    }
    if (parser.isSet(size)) {
        const auto parts = parser.value(size).split(QLatin1Char('x'));
        const int w = parts.size() == 2 ? parts[0].toInt() : 0;
        const int h = parts.size() == 2 ? parts[1].toInt() : 0;
        if (w <= 0 || h <= 0) {
            std::fprintf(stderr, "The size \u201c%s\u201d is not WIDTHxHEIGHT.\n", qPrintable(parser.value(size)));
            return 2;
        }
        request.size = QSize(w, h);
    }
    if (auto error = mgdesktop::screenshotRequestError(request); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (!screenshotMode)
        for (const auto* option : {&view, &chat, &sample, &address, &hostile, &size})
            if (parser.isSet(*option)) {
                std::fprintf(stderr, "The option --%s works only with --screenshot FILE.\n", qPrintable(option->names().constFirst()));
                return 2;
            }
    // The hostile set is a set of sample data: without the samples it would show nothing of it.
    if (parser.isSet(hostile) && !parser.isSet(sample)) {
        std::fprintf(stderr, "The option --hostile works only with --sample.\n");
        return 2;
    }

    // One app per user and data folder: a second start hands its links over and quits.
    const QStringList links = parser.positionalArguments();
    mgdesktop::LinkHandoff handoff(mgdesktop::LinkHandoff::socketPath(QProcessEnvironment::systemEnvironment()));
    if (!screenshotMode && handoff.handOffOrListen(links)) return 0;

    mgdesktop::AppModel model;
    QQmlApplicationEngine engine;
    mgdesktop::prepareEngine(engine);
    engine.setInitialProperties({{QStringLiteral("appModel"), QVariant::fromValue(&model)}});

    if (screenshotMode) {
        screenshotThenQuit(model, engine, request);
        return app.exec();
    }
    engine.load(mgdesktop::mainWindowUrl());
    engine.load(mgdesktop::settingsWindowUrl());
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    // Isolated instances open side by side at a fixed place, not where the last one was.
    if (window && mgdesktop::IsolatedWindowPlacement::isActive()) mgdesktop::IsolatedWindowPlacement::place(*window);
    // The start task of the main window: once, when it first shows.
    model.startLater();
    for (const QString& link : links) model.openLink(link);
    if (window) QObject::connect(&model, &mgdesktop::AppModel::frontRequested, window, [window] {
        window->show();
        window->raise();
        window->requestActivate();
    });
    QObject::connect(&handoff, &mgdesktop::LinkHandoff::received, &model, [&model](const QStringList& handed) {
        model.requestFront();
        for (const QString& link : handed) model.openLink(link);
    });
    return app.exec();
}
