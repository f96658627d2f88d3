#pragma once
// What the daemon benchmarks share: the real mgd as a child on a free loopback port with its own
// data and home folders, sealed clients admitted by its local token, and the figures they print.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "mg_client/connection.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/json.hpp"
#include "mgd/tests/support/mgd_process.hpp"

namespace host_bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ConnectionPtr = std::shared_ptr<mg_client::Connection>;

// A generous bound, so that a stuck daemon ends the run instead of hanging it.
template <class T>
T wait(std::future<T> f) {
    if (f.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
        throw std::runtime_error("no answer within two minutes");
    return f.get();
}

// The daemons running now. A benchmark that ends early with std::exit runs no destructor of its
// own objects, only those of static ones: this one ends each daemon still running then.
class LiveDaemons {
public:
    static LiveDaemons& all() {
        static LiveDaemons live;
        return live;
    }
    void add(std::unique_ptr<mgd::testing::MgdProcess>* process) { processes_.insert(process); }
    void remove(std::unique_ptr<mgd::testing::MgdProcess>* process) { processes_.erase(process); }
    ~LiveDaemons() {
        for (auto* process : processes_) process->reset();
    }

private:
    std::set<std::unique_ptr<mgd::testing::MgdProcess>*> processes_;
};

class Daemon {
public:
    explicit Daemon(const std::string& name, std::vector<std::string> args = mgd::testing::serve_args)
        : root_(fs::temp_directory_path() / ("mgd-bench-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        LiveDaemons::all().add(&process_);
        process_ = std::make_unique<mgd::testing::MgdProcess>(
            root_ / "data", std::move(args), root_, "mgd",
            std::vector<std::string>{"HOME=" + (root_ / "home").string()});
        if (!mgd::testing::wait_until_serving(*process_))
            throw std::runtime_error("mgd did not start: " + process_->err());
        auto pairing = mg_proto::json::parse(mgd::testing::slurp(root_ / "data/local-pairing.json"));
        port_ = static_cast<unsigned>(pairing.find("port")->as_uint());
        token_ = pairing.find("token")->as_string();
        host_id_ = pairing.find("hostId")->as_string();
    }
    ~Daemon() {
        process_.reset();
        LiveDaemons::all().remove(&process_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::string& token() const { return token_; }
    const std::string& host_id() const { return host_id_; }
    pid_t pid() const { return process_->pid(); }
    // Its log and its end, for the benchmarks that read or wait for them.
    mgd::testing::MgdProcess& process() { return *process_; }

private:
    fs::path root_;
    std::unique_ptr<mgd::testing::MgdProcess> process_;
    unsigned port_ = 0;
    std::string token_, host_id_;
};

// `n` clients with keys of their own, connected one after the other.
inline std::vector<ConnectionPtr> connect(boost::asio::thread_pool& pool, const std::string& url, std::size_t n,
                                          const std::optional<std::string>& token) {
    std::vector<ConnectionPtr> out;
    for (std::size_t i = 0; i < n; ++i) {
        auto key = mg_crypto::KeyPair::generate();
        out.push_back(wait(boost::asio::co_spawn(
            pool, mg_client::Connection::connect(url, key, "bench " + std::to_string(i), token), boost::asio::use_future)));
    }
    return out;
}

// The value below which `q` (0..1) of the samples lie; the samples are sorted in place.
inline double quantile(std::vector<double>& samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    auto i = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(i, samples.size() - 1)];
}

inline double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// VmRSS of a process in KiB, from /proc/<pid>/status.
inline long resident_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    throw std::runtime_error("no VmRSS for process " + std::to_string(pid));
}

// The resident size once it has stayed the same for `quiet` checks `every` apart (threads settle,
// start-up tasks finish, freed memory goes back); bounded, so a size that keeps moving is taken
// as it is.
inline long settled_kib(pid_t pid, int quiet = 5, std::chrono::milliseconds every = std::chrono::milliseconds(100)) {
    long last = resident_kib(pid);
    for (int same = 0, tries = 0; same < quiet && tries < 20 * quiet; ++tries) {
        std::this_thread::sleep_for(every);
        long now = resident_kib(pid);
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

// Background load: threads that spin for as long as this lives, as compilers and test runs do
// beside the daemon on a developer's machine. In this process, so in the daemon's scheduling group.
class BusyLoad {
public:
    explicit BusyLoad(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] {
                std::uint64_t spins = 0;
                while (!stop_.load(std::memory_order_relaxed)) ++spins;
                sink_.fetch_add(spins, std::memory_order_relaxed);
            });
    }
    ~BusyLoad() {
        stop_ = true;
        for (auto& t : threads_) t.join();
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sink_{0};
    std::vector<std::thread> threads_;
};

// `--busy N`: the figures are taken without load, then again beside N spinning threads, with
// "_busy" after each name. 0 (the default) takes the light figures only.
inline unsigned busy_threads(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        std::string value;
        if (a == "--busy" && i + 1 < argc) value = argv[++i];
        else if (a.rfind("--busy=", 0) == 0) value = std::string(a.substr(7));
        else throw std::runtime_error("usage: " + std::string(argv[0]) + " [--busy N]");
        try {
            return static_cast<unsigned>(std::stoul(value));
        } catch (const std::exception&) {
            throw std::runtime_error("--busy takes a number of threads, not " + value);
        }
    }
    return 0;
}

// Calls `measure(suffix)` light (suffix ""), then, when `busy` > 0, beside that many spinning
// threads (suffix "_busy"), with a line saying how many.
template <class Measure>
void light_and_busy(unsigned busy, Measure measure) {
    measure(std::string());
    std::fflush(stdout);
    if (busy == 0) return;
    BusyLoad load(busy);
    std::printf("busy_threads %u threads\n", busy);
    measure(std::string("_busy"));
    std::fflush(stdout);
}

} // namespace host_bench
