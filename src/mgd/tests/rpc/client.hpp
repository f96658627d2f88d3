#pragma once
// A real mgd with its own data and home folders, and a blocking mg_client wrapper to drive it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "mg_client/connection.hpp"
#include "mg_crypto/base64.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/messages/request.hpp"
#include "mgd/tests/support/mgd_process.hpp"

namespace mgd::rpc_testing {

namespace fs = std::filesystem;
using mg_proto::json::Value;
using mg_proto::messages::Request;
using mg_proto::messages::RequestKind;

class TempDir {
public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "mgd-rpc-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = fs::canonical(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

private:
    fs::path path_;
};

// Waits for a future; a bound turns a hang into a failure that names what was waited for.
template <class T>
T wait(std::future<T> f, std::chrono::milliseconds bound = std::chrono::seconds(60), std::string_view what = {}) {
    if (f.wait_for(bound) != std::future_status::ready)
        throw std::runtime_error("no answer from the daemon" + (what.empty() ? std::string() : ": " + std::string(what)) +
                                 " within " + std::to_string(bound.count()) + " ms");
    return f.get();
}

// A daemon with data folder root/data, home folder root/home and USER set to a name of its own
// (so the browser bridge folder is the test's).
class Host {
public:
    // `env` adds to or replaces the daemon's environment ("NAME=value").
    explicit Host(std::vector<std::string> extra_args = {}, std::vector<std::string> env = {}) {
        fs::create_directories(dir_ / "home");
        args_ = {"--listen", "127.0.0.1:0"};
        if (std::find(extra_args.begin(), extra_args.end(), "--relay-url") == extra_args.end())
            args_.insert(args_.end(), {"--relay-url", "off"});
        // Tests never reach a real Claude program: the emoji picker falls back to its keywords, and
        // checks of Claude logins fail quietly.
        if (std::find(extra_args.begin(), extra_args.end(), "--emoji-cli") == extra_args.end())
            args_.insert(args_.end(), {"--emoji-cli", (dir_ / "no-claude").string()});
        if (std::find(extra_args.begin(), extra_args.end(), "--claude-cli") == extra_args.end() &&
            !std::getenv("MG_CLAUDE_CLI"))
            args_.insert(args_.end(), {"--claude-cli", (dir_ / "no-claude").string()});
        args_.insert(args_.end(), extra_args.begin(), extra_args.end());
        user_ = "mgd-rpc-test-" + dir_.path().filename().string();
        env_ = {"HOME=" + (dir_ / "home").string(), "USER=" + user_};
        env_.insert(env_.end(), env.begin(), env.end());
        start();
    }
    // Ends the daemon with `sig`, runs `while_stopped` and starts a new one on the same folders;
    // its exit status.
    int restart(int sig, const std::function<void()>& while_stopped = {}) {
        return restart_after([&] { process_->signal(sig); }, while_stopped);
    }
    // As restart, the daemon ended by `stop` (a request, say) instead.
    int restart_after(const std::function<void()>& stop, const std::function<void()>& while_stopped = {}) {
        stop();
        int status = process_->wait();
        if (while_stopped)
            while_stopped();
        start();
        return status;
    }
    ~Host() {
        std::error_code ec;
        fs::remove_all(bridge_folder(), ec);
    }

    const fs::path& root() const { return dir_.path(); }
    fs::path home() const { return dir_ / "home"; }
    fs::path data() const { return dir_ / "data"; }
    fs::path bridge_folder() const { return "/tmp/claude-mcp-browser-bridge-" + user_; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::string& token() const { return token_; }
    const std::string& host_id() const { return host_id_; }
    testing::MgdProcess& process() { return *process_; }

private:
    void start() {
        process_ = std::make_unique<testing::MgdProcess>(dir_ / "data", args_, dir_.path(),
                                                         runs_++ == 0 ? "mgd" : "mgd" + std::to_string(runs_), env_);
        if (!testing::wait_until_serving(*process_))
            throw std::runtime_error("mgd did not start: " + process_->err());
        auto pairing = mg_proto::json::parse(testing::slurp(dir_ / "data/local-pairing.json"));
        port_ = static_cast<std::uint16_t>(pairing.find("port")->as_uint());
        token_ = pairing.find("token")->as_string();
        host_id_ = pairing.find("hostId")->as_string();
    }

    TempDir dir_;
    std::vector<std::string> args_, env_;
    int runs_ = 0;
    std::string user_;
    std::unique_ptr<testing::MgdProcess> process_;
    std::uint16_t port_ = 0;
    std::string token_, host_id_;
};

// One client connection with its own key, admitted by `token` (none: a device already paired).
class Client {
public:
    Client(const Host& host, std::optional<std::string> token, mg_crypto::KeyPair key = mg_crypto::KeyPair::generate())
        : Client(host.url(), std::move(token), std::move(key)) {}
    // Any address of the host, a relay's connect path included.
    Client(const std::string& url, std::optional<std::string> token, mg_crypto::KeyPair key = mg_crypto::KeyPair::generate())
        : key_(std::move(key)) {
        auto co = mg_client::Connection::connect(url, key_, "rpc test", std::move(token));
        conn_ = wait(boost::asio::co_spawn(pool_, std::move(co), boost::asio::use_future), std::chrono::seconds(30),
                     "the hello");
        events_ = conn_->events(pool_.get_executor());
    }
    ~Client() { conn_.reset(); }

    const mg_crypto::KeyPair& key() const { return key_; }
    std::string device_id() const { return mg_crypto::base64_encode(key_.public_key()); }

    // The result, or mg_client::HostError with the host's message.
    Value call(const Request& r, std::chrono::milliseconds limit = mg_client::request_limit) {
        return wait(boost::asio::co_spawn(pool_, conn_->request_value(r, limit), boost::asio::use_future),
                    std::max<std::chrono::milliseconds>(std::chrono::seconds(60), limit + std::chrono::seconds(10)),
                    std::string("the reply to ") + std::string(r.method()));
    }
    // The host's error message; a failure of the test when the request succeeds.
    std::string failure(const Request& r) {
        try {
            auto v = call(r);
            ADD_FAILURE() << r.method() << " succeeded: " << mg_proto::json::to_text(v);
        } catch (const mg_client::HostError& e) {
            return e.what();
        }
        return {};
    }
    // The next event pushed by the host.
    mg_client::Event next_event() {
        auto r = wait(boost::asio::co_spawn(pool_, events_.receive(), boost::asio::use_future), std::chrono::seconds(60),
                      "the next event");
        if (!r.item)
            throw std::runtime_error("event stream ended or lagged");
        return *r.item;
    }
    // Events up to, not including, the first one named `until`.
    std::vector<mg_client::Event> events_until(std::string_view until) {
        std::vector<mg_client::Event> out;
        for (auto e = next_event(); e.name() != until; e = next_event())
            out.push_back(std::move(e));
        return out;
    }
    // The connection itself, for frames that are not requests, and the pool its calls run on.
    const std::shared_ptr<mg_client::Connection>& connection() const { return conn_; }
    boost::asio::any_io_executor executor() { return pool_.get_executor(); }
    // The host closes a connection it cuts off at once; 10 s leaves room for a busy machine.
    void wait_closed(std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        wait(boost::asio::co_spawn(pool_, conn_->closed(), boost::asio::use_future), bound,
             "the host to close the connection");
    }

private:
    boost::asio::thread_pool pool_{2};
    mg_crypto::KeyPair key_;
    std::shared_ptr<mg_client::Connection> conn_;
    mg_client::channels::Subscription<mg_client::Event> events_;
};

inline std::string text(const Value& v) { return mg_proto::json::to_text(v); }

template <class T>
std::string text_of(const T& record) {
    return mg_proto::json::to_text(record);
}

} // namespace mgd::rpc_testing
