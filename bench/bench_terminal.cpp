// A terminal prints 64 MiB of base64 lines: the rate at which a client attached to the real mgd
// receives it as terminal frames, beside the rate at which the same command fills a PTY read by a
// bare loop, and the ratio of the two. Each is the median of its runs, timed from the first line
// to the end. The lines come from this program itself (`--produce`), written in blocks of 1 MiB:
// `base64 | cat` could not fill a PTY faster than the daemon reads it, so the raw loop measured
// the producer rather than the PTY.
//
// The producer also counts the times it had to wait in a write, its PTY full: a reader that
// falls behind shows there, while a slower rate with no waits is the kernel's own PTY path.
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "host_bench.hpp"
#include "mg_proto/domain/terminal.hpp"
#include "mg_proto/messages/request.hpp"

namespace {

using namespace host_bench;
namespace req = mg_proto::messages::requests;
using Request = mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

constexpr std::string_view marker = "__DONE__";
constexpr std::size_t produced_bytes = 64u << 20;

// Where the producer leaves its count of waits.
fs::path waits_file() { return fs::temp_directory_path() / ("bench-terminal-waits-" + std::to_string(::getpid())); }

// The quotes keep the echoed command line from holding the marker.
std::string command() {
    return "'" + fs::read_symlink("/proc/self/exe").string() + "' --produce '" + waits_file().string() +
           "'; printf '__DO''NE__\\n'";
}

// The producer's waits of the last run.
double program_waits() {
    std::ifstream in(waits_file());
    double n = -1;
    if (!(in >> n)) throw std::runtime_error("the producer left no count of its waits");
    in.close();
    fs::remove(waits_file());
    return n;
}

// A line of 76 base64 characters, as `base64` prints them.
std::string produced_line() {
    std::string line;
    for (int i = 0; i < 76; ++i) line += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64];
    return line + '\n';
}

// Lines in writes of 1 MiB; then the number of times a write had to wait, into `report`.
int produce(const char* report) {
    const std::string line = produced_line();
    std::string block;
    while (block.size() + line.size() <= (1u << 20)) block += line;
    for (std::size_t written = 0; written < produced_bytes;) {
        const std::size_t n = std::min(block.size(), produced_bytes - written);
        std::size_t off = 0;
        while (off < n) {
            const ssize_t w = ::write(1, block.data() + off, n - off);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return 1;
            off += static_cast<std::size_t>(w);
        }
        written += n;
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::ofstream(report) << usage.ru_nvcsw << '\n';
    return 0;
}

struct Figures {
    double bytes = 0;
    double seconds = 0;
    std::size_t snapshots = 0;
};

// Scans a stream for the marker across chunk boundaries.
struct Finder {
    std::string tail;
    bool feed(const std::uint8_t* data, std::size_t n) {
        tail.append(reinterpret_cast<const char*>(data), n);
        bool found = tail.find(marker) != std::string::npos;
        if (tail.size() > marker.size()) tail.erase(0, tail.size() - marker.size());
        return found;
    }
};

// Times a stream from its first produced line to the marker, and counts the bytes in between.
// Both ways then measure the stream alone: the shell that starts the producer differs (`bash -c`
// on a fresh PTY, or a command line typed into the daemon's interactive shell), and its start
// took tens of milliseconds of a run of about a second.
struct Meter {
    const std::string first = produced_line().substr(0, 32);
    std::string tail;
    bool started = false;
    Clock::time_point begin{};
    Finder finder;
    double bytes = 0;
    // True once the marker came.
    bool feed(const std::uint8_t* data, std::size_t n) {
        if (!started) {
            tail.append(reinterpret_cast<const char*>(data), n);
            const auto at = tail.find(first);
            if (at == std::string::npos) {
                if (tail.size() > first.size()) tail.erase(0, tail.size() - first.size());
                return false;
            }
            started = true;
            begin = Clock::now();
            bytes = static_cast<double>(tail.size() - at);
            const bool done = finder.feed(reinterpret_cast<const std::uint8_t*>(tail.data() + at), tail.size() - at);
            tail.clear();
            return done;
        }
        bytes += static_cast<double>(n);
        return finder.feed(data, n);
    }
    double seconds() const { return std::chrono::duration<double>(Clock::now() - begin).count(); }
};

Figures through_daemon() {
    Daemon daemon("terminal");
    boost::asio::thread_pool pool(2);
    auto conn = connect(pool, daemon.url(), 1, daemon.token()).at(0);
    auto call = [&](const Request& r) {
        return wait(boost::asio::co_spawn(pool, conn->request_value(r), boost::asio::use_future));
    };
    auto t = mg_proto::json::from_value<mg_proto::domain::Terminal>(
        call(Request::make<K::TerminalCreate>(req::TerminalCreate{std::nullopt, std::nullopt, std::nullopt, std::nullopt, 120, 40})));
    call(Request::make<K::TerminalWait>(req::TerminalWait{t.id, 0, std::nullopt, std::nullopt, true, 30, false}));

    auto frames = conn->terminal_frames(pool.get_executor());
    call(Request::make<K::TerminalAttach>(req::TerminalAttach{t.id, true}));
    Figures f;
    // The snapshot of what came before.
    auto first = wait(boost::asio::co_spawn(pool, frames.receive(), boost::asio::use_future));
    if (!first.item) throw std::runtime_error("no snapshot");

    call(Request::make<K::TerminalInput>(req::TerminalInput{t.id, command(), true}));
    Meter meter;
    // Like a client's view, it waits for a frame and then takes every frame already there: a
    // round trip through the pool for each frame would measure this loop, not the daemon.
    auto take = [&](const mg_client::channels::Received<mg_client::TerminalFrame>& r) {
        using Status = mg_client::channels::Received<mg_client::TerminalFrame>::Status;
        if (r.status == Status::Lagged)
            throw std::runtime_error("terminal frames lagged in the client: " + std::to_string(r.skipped) + " lost");
        if (!r.item) throw std::runtime_error("terminal frames ended");
        if (r.item->op == mg_proto::TerminalOp::Snapshot) {
            ++f.snapshots;
            meter.finder = {};
        }
        return meter.feed(r.item->payload.data(), r.item->payload.size());
    };
    for (bool done = false; !done;) {
        done = take(wait(boost::asio::co_spawn(pool, frames.receive(), boost::asio::use_future)));
        while (!done) {
            auto r = frames.try_receive();
            if (r.status == mg_client::channels::Received<mg_client::TerminalFrame>::Status::Empty) break;
            done = take(r);
        }
    }
    f.seconds = meter.seconds();
    f.bytes = meter.bytes;
    call(Request::make<K::TerminalClose>(req::TerminalRef{t.id}));
    return f;
}

Figures bare_pty() {
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 120;
    int master = -1;
    const auto line = command();
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        ::execl("/bin/bash", "bash", "-c", line.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Figures f;
    Meter meter;
    bool done = false;
    std::vector<std::uint8_t> buffer(16384);
    // Read to the end, so that the shell can leave; timed to the marker.
    for (;;) {
        ssize_t n = ::read(master, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (!done && meter.feed(buffer.data(), static_cast<std::size_t>(n))) {
            done = true;
            f.seconds = meter.seconds();
            f.bytes = meter.bytes;
        }
    }
    if (!done) throw std::runtime_error("the bare PTY ended before the marker");
    ::close(master);
    ::waitpid(pid, nullptr, 0);
    return f;
}

// The two ways take turns, and each figure is the median of its runs: the PTY's own rate swings
// run to run with where the kernel runs its side of it (a bare loop gives 30 to 130 MiB/s here),
// so a ratio of single runs says little.
constexpr int runs = 7;

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string_view(argv[1]) == "--produce") return produce(argv[2]);
    try {
        const double mib = 1024.0 * 1024.0;
        std::vector<double> raws, streams, raw_waits, waits;
        Figures daemon;
        std::size_t snapshots = 0; // past the first of each run: a lag anywhere shows
        for (int i = 0; i < runs; ++i) {
            auto bare = bare_pty();
            raws.push_back(bare.bytes / bare.seconds / mib);
            raw_waits.push_back(program_waits());
            daemon = through_daemon();
            streams.push_back(daemon.bytes / daemon.seconds / mib);
            waits.push_back(program_waits());
            snapshots += daemon.snapshots;
        }
        const double streamed = quantile(streams, 0.5), raw = quantile(raws, 0.5);
        std::printf("terminal_bytes %.0f bytes\n", daemon.bytes);
        std::printf("terminal_snapshots %zu frames\n", snapshots);
        std::printf("terminal_mib_per_s %.1f MiB/s\n", streamed);
        std::printf("terminal_raw_mib_per_s %.1f MiB/s\n", raw);
        std::printf("terminal_program_waits %.0f waits\n", quantile(waits, 0.5));
        std::printf("terminal_raw_program_waits %.0f waits\n", quantile(raw_waits, 0.5));
        std::printf("terminal_ratio %.3f\n", streamed / raw);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_terminal: %s\n", e.what());
        return 1;
    }
}
