// The desktop tests need a GUI application (the views load offscreen) and its event loop.
#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include "MGUI/Media/MediaBackend.hpp"
#include "qt_test_main.hpp"

Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)
Q_IMPORT_QML_PLUGIN(MossyGecko_DesktopPlugin)

int main(int argc, char** argv) {
    // The videos play on the backend the app itself picks.
    mgui::preferMediaBackend();
    return mgkit::testing::runQtTests<QGuiApplication>(argc, argv, "offscreen", QStringLiteral("mgdesktop_tests"));
}
