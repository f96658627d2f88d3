// Terminals of the real mgd running `scripts/terminal-storm` (random output of every kind an
// emulator keeps), each resized to random sizes down to 1 by 1 and its screen read over and over
// while it runs: how many times a screen crashed (the daemon logs each) and whether every read
// answered in UTF-8. Then a daemon with many terminals open is stopped: how long the stop took.
//
//   bench_terminal_storm [SECONDS [TERMINALS [STOP_TERMINALS]]]   (default 60, 16, 250)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "host_bench.hpp"
#include "mg_proto/domain/terminal.hpp"
#include "mg_proto/messages/request.hpp"
#include "proto/tests/support/every_character.hpp"

namespace {

using namespace host_bench;
namespace req = mg_proto::messages::requests;
namespace dom = mg_proto::domain;
using Request = mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

// The search resumes one past the start of the last match, so overlapping matches count too: "aa"
// is found twice in "aaa". No match gives 0.
std::size_t count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct Client {
    explicit Client(Daemon& d) : pool(2), conn(connect(pool, d.url(), 1, d.token()).at(0)) {}
    // Blocks the calling thread until the coroutine on the pool has ended, so requests made
    // through one caller go out strictly one after another.
    mg_proto::json::Value call(const Request& r) {
        return wait(boost::asio::co_spawn(pool, conn->request_value(r), boost::asio::use_future));
    }
    std::uint32_t create(std::uint16_t cols, std::uint16_t rows) {
        const auto t = mg_proto::json::from_value<dom::Terminal>(
            call(Request::make<K::TerminalCreate>(req::TerminalCreate{std::nullopt, std::nullopt, std::nullopt, std::nullopt, cols, rows})));
        // The wait is answered before the id is handed out. Its result is dropped, so however the
        // wait ended, the terminal counts as created.
        call(Request::make<K::TerminalWait>(req::TerminalWait{t.id, 0, std::nullopt, std::nullopt, true, 30, false}));
        return t.id;
    }
    // Declared before the connection, which is made with it: members are built in this order and
    // destroyed in reverse, so the connection is let go while the pool still exists.
    boost::asio::thread_pool pool;
    ConnectionPtr conn;
};

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::stoi(argv[1]) : 60;
    const int terminals = argc > 2 ? std::stoi(argv[2]) : 16;
    const int stop_terminals = argc > 3 ? std::stoi(argv[3]) : 250;
    try {
        const std::string storm = fs::path(MG_BESIDE_PROGRAM(MG_STORM_FROM_PROGRAM)).string();
        // Kept outside the block below, so the figures outlive the daemon they were taken from.
        std::size_t resizes = 0, reads = 0, bad_reads = 0, crashes = 0;
        {
            Daemon daemon("terminal-storm");
            Client client(daemon);
            std::vector<std::uint32_t> ids;
            for (int i = 0; i < terminals; ++i) {
                ids.push_back(client.create(80, 24));
                // `exec` puts the storm in the shell's place, so no prompt mixes with its output.
                // Each terminal has a seed of its own, the same in every run: 16 terminals take
                // 1000 to 1015.
                client.call(Request::make<K::TerminalInput>(req::TerminalInput{
                    ids.back(), "exec python3 '" + storm + "' --seed " + std::to_string(1000 + i), true}));
            }
            // A fixed seed gives the same sequence of terminals and sizes each run; only how far
            // it gets depends on speed.
            std::mt19937 random(7);
            const auto end = Clock::now() + std::chrono::seconds(seconds);
            while (Clock::now() < end) {
                const auto id = ids[random() % ids.size()];
                // Small sizes most of all, where the engine's edges are.
                const bool small = random() % 2;
                // The 1 added keeps a size from being 0. Small sizes are 1 to 4 each way, the
                // others up to 200 by 60: a draw of 403 gives 403 % 200 + 1 = 4 columns.
                const auto cols = static_cast<std::uint16_t>(1 + random() % (small ? 4 : 200));
                const auto rows = static_cast<std::uint16_t>(1 + random() % (small ? 4 : 60));
                client.call(Request::make<K::TerminalResize>(req::TerminalResize{id, cols, rows}));
                ++resizes;
                const auto out = mg_proto::json::from_value<dom::TerminalOutput>(
                    client.call(Request::make<K::TerminalRead>(req::TerminalRead{id, std::nullopt, 0, true})));
                ++reads;
                if (!mg_testing::strict_utf8(out.text)) ++bad_reads;
            }
            for (const auto id : ids) client.call(Request::make<K::TerminalClose>(req::TerminalRef{id}));
            // Counted from the daemon's error output while the daemon is still in scope. The text
            // has to match what the daemon logs, or the count stays 0.
            crashes = count(daemon.process().err(), "terminal screen crashed");
        }
        std::printf("terminal_storm_seconds %d s\n", seconds);
        std::printf("terminal_storm_terminals %d terminals\n", terminals);
        std::printf("terminal_storm_resizes %zu resizes\n", resizes);
        std::printf("terminal_storm_reads %zu reads\n", reads);
        std::printf("terminal_storm_reads_not_utf8 %zu reads\n", bad_reads);
        std::printf("terminal_storm_screen_crashes %zu crashes\n", crashes);
        // Puts the storm's figures out before the second part, so they are not held in the buffer
        // while that runs.
        std::fflush(stdout);

        Daemon daemon("terminal-stop");
        {
            Client client(daemon);
            // The ids are dropped on purpose: these terminals stay open, so the stop has all of
            // them to end.
            for (int i = 0; i < stop_terminals; ++i) client.create(80, 24);
            const auto start = Clock::now();
            try {
                client.call(Request::make<K::DaemonShutdown>());
            } catch (const std::exception&) {
                // The daemon may close the connection before its answer.
            }
            // The clock runs until the process has exited, not just until the request is answered,
            // so a lost answer does not change what is measured.
            daemon.process().wait();
            std::printf("terminal_stop_terminals %d terminals\n", stop_terminals);
            std::printf("terminal_stop_ms %.1f ms\n", std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_terminal_storm: %s\n", e.what());
        return 1;
    }
}
