// The real mgd binary, started with a temporary data folder.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "mg_proto/json.hpp"
#include "mgd/store/store.hpp"
#include "mgd/tests/support/mgd_process.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using mgd::testing::TempDir;

using Daemon = mgd::testing::MgdProcess;
using mgd::testing::serve_args;
using mgd::testing::slurp;
using mgd::testing::wait_until_serving;

TEST(Daemon, ServesUntilASignalAndExitsCleanly) {
    // Each signal gets its own process and data folder, so nothing from the first round can
    // satisfy the second.
    for (int sig : {SIGTERM, SIGINT}) {
        TempDir dir;
        auto data = dir / "data";
        Daemon d(data, serve_args, dir.path(), "mgd");
        // Waiting comes first, as the files below are written during the start and a signal sent
        // too early would test a broken-off start instead.
        ASSERT_TRUE(wait_until_serving(d, data)) << d.err();
        for (const char* f : {"mossygecko.sqlite", "host.key", "local.token", "local-pairing.json", "attachments"})
            EXPECT_TRUE(fs::exists(data / f)) << f;
        auto pairing = mg_proto::json::parse(slurp(data / "local-pairing.json"));
        auto* port = pairing.find("port");
        // find gives a pointer, which is tested before it is read.
        ASSERT_TRUE(port && port->as_uint() > 0);
        d.signal(sig);
        // Status 0 shows that the daemon handled the signal and ended by itself, rather than being
        // killed by the signal's default action.
        EXPECT_EQ(d.wait(), 0);
        // Read after the wait, when the process has written its last line.
        auto err = d.err();
        EXPECT_NE(err.find(std::string("shutting down signal=") + (sig == SIGTERM ? "SIGTERM" : "SIGINT")),
                  std::string::npos)
            << err;
        // Shutting down stamps the chats it interrupts and says so, with or without any.
        EXPECT_NE(err.find("recorded interrupted chats"), std::string::npos) << err;
        // Standard output is no terminal here: no live link goes to a log file.
        EXPECT_EQ(d.out().find("mossygecko://"), std::string::npos);
    }
}

TEST(Daemon, ASecondDaemonOnTheSameFolderIsRefused) {
    TempDir dir;
    auto data = dir / "data";
    Daemon first(data, serve_args, dir.path(), "first");
    ASSERT_TRUE(wait_until_serving(first, data)) << first.err();
    // Taken before the second daemon starts, to show afterwards that it did not overwrite the
    // file.
    auto pairing = slurp(data / "local-pairing.json");
    Daemon second(data, serve_args, dir.path(), "second");
    // No signal is sent to the second daemon: it has to give up by itself.
    EXPECT_EQ(second.wait(), 1);
    EXPECT_NE(second.err().find("Error: another mgd is already running on the data folder"), std::string::npos)
        << second.err();
    EXPECT_EQ(slurp(data / "local-pairing.json"), pairing); // the first one's file stands
    // The refusal must not disturb the first daemon, which still serves and still shuts down in
    // the normal way.
    EXPECT_TRUE(first.running());
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(), 0);
}

TEST(Daemon, CommandLineOutcomes) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    // Status 2 goes with a listen address that is not accepted, status 1 with a command that fails
    // and prints a line starting with "Error:".
    const Case cases[] = {
        {{"--version"}, 0, "mgd 0.1.19", ""},
        {{"--listen", "localhost:6770"}, 2, "", "--listen"},
        {{"pair", "--open"}, 1, "", "Error: MG_OPEN_PAIRING_TOKEN is not set"},
        {{"pair", "--minutes", "5"}, 0, "mossygecko://pair", ""},
        {{"--open-pairing-token", "", "--listen", "127.0.0.1:0"}, 1, "", "Error: MG_OPEN_PAIRING_TOKEN"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Daemon d(dir / "data", c.args, dir.path(), "mgd");
        // Nothing ends the process from outside, so each case must be a command that finishes by
        // itself and not one that goes on serving.
        EXPECT_EQ(d.wait(), c.status) << c.args[0] << "\n" << d.err();
        // Both outputs are matched as substrings, so a case gives just the part that matters.
        EXPECT_NE(d.out().find(c.out), std::string::npos) << d.out();
        EXPECT_NE(d.err().find(c.err), std::string::npos) << d.err();
    }
}

TEST(Daemon, ABadHostKeyStopsTheStart) {
    TempDir dir;
    fs::create_directories(dir / "data");
    // One byte short of a key. The temporary stream is closed at the end of this statement, so the
    // file is complete before the daemon starts.
    std::ofstream(dir / "data/host.key") << std::string(31, 'k');
    Daemon d(dir / "data", serve_args, dir.path(), "mgd");
    EXPECT_EQ(d.wait(), 1);
    EXPECT_NE(d.err().find("Error: host key " + (dir / "data/host.key").string() + " is not 32 bytes"),
              std::string::npos)
        << d.err();
    // The database is created before the key is checked, so a refused start leaves it in the
    // folder.
    EXPECT_TRUE(fs::exists(dir / "data/mossygecko.sqlite"));
}

// Journal appends in a process that is killed outright: every append that was answered is
// there after the store opens again.
TEST(Store, AnsweredAppendsSurviveKill9) {
    TempDir dir;
    auto db = dir / "mossygecko.sqlite";
    // The child writes a line here for each append that was answered, and the parent reads them.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child is a copy of the test process and must not return into the test runner, so it
    // loops until it is killed or leaves through _exit.
    if (child == 0) {
        ::close(fds[0]);
        // Opened after the fork, because an SQLite connection must not be carried from a parent
        // into its child.
        mgd::store::Store s(db);
        for (std::int64_t i = 0;; ++i) {
            auto item = s.append_journal(i % 2 ? "a" : "b", i,
                                         mg_proto::domain::journal::TurnEnded{"turn " + std::to_string(i)});
            // Sent after append_journal has returned, so a line in the pipe always stands for an
            // answered append.
            std::string line = item.sessionId + " " + std::to_string(item.seq) + "\n";
            if (::write(fds[1], line.data(), line.size()) < 0)
                ::_exit(1);
        }
    }
    ::close(fds[1]);
    std::vector<std::pair<std::string, std::int64_t>> answered;
    std::string buffer;
    char buf[4096];
    // The child keeps appending until the kill, so the journal may hold more entries than are read
    // here.
    while (answered.size() < 300) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        // Zero would mean that the child has ended. The parent closed its own write end above;
        // with that still open the read would block instead.
        ASSERT_GT(n, 0);
        buffer.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        // One read may bring several lines and end in the middle of another. The rest stays in the
        // buffer until the next read completes it.
        while ((nl = buffer.find('\n')) != std::string::npos) {
            std::istringstream line(buffer.substr(0, nl));
            buffer.erase(0, nl + 1);
            std::string chat;
            std::int64_t seq;
            line >> chat >> seq;
            answered.emplace_back(chat, seq);
        }
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(fds[0]);

    // The killed child did not close its store, so this open has to recover what it left behind.
    mgd::store::Store reopened(db);
    std::map<std::string, std::int64_t> last;
    for (const auto& item : reopened.journal_after("a", 0))
        last["a"] = item.seq;
    for (const auto& item : reopened.journal_after("b", 0))
        last["b"] = item.seq;
    // At least, not equal: appends made after the last line read are allowed to be there as well.
    for (const auto& [chat, seq] : answered)
        EXPECT_GE(last[chat], seq) << chat;
    // Numbers have no gaps.
    EXPECT_EQ(static_cast<std::int64_t>(reopened.journal_after("a", 0).size()), last["a"]);
}

} // namespace
