/*
 * Brings up a daemon process for a test and learns how to reach it. The home folder is made while
 * the constructor's arguments are built, so it exists before the process does. Once the daemon
 * serves, its port, token and host id are read from the pairing file in the data folder, and
 * connect() builds its address from that port.
 */
#include "spawned.hpp"

#include <stdexcept>

namespace mgd::testing {

namespace {
// The serving options, then the test's; makes the home folder on the way.
std::vector<std::string> arguments(const std::filesystem::path& logs, const std::vector<std::string>& extra) {
    std::filesystem::create_directories(logs / "home");
    auto args = serve_args;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}
std::vector<std::string> with_home(const std::filesystem::path& logs, std::vector<std::string> env) {
    env.push_back("HOME=" + (logs / "home").string());
    return env;
}
} // namespace

Spawned::Spawned(const std::filesystem::path& data, const std::filesystem::path& logs,
                 std::vector<std::string> extra_args, const std::string& name, std::vector<std::string> env)
    : process_(data, arguments(logs, extra_args), logs, name, with_home(logs, std::move(env))) {
    // Has to come before the pairing file is read; on failure the exception carries the daemon's
    // error output.
    if (!wait_until_serving(process_, data)) throw std::runtime_error("mgd did not start: " + process_.err());
    auto pairing = mg_proto::json::parse(slurp(data / "local-pairing.json"));
    port_ = static_cast<std::uint16_t>(pairing.find("port")->as_uint());
    token_ = pairing.find("token")->as_string();
    host_id_ = pairing.find("hostId")->as_string();
}

std::shared_ptr<mg_client::Connection> Spawned::connect(const mg_crypto::KeyPair& key, std::optional<std::string> token,
                                                        std::string name) {
    // Blocks the calling thread while the connection is made on the pool's threads.
    return run(executor(), mg_client::Connection::connect(url(), key, std::move(name), std::move(token)));
}

} // namespace mgd::testing
