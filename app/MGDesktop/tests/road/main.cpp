// The road test runs in a real window on an X display (Xvfb under ctest), not offscreen.
#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include "MGUI/Media/MediaBackend.hpp"
#include "MGUI/Panels/PanelWebController.hpp"
#include "qt_test_main.hpp"

Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)
Q_IMPORT_QML_PLUGIN(MossyGecko_DesktopPlugin)

int main(int argc, char** argv) {
    // The videos play on the backend the app itself picks.
    mgui::preferMediaBackend();
    // The web engine only for the web panels' run: it starts before the application object.
    if (!qEnvironmentVariableIsEmpty("MG_ROAD_WEB")) mgui::initializeWebPages();
    // The test closes the window and opens a fresh one; that is no quit.
    return mgkit::testing::runQtTests<QGuiApplication>(argc, argv, "xcb", QStringLiteral("mgdesktop_road_test"),
                                                       [] { QGuiApplication::setQuitOnLastWindowClosed(false); });
}
