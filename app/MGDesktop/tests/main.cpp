// The desktop tests need a GUI application (the views load offscreen) and its event loop.
#include <QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(MossyGecko_UIPlugin)
Q_IMPORT_QML_PLUGIN(MossyGecko_DesktopPlugin)

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("mossy.gecko.tests"));
    QCoreApplication::setApplicationName(QStringLiteral("mgdesktop_tests"));
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    return status;
}
