// The road test runs in a real window on an X display (Xvfb under ctest), not offscreen.
#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)
Q_IMPORT_QML_PLUGIN(MossyGecko_DesktopPlugin)

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("mossy.gecko.tests"));
    QCoreApplication::setApplicationName(QStringLiteral("mgdesktop_road_test"));
    // The test closes the window and opens a fresh one; that is no quit.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    return status;
}
