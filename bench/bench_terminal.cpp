// A terminal prints base64 lines, turn after turn: the rate at which a client attached to the real
// mgd receives them as terminal frames, beside the rate at which the same command fills a PTY read
// by a bare loop, and the ratio of the two. Each is the median of its runs. A run is timed from
// the program's first write (the program reports it) to the marker's coming at the reader, so
// neither the shell's start nor the way each side finds the first line counts. The lines come
// from this program itself (`--produce`), written in blocks of 1 MiB: `base64 | cat` could not
// fill a PTY faster than the daemon reads it, so the raw loop measured the producer rather than
// the PTY.
//
// The producer also counts the times it had to wait in a write, its PTY full: a reader that
// falls behind shows there, while a slower rate with no waits is the kernel's own PTY path. The
// time from its last write to the marker at the reader shows bytes held on the way.
// Then the same for lines of 8000 characters, each wrapping over many rows of the terminal.
// Last, how long an agent's read of the screen takes while such output streams: a second client
// reads the screen over and over during turns of base64 lines (its median and 99th percentile);
// and the same while a program writes coloured lines with wide characters as fast as it can,
// faster than the terminal's screen parses them; and once more at 200×60, at 400×120 and in a
// terminal of the largest size the daemon allows, where each line scrolls the most cells.
//
// The producer runs on one core, the same on both sides: the kernel's side of the PTY runs in
// the producer, at the speed of the virtual core the scheduler gives it (the same loop takes 8
// to 15 ms on different cores here), so a side that drew slower cores more often lost by that.
// The reader has a core of its own too, the one before the producer's, on both sides: the bare
// loop moves there for its runs, and the daemon's reader thread ("mgd-term-read") is moved there
// while the daemon's other threads and this program's stay off it. Where the scheduler put a
// reader set the PTY's pace as much as the reader's own work: two identical daemons taking
// turns read 64.5 and 79.3 MiB/s in one run, and within a few percent of each other with their
// readers on one core.
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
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
constexpr std::size_t produced_bytes = 4u << 20;

// Where the producer leaves its report.
fs::path report_file() { return fs::temp_directory_path() / ("bench-terminal-report-" + std::to_string(::getpid())); }

// As `base64` prints them; wider lines wrap over many rows of the terminal.
constexpr std::size_t base64_width = 76;
constexpr std::size_t wide_width = 8000;

// The producer's core is the last this program may use, the reader's the one before it (none
// with fewer than three cores); everything else runs on the rest.
struct Cores {
    int producer = -1;
    int reader = -1;
    cpu_set_t rest{};
};
const Cores& cores() {
    static const Cores found = [] {
        Cores c;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) != 0) return c;
        c.rest = set;
        for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu)
            if (CPU_ISSET(cpu, &set)) {
                if (c.producer < 0)
                    c.producer = cpu;
                else if (c.reader < 0)
                    c.reader = cpu;
            }
        if (CPU_COUNT(&set) < 3)
            c.reader = -1;
        else
            CPU_CLR(c.reader, &c.rest);
        return c;
    }();
    return found;
}

// Puts a thread (0: this one) on the reader's core, or on the rest.
void place(pid_t thread, bool on_reader_core) {
    const auto& c = cores();
    if (c.reader < 0) return;
    cpu_set_t set = c.rest;
    if (on_reader_core) {
        CPU_ZERO(&set);
        CPU_SET(c.reader, &set);
    }
    // A thread gone since the daemon's threads were listed needs no place.
    if (::sched_setaffinity(thread, sizeof set, &set) != 0 && errno != ESRCH)
        throw std::runtime_error("cannot place thread " + std::to_string(thread) + ": " + std::strerror(errno));
}

// The daemon's terminal reader onto the reader's core. Its other threads are off it already: the
// daemon started after this program left that core, and inherited that.
void place_reader_of(pid_t daemon) {
    if (cores().reader < 0) return;
    const fs::path tasks = "/proc/" + std::to_string(daemon) + "/task";
    std::vector<pid_t> readers;
    for (const auto& task : fs::directory_iterator(tasks)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "mgd-term-read") readers.push_back(static_cast<pid_t>(std::stol(task.path().filename().string())));
    }
    if (readers.size() != 1) throw std::runtime_error("the daemon has " + std::to_string(readers.size()) + " terminal readers");
    place(readers.front(), true);
}

// The quotes keep the echoed command line from holding the marker.
std::string command(std::size_t width) {
    return "'" + fs::read_symlink("/proc/self/exe").string() + "' --produce '" + report_file().string() + "' " +
           std::to_string(width) + " " + std::to_string(cores().producer) + "; printf '__DO''NE__\\n'";
}

// What the producer of the last run left: its waits, and when it began and ended writing.
struct ProducerReport {
    double waits = 0;
    Clock::time_point start{}, end{};
};
ProducerReport producer_report() {
    std::ifstream in(report_file());
    double waits = -1;
    long long start = 0, end = 0;
    if (!(in >> waits >> start >> end)) throw std::runtime_error("the producer left no report");
    in.close();
    fs::remove(report_file());
    const auto at = [](long long ns) {
        return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
    };
    return {waits, at(start), at(end)};
}

// A line of base64 characters.
std::string produced_line(std::size_t width) {
    std::string line;
    for (std::size_t i = 0; i < width; ++i) line += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7) % 64];
    return line + '\n';
}

// Lines in writes of 1 MiB, on `core` (none if negative); then, into `report`, the number of times
// a write had to wait, and when the first began and the last ended.
int produce(const char* report, std::size_t width, int core) {
    if (core >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(core, &set);
        ::sched_setaffinity(0, sizeof set, &set);
    }
    const std::string line = produced_line(width);
    std::string block;
    while (block.size() + line.size() <= (1u << 20)) block += line;
    // Counted from here: the move to its core is a wait of its own.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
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
    const auto end = Clock::now();
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    };
    std::ofstream(report) << usage.ru_nvcsw - before.ru_nvcsw << ' ' << ns(start) << ' ' << ns(end) << '\n';
    return 0;
}

struct Figures {
    double bytes = 0;
    Clock::time_point end{}; // the marker came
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

// Counts a stream's bytes from its first produced line to the marker.
struct Meter {
    const std::string first = produced_line(base64_width).substr(0, 32);
    std::string tail;
    bool started = false;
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
            bytes = static_cast<double>(tail.size() - at);
            const bool done = finder.feed(reinterpret_cast<const std::uint8_t*>(tail.data() + at), tail.size() - at);
            tail.clear();
            return done;
        }
        bytes += static_cast<double>(n);
        return finder.feed(data, n);
    }
};

// One daemon, one terminal and one attached client for all turns, as a person runs command after
// command in one terminal: each turn types the command and times its output.
class ThroughDaemon {
public:
    explicit ThroughDaemon(std::uint16_t rows = 40, std::uint16_t cols = 120)
        : daemon_("terminal"), pool_(2), conns_(connect(pool_, daemon_.url(), 2, daemon_.token())), conn_(conns_.at(0)),
          reader_(conns_.at(1)) {
        terminal_ = mg_proto::json::from_value<mg_proto::domain::Terminal>(call(
            Request::make<K::TerminalCreate>(req::TerminalCreate{std::nullopt, std::nullopt, std::nullopt, std::nullopt, cols, rows})));
        call(Request::make<K::TerminalWait>(req::TerminalWait{terminal_.id, 0, std::nullopt, std::nullopt, true, 30, false}));
        // Its reader has read the prompt: it is there, and named.
        place_reader_of(daemon_.pid());
        frames_.emplace(conn_->terminal_frames(pool_.get_executor()));
        call(Request::make<K::TerminalAttach>(req::TerminalAttach{terminal_.id, true}));
        // The snapshot of what came before.
        auto first = wait(boost::asio::co_spawn(pool_, frames_->receive(), boost::asio::use_future));
        if (!first.item) throw std::runtime_error("no snapshot");
    }
    ~ThroughDaemon() {
        try {
            call(Request::make<K::TerminalClose>(req::TerminalRef{terminal_.id}));
        } catch (const std::exception&) {
        }
    }

    Figures turn(std::size_t width) {
        call(Request::make<K::TerminalInput>(req::TerminalInput{terminal_.id, command(width), true}));
        Figures f;
        Meter meter;
        // Like a client's view, it waits for a frame and then takes every frame already there: a
        // round trip through the pool for each frame would measure this loop, not the daemon.
        using Received = mg_client::channels::Received<mg_client::TerminalFrame>;
        auto take = [&](const Received& r) {
            if (r.status == Received::Status::Lagged)
                throw std::runtime_error("terminal frames lagged in the client: " + std::to_string(r.skipped) + " lost");
            if (!r.item) throw std::runtime_error("terminal frames ended");
            if (r.item->op == mg_proto::TerminalOp::Snapshot) {
                ++f.snapshots;
                meter.finder = {};
            }
            return meter.feed(r.item->payload.data(), r.item->payload.size());
        };
        for (bool done = false; !done;) {
            done = take(wait(boost::asio::co_spawn(pool_, frames_->receive(), boost::asio::use_future)));
            while (!done) {
                auto r = frames_->try_receive();
                if (r.status == Received::Status::Empty) break;
                done = take(r);
            }
        }
        f.end = Clock::now();
        f.bytes = meter.bytes;
        return f;
    }

    // A program that writes coloured lines of wide characters as fast as it can for `seconds`;
    // back once its marker came. A client that lags behind such a flood gets a snapshot.
    void flood(int seconds) {
        const std::string line = "\\033[1;31mcoloured \\346\\274\\242\\345\\255\\227 wide \\033[42;30mline\\033[0m "
                                 "\\343\\201\\213\\343\\201\\252 \\033[38;5;208mmore\\033[0m";
        call(Request::make<K::TerminalInput>(req::TerminalInput{
            terminal_.id, "timeout " + std::to_string(seconds) + " yes \"$(printf '" + line + "')\"; printf '__DO''NE__\\n'",
            true}));
        Finder finder;
        for (bool done = false; !done;) {
            auto r = wait(boost::asio::co_spawn(pool_, frames_->receive(), boost::asio::use_future));
            if (r.status == mg_client::channels::Received<mg_client::TerminalFrame>::Status::Lagged) continue;
            if (!r.item) throw std::runtime_error("terminal frames ended");
            if (r.item->op == mg_proto::TerminalOp::Snapshot) finder = {};
            done = finder.feed(r.item->payload.data(), r.item->payload.size());
        }
    }

    // One read of the visible screen by the second client, in ms.
    double screen_read_ms() {
        const auto start = Clock::now();
        wait(boost::asio::co_spawn(
            pool_, reader_->request_value(Request::make<K::TerminalRead>(req::TerminalRead{terminal_.id, std::nullopt, 0, true})),
            boost::asio::use_future));
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

private:
    mg_proto::json::Value call(const Request& r) {
        return wait(boost::asio::co_spawn(pool_, conn_->request_value(r), boost::asio::use_future));
    }

    Daemon daemon_;
    boost::asio::thread_pool pool_;
    std::vector<ConnectionPtr> conns_;
    ConnectionPtr conn_;
    ConnectionPtr reader_;
    mg_proto::domain::Terminal terminal_;
    std::optional<mg_client::channels::Subscription<mg_client::TerminalFrame>> frames_;
};

Figures bare_pty(std::size_t width) {
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 120;
    int master = -1;
    const auto line = command(width);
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
    // On the reader's core for this run only; the shell started on the rest.
    place(0, true);
    struct Back {
        ~Back() {
            try {
                place(0, false);
            } catch (const std::exception&) {
            }
        }
    } back;
    // Read to the end, so that the shell can leave; timed to the marker.
    for (;;) {
        ssize_t n = ::read(master, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (!done && meter.feed(buffer.data(), static_cast<std::size_t>(n))) {
            done = true;
            f.end = Clock::now();
            f.bytes = meter.bytes;
        }
    }
    if (!done) throw std::runtime_error("the bare PTY ended before the marker");
    ::close(master);
    ::waitpid(pid, nullptr, 0);
    return f;
}

// The two ways take turns, and each figure is the median of its runs: the PTY's own rate swings
// run to run with where the kernel runs its side of it (a bare loop gives 25 to 130 MiB/s here),
// so a ratio of a few runs says little. Many short runs, rather than a few long ones, each a
// sample of that swing; the daemon and its terminal stay up across them.
constexpr int runs = 150;
// Lines many rows wide: fewer runs, as their rate swings less; the terminal's own screen must
// keep up with a program that prints them (a minified file, a long log line).
constexpr int wide_runs = 30;

// The two ways' runs of one width, taking turns.
struct Turns {
    std::vector<double> raws, streams, raw_waits, waits; // MiB/s and waits, a run each
    std::vector<double> raw_lags, lags; // ms from the last write to the marker, a run each
    double bytes = 0;           // of the last run through the daemon
    std::size_t snapshots = 0;  // a lag anywhere shows
};

Turns take_turns(ThroughDaemon& through, std::size_t width, int count) {
    // A run's rate: the bytes the program wrote, from its first write to the marker's coming.
    const auto rate = [](const Figures& f, const ProducerReport& p) {
        return static_cast<double>(produced_bytes) / std::chrono::duration<double>(f.end - p.start).count() /
               (1024.0 * 1024.0);
    };
    const auto lag = [](const Figures& f, const ProducerReport& p) {
        return std::chrono::duration<double, std::milli>(f.end - p.end).count();
    };
    Turns t;
    for (int i = 0; i < count; ++i) {
        auto bare = bare_pty(width);
        auto report = producer_report();
        t.raws.push_back(rate(bare, report));
        t.raw_waits.push_back(report.waits);
        t.raw_lags.push_back(lag(bare, report));
        auto daemon = through.turn(width);
        report = producer_report();
        t.streams.push_back(rate(daemon, report));
        t.waits.push_back(report.waits);
        t.lags.push_back(lag(daemon, report));
        t.bytes = daemon.bytes;
        t.snapshots += daemon.snapshots;
    }
    return t;
}

// Reads of the screen, one after the other, during `count` runs of `run`; each in ms.
template <class Run>
std::vector<double> screen_reads_during(ThroughDaemon& through, int count, Run run) {
    std::vector<double> reads;
    for (int i = 0; i < count; ++i) {
        std::atomic<bool> running{true};
        std::vector<double> turn_reads;
        std::exception_ptr failed;
        std::thread reader([&] {
            try {
                while (running.load()) turn_reads.push_back(through.screen_read_ms());
            } catch (...) {
                failed = std::current_exception();
            }
        });
        try {
            run();
        } catch (...) {
            running.store(false);
            reader.join();
            throw;
        }
        running.store(false);
        reader.join();
        if (failed) std::rethrow_exception(failed);
        reads.insert(reads.end(), turn_reads.begin(), turn_reads.end());
    }
    return reads;
}

constexpr int read_turns = 40;

constexpr int flood_turns = 3;
constexpr int flood_seconds = 8;
// The daemon's largest terminal.
constexpr std::uint16_t largest_rows = 500;
constexpr std::uint16_t largest_cols = 1000;

} // namespace

int main(int argc, char** argv) {
    if (argc > 4 && std::string_view(argv[1]) == "--produce")
        return produce(argv[2], static_cast<std::size_t>(std::stoul(argv[3])), std::stoi(argv[4]));
    try {
        // Before any thread or process starts: they all stay off the reader's core.
        place(0, false);
        ThroughDaemon through;
        auto base64 = take_turns(through, base64_width, runs);
        auto wide = take_turns(through, wide_width, wide_runs);
        // Turns of base64 lines, then floods.
        auto reads = screen_reads_during(through, read_turns, [&] {
            through.turn(base64_width);
            producer_report();
        });
        auto flood_reads = screen_reads_during(through, flood_turns, [&] { through.flood(flood_seconds); });
        const auto flood_reads_at = [](std::uint16_t rows, std::uint16_t cols) {
            ThroughDaemon sized(rows, cols);
            return screen_reads_during(sized, flood_turns, [&] { sized.flood(flood_seconds); });
        };
        // Sizes between the default and the largest, where a read's cost grows with the screen.
        struct Sized {
            std::uint16_t cols, rows;
            std::vector<double> reads;
        };
        std::vector<Sized> between{{200, 60, {}}, {400, 120, {}}};
        for (auto& s : between) s.reads = flood_reads_at(s.rows, s.cols);
        auto largest_reads = flood_reads_at(largest_rows, largest_cols);
        const double streamed = quantile(base64.streams, 0.5), raw = quantile(base64.raws, 0.5);
        const double wide_streamed = quantile(wide.streams, 0.5), wide_raw = quantile(wide.raws, 0.5);
        std::printf("terminal_bytes %.0f bytes\n", base64.bytes);
        std::printf("terminal_snapshots %zu frames\n", base64.snapshots + wide.snapshots);
        std::printf("terminal_mib_per_s %.1f MiB/s\n", streamed);
        std::printf("terminal_raw_mib_per_s %.1f MiB/s\n", raw);
        std::printf("terminal_program_waits %.0f waits\n", quantile(base64.waits, 0.5));
        std::printf("terminal_raw_program_waits %.0f waits\n", quantile(base64.raw_waits, 0.5));
        std::printf("terminal_lag_ms %.2f ms\n", quantile(base64.lags, 0.5));
        std::printf("terminal_raw_lag_ms %.2f ms\n", quantile(base64.raw_lags, 0.5));
        std::printf("terminal_ratio %.3f\n", streamed / raw);
        std::printf("terminal_wide_lines_mib_per_s %.1f MiB/s\n", wide_streamed);
        std::printf("terminal_wide_lines_raw_mib_per_s %.1f MiB/s\n", wide_raw);
        std::printf("terminal_wide_lines_ratio %.3f\n", wide_streamed / wide_raw);
        std::printf("terminal_screen_reads_streaming %zu reads\n", reads.size());
        std::printf("terminal_screen_read_streaming_p50_ms %.2f ms\n", quantile(reads, 0.5));
        std::printf("terminal_screen_read_streaming_p99_ms %.2f ms\n", quantile(reads, 0.99));
        std::printf("terminal_screen_reads_flood %zu reads\n", flood_reads.size());
        std::printf("terminal_screen_read_flood_p50_ms %.2f ms\n", quantile(flood_reads, 0.5));
        std::printf("terminal_screen_read_flood_p99_ms %.2f ms\n", quantile(flood_reads, 0.99));
        for (auto& s : between) {
            std::printf("terminal_screen_read_flood_%ux%u_p50_ms %.2f ms\n", unsigned(s.cols), unsigned(s.rows),
                        quantile(s.reads, 0.5));
            std::printf("terminal_screen_read_flood_%ux%u_p99_ms %.2f ms\n", unsigned(s.cols), unsigned(s.rows),
                        quantile(s.reads, 0.99));
        }
        std::printf("terminal_screen_reads_flood_largest %zu reads\n", largest_reads.size());
        std::printf("terminal_screen_read_flood_largest_p50_ms %.2f ms\n", quantile(largest_reads, 0.5));
        std::printf("terminal_screen_read_flood_largest_p99_ms %.2f ms\n", quantile(largest_reads, 0.99));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_terminal: %s\n", e.what());
        return 1;
    }
}
