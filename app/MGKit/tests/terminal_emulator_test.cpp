// A terminal's emulator in its own process, crashed for real by the test's markers: the screen
// comes back rebuilt from the output the app holds, and one that crashes in the rebuild too
// comes back empty with the line that says so; output after either shows.
#include <gtest/gtest.h>

#include <QScopeGuard>

#include "client_support.hpp"
#include "MGKit/Terminal/TerminalBridge.hpp"
#include "MGKit/Terminal/TerminalLink.hpp"

namespace mgkit::testing {
namespace { namespace MG_UNITY_ID {

using Op = TerminalFrame::Op;
namespace faults = terminal_link::test_faults;

TEST(TerminalEmulator, ACrashRebuildsTheScreenAndOneInTheRebuildLeavesItFreshWithALine) {
    qputenv(faults::faultsVariable, "1");
    const auto unset = qScopeGuard([] { qunsetenv(faults::faultsVariable); });
    TerminalBridge b(nullptr, 1, 6, 80);
    const auto& screen = b.screen();
    auto feed = [&](std::string_view bytes) { b.feed({Op::Output, 1, QByteArray(bytes.data(), qsizetype(bytes.size()))}); };
    feed("\x1b[1mfirst\x1b[0m line\r\n");
    ASSERT_TRUE(spinUntil([&] { return b.settled() && screen.rowText(0) == "first line"; }, 30s));
    EXPECT_TRUE(screen.cell(0, 0).bold);

    feed(std::string(faults::crash) + "second\r\n");
    ASSERT_TRUE(spinUntil([&] { return b.emulator().crashes() == 1u; }, 30s));
    ASSERT_TRUE(spinUntil([&] { return b.settled() && screen.rowText(1) == "second"; }, 30s)) << screen.text().toStdString();
    EXPECT_EQ(screen.rowText(0), "first line");
    EXPECT_TRUE(screen.cell(0, 0).bold);
    EXPECT_EQ(b.emulator().starts(), 2u);

    feed(std::string(faults::crashAlways) + "lost\r\n");
    ASSERT_TRUE(spinUntil([&] { return b.emulator().crashes() == 3u; }, 30s));
    ASSERT_TRUE(spinUntil([&] { return b.settled() && screen.rowText(0) == QString::fromUtf8(TerminalEmulator::resetNote.data(), qsizetype(TerminalEmulator::resetNote.size())); }, 30s))
        << screen.text().toStdString();
    EXPECT_EQ(screen.rowText(1), "");
    feed("third\r\n");
    ASSERT_TRUE(spinUntil([&] { return b.settled() && screen.rowText(1) == "third"; }, 30s)) << screen.text().toStdString();
    EXPECT_EQ(b.emulator().crashes(), 3u);
}

} // namespace MG_UNITY_ID
} // namespace
} // namespace mgkit::testing
