#pragma once
// A real mgd on folders the test lays out before it starts (data, home with the login shell's
// PATH, a bin folder), which can be stopped and started again on the same data.

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "../rpc/client.hpp"
#include "files.hpp"
#include "mg_proto/domain/provider.hpp"
#include "mg_proto/json.hpp"

namespace mgd::registry_testing {

using rpc_testing::TempDir;
using rpc_testing::Value;
using rpc_testing::wait;

class Daemon {
public:
    Daemon() {
        fs::create_directories(data());
        fs::create_directories(bin());
        // The daemon adopts its login shell's PATH; this is the one it gets.
        write_file(home() / ".profile", "PATH='" + bin().string() + ":/usr/bin:/bin'\nexport PATH\n");
        user_ = "mgd-registry-test-" + dir_.path().filename().string();
    }
    ~Daemon() {
        process_.reset();
        std::error_code ec;
        fs::remove_all("/tmp/claude-mcp-browser-bridge-" + user_, ec);
    }

    fs::path root() const { return dir_.path(); }
    fs::path data() const { return dir_ / "data"; }
    fs::path home() const { return dir_ / "home"; }
    fs::path bin() const { return dir_ / "bin"; }

    // False when the daemon ended instead of serving; its error output is then `err()`.
    bool start(std::vector<std::string> args = {}, std::vector<std::string> env = {}) {
        std::vector<std::string> all{"--listen", "127.0.0.1:0", "--relay-url", "off"};
        all.insert(all.end(), args.begin(), args.end());
        env.push_back("HOME=" + home().string());
        env.push_back("USER=" + user_);
        fs::remove(data() / "local-pairing.json");
        process_ = std::make_unique<testing::MgdProcess>(data(), all, root(), "mgd-" + std::to_string(++starts_),
                                                         std::move(env));
        if (!testing::wait_until_serving(*process_))
            return false;
        auto pairing = mg_proto::json::parse(testing::slurp(data() / "local-pairing.json"));
        url_ = "ws://127.0.0.1:" + std::to_string(pairing.find("port")->as_uint()) + "/";
        token_ = pairing.find("token")->as_string();
        return true;
    }
    // SIGTERM, then the exit status.
    int stop() {
        process_->signal(SIGTERM);
        return process_->wait();
    }
    testing::MgdProcess& process() { return *process_; }
    const std::string& url() const { return url_; }
    const std::string& token() const { return token_; }

private:
    TempDir dir_;
    std::string user_;
    std::unique_ptr<testing::MgdProcess> process_;
    int starts_ = 0;
    std::string url_, token_;
};

// One client connection to a Daemon, admitted by its local token.
class Peer {
public:
    explicit Peer(const Daemon& d) {
        auto co = mg_client::Connection::connect(d.url(), key_, "registry test", d.token());
        conn_ = wait(boost::asio::co_spawn(pool_, std::move(co), boost::asio::use_future));
        events_ = conn_->events(pool_.get_executor());
    }
    ~Peer() { conn_.reset(); }

    Value call(const rpc_testing::Request& r) {
        return wait(boost::asio::co_spawn(pool_, conn_->request_value(r), boost::asio::use_future));
    }
    std::string failure(const rpc_testing::Request& r) {
        try {
            auto v = call(r);
            ADD_FAILURE() << r.method() << " succeeded: " << mg_proto::json::to_text(v);
        } catch (const mg_client::HostError& e) {
            return e.what();
        }
        return {};
    }
    // The data of the next event named `name`, skipping others.
    Value next_event(std::string_view name) {
        for (;;) {
            auto r = wait(boost::asio::co_spawn(pool_, events_.receive(), boost::asio::use_future));
            if (!r.item)
                throw std::runtime_error("event stream ended or lagged");
            if (r.item->name() == name)
                return r.item->data();
        }
    }

private:
    boost::asio::thread_pool pool_{2};
    mg_crypto::KeyPair key_ = mg_crypto::KeyPair::generate();
    std::shared_ptr<mg_client::Connection> conn_;
    mg_client::channels::Subscription<mg_client::Event> events_;
};

inline std::vector<mg_proto::domain::ProviderInfo> providers(const mg_proto::json::Value& v) {
    return mg_proto::json::from_value<std::vector<mg_proto::domain::ProviderInfo>>(v);
}

inline const mg_proto::domain::ProviderInfo* find(const std::vector<mg_proto::domain::ProviderInfo>& list,
                                                  std::string_view id) {
    for (const auto& p : list)
        if (p.config.id == id) return &p;
    return nullptr;
}

} // namespace mgd::registry_testing
