#pragma once
// The body of a Qt test program's main: the platform set before the application exists, the
// tests run inside it, and what deleteLater() released and the queued resumptions handled before
// it goes.

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

namespace mgkit::testing {

template <class Application, class SetUp>
int runQtTests(int argc, char** argv, const char* platform, const QString& name, SetUp&& setUp) {
    qputenv("QT_QPA_PLATFORM", platform);
    Application app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("mossy.gecko.tests"));
    QCoreApplication::setApplicationName(name);
    setUp();
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    return status;
}

template <class Application>
int runQtTests(int argc, char** argv, const char* platform, const QString& name) {
    return runQtTests<Application>(argc, argv, platform, name, [] {});
}

} // namespace mgkit::testing
