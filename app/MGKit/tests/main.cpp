// The MGKit tests need a Qt event loop: sockets, timers and QCoro tasks run on it.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("mossy.gecko.tests"));
    QCoreApplication::setApplicationName(QStringLiteral("mgkit_tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
