#pragma once
// What the view benchmarks share: the offscreen software window they load a view into, the
// event loop spun until a condition, and percentiles of the frame times they collect.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace view_bench {

// Before the application object: offscreen, one thread, the software renderer.
inline void useSoftwareOffscreen() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QSG_RENDER_LOOP", "basic");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// The window of `qml` (a Window importing MossyGecko.UI); none, with the errors printed, when
// it does not load.
inline std::unique_ptr<QObject> loadWindow(QQmlEngine& engine, const char* qml) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/bench/Main.qml")));
    std::unique_ptr<QObject> root(component.create());
    if (!root) std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return root;
}

// A window of one agent panel view, as `view`.
inline constexpr const char* panelWindow = R"(import QtQuick
import MossyGecko.UI
Window {
    width: 1000; height: 800; visible: true
    property alias view: panel
    AgentPanelView { id: panel; anchors.fill: parent }
})";

// Spins the event loop until `done` or the limit.
template <class F> bool spin(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

inline double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace view_bench
