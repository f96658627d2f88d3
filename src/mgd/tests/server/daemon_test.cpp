// The real mgd binary, driven over loopback with the client library.
#include "harness.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "mg_proto/json.hpp"

#ifdef MGD_BINARY

namespace mgd::testing {
namespace {

struct Process {
    pid_t pid = -1;
    int wait_exit() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ~Process() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

Process start_mgd(const std::filesystem::path& data) {
    Process p;
    p.pid = ::fork();
    if (p.pid == 0) {
        ::setenv("MG_DATA", data.c_str(), 1);
        ::execl(MGD_BINARY, MGD_BINARY, "--listen", "127.0.0.1:0", "--relay-url", "off", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return p;
}

// The daemon writes the file once it listens; it names its own pid.
mg_proto::json::Value wait_for_pairing_file(const std::filesystem::path& data, pid_t pid) {
    for (;;) {
        std::ifstream in(data / "local-pairing.json");
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        try {
            auto v = mg_proto::json::parse(text);
            if (v.find("pid") && v.find("pid")->as_uint() == static_cast<std::uint64_t>(pid)) return v;
        } catch (const std::exception&) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TEST(Daemon, ServesALocalClientAndStopsOnSigterm) {
    TempDir dir;
    auto p = start_mgd(dir.path());
    auto file = wait_for_pairing_file(dir.path(), p.pid);
    auto port = file.find("port")->as_uint();
    auto token = file.find("token")->as_string();

    boost::asio::thread_pool pool(2);
    auto url = "ws://127.0.0.1:" + std::to_string(port) + "/";
    auto key = mg_crypto::KeyPair::generate();
    auto c = run(pool.get_executor(), mg_client::Connection::connect(url, key, "e2e", token));
    EXPECT_EQ(c->host_hello().hostId, file.find("hostId")->as_string());
    EXPECT_EQ(c->host_hello().hostStatic, file.find("hostKey")->as_string());
    // Whatever the dispatch answers, the sealed round trip works: a value or an error reply.
    try {
        run(pool.get_executor(), c->request_value(mg_proto::messages::Request::make<mg_proto::messages::RequestKind::HostInfo>()));
    } catch (const mg_client::HostError&) {
    }
    EXPECT_FALSE(c->is_closed());

    // Paired for good: no token needed the second time.
    auto again = run(pool.get_executor(), mg_client::Connection::connect(url, key, "e2e"));
    EXPECT_THROW(run(pool.get_executor(), mg_client::Connection::connect(url, mg_crypto::KeyPair::generate(), "x")),
                 mg_client::Rejected);

    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(p.wait_exit(), 0);
    run(pool.get_executor(), c->closed());
    run(pool.get_executor(), again->closed());
    c.reset();
    again.reset();
    pool.join();
}

} // namespace
} // namespace mgd::testing

#endif
