// The MGKit tests need a Qt event loop: sockets, timers and QCoro tasks run on it.
#include "qt_test_main.hpp"

int main(int argc, char** argv) {
    return mgkit::testing::runQtTests<QCoreApplication>(argc, argv, "offscreen", QStringLiteral("mgkit_tests"));
}
