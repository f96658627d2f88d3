#pragma once
// The real mgd binary on a free loopback port with a data folder of its own, driven with the
// client library and raw sockets like the in-process daemon of harness.hpp.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "harness.hpp"
#include "mgd/tests/support/mgd_process.hpp"

namespace mgd::testing {

class Spawned {
public:
    // Starts mgd on `data` (made when missing) with the serving options and `extra_args`; its
    // output goes to `logs`/`name`.out and .err, its home folder is `logs`/home; `env` adds to its
    // environment ("NAME=value"). Throws when it does not come up.
    Spawned(const std::filesystem::path& data, const std::filesystem::path& logs, std::vector<std::string> extra_args = {},
            const std::string& name = "mgd", std::vector<std::string> env = {});

    std::uint16_t port() const { return port_; }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::string& token() const { return token_; }
    const std::string& host_id() const { return host_id_; }
    MgdProcess& process() { return process_; }
    boost::asio::any_io_executor executor() { return pool_.get_executor(); }

    std::shared_ptr<mg_client::Connection> connect(const mg_crypto::KeyPair& key,
                                                   std::optional<std::string> token = std::nullopt,
                                                   std::string name = "e2e client");
    mg_proto::json::Value call(const std::shared_ptr<mg_client::Connection>& c, const mg_proto::messages::Request& r) {
        return run(executor(), c->request_value(r));
    }

private:
    boost::asio::thread_pool pool_{2}; // first in, last out: connections end before it goes
    MgdProcess process_;
    std::uint16_t port_ = 0;
    std::string token_, host_id_;
};

// A daemon in a temporary folder of its own (data in "data", logs beside it).
class SpawnedIn {
public:
    explicit SpawnedIn(std::vector<std::string> extra_args = {}, std::vector<std::string> env = {})
        : daemon_(dir_.path() / "data", dir_.path(), std::move(extra_args), "mgd", std::move(env)) {}
    Spawned* operator->() { return &daemon_; }
    Spawned& operator*() { return daemon_; }
    const std::filesystem::path& dir() const { return dir_.path(); }

private:
    TempDir dir_;
    Spawned daemon_;
};

} // namespace mgd::testing
