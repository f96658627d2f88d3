// From `git checkout -b` in a worktree to the client's "workspaceChanged" carrying the new
// branch: the real mgd, a real repository and a sealed client on loopback; p50 over 20 switches.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "mg_client/connection.hpp"
#include "mg_crypto/keys.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/messages/request.hpp"
#include "mgd/tests/support/mgd_process.hpp"

namespace {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;
using Clock = std::chrono::steady_clock;

// Blocks the main thread until the future from co_spawn is ready, at most 60 seconds. get() also
// rethrows here whatever exception ended the coroutine, so a failed request stops the benchmark
// instead of giving a number.
template <class T>
T wait(std::future<T> f) {
    if (f.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        throw std::runtime_error("no answer from the daemon");
    return f.get();
}

// Runs through the shell. A chain joined with && stops at its first failing command, and that
// non-zero status becomes the exception.
void run(const fs::path& dir, const std::string& command) {
    std::string full = "cd '" + dir.string() + "' && " + command + " >/dev/null 2>&1";
    if (std::system(full.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

} // namespace

// The identity variables let the commit below work with the global and system git configuration
// switched off. They are set first because each git started through run() inherits them.
int main() {
    ::setenv("GIT_AUTHOR_NAME", "Bench", 1);
    ::setenv("GIT_AUTHOR_EMAIL", "bench@example.com", 1);
    ::setenv("GIT_COMMITTER_NAME", "Bench", 1);
    ::setenv("GIT_COMMITTER_EMAIL", "bench@example.com", 1);
    ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);

    // The process id keeps two runs at the same time apart; the removal clears what an earlier
    // process with the same id may have left.
    fs::path root = fs::temp_directory_path() / ("mgd-bench-branch-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home");
    fs::path repo = root / "app";
    fs::create_directories(repo);
    run(repo, "git init -q -b main && echo hi > README.md && git add README.md && git commit -q -m initial");

    // The inner scope destroys the connection, the pool and then the daemon object before the
    // directory holding their data is removed.
    std::vector<double> millis;
    {
        std::vector<std::string> args = mgd::testing::serve_args;
        mgd::testing::MgdProcess daemon(root / "data", args, root, "mgd", {"HOME=" + (root / "home").string()});
        if (!mgd::testing::wait_until_serving(daemon))
            throw std::runtime_error("mgd did not start: " + daemon.err());
        // Read only once the daemon serves: the port and token for the connection come from this
        // file.
        auto pairing = mg_proto::json::parse(mgd::testing::slurp(root / "data/local-pairing.json"));
        std::string url = "ws://127.0.0.1:" + std::to_string(pairing.find("port")->as_uint()) + "/";

        boost::asio::thread_pool pool(2);
        auto key = mg_crypto::KeyPair::generate();
        auto conn = wait(boost::asio::co_spawn(
            pool, mg_client::Connection::connect(url, key, "bench", pairing.find("token")->as_string()),
            boost::asio::use_future));
        // One stream serves all rounds, so events of the setup or of an earlier switch can still
        // be waiting in it when a round begins.
        auto events = conn->events(pool.get_executor());
        auto call = [&](const Request& r) {
            return wait(boost::asio::co_spawn(pool, conn->request_value(r), boost::asio::use_future));
        };

        req::ProjectAdd add{repo.string()};
        auto project = mg_proto::json::from_value<dom::Project>(call(Request::make<K::ProjectAdd>(add)));
        req::WorkspaceCreate create{project.id, "bench/start", std::nullopt, std::nullopt};
        auto ws = mg_proto::json::from_value<dom::Workspace>(call(Request::make<K::WorkspaceCreate>(create)));

        // Each round needs a branch name of its own, as checkout -b fails on an existing one.
        for (int i = 0; i < 21; ++i) {
            std::string branch = "bench/b" + std::to_string(i);
            // Started before the command, so the time includes launching the shell and git.
            auto t0 = Clock::now();
            run(ws.worktreePath, "git checkout -q -b " + branch);
            // Other events are skipped, and the 60-second limit starts anew with each receive.
            for (;;) {
                auto r = wait(boost::asio::co_spawn(pool, events.receive(), boost::asio::use_future));
                if (!r.item)
                    throw std::runtime_error("event stream ended");
                if (r.item->name() != "workspaceChanged")
                    continue;
                auto seen = mg_proto::json::from_value<dom::Workspace>(r.item->data());
                // Comparing the branch too rejects a late event: in round 3 one that still carries
                // bench/b2 does not end the wait.
                if (seen.id == ws.id && seen.branch == branch)
                    break;
            }
            // The first switch also waits for the new workspace's watch.
            if (i > 0)
                millis.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        conn.reset();
    }
    fs::remove_all(root);

    std::sort(millis.begin(), millis.end());
    // With 20 sorted times this is index 10, the upper of the two middle values.
    std::printf("branch_switch_event_p50 %.2f ms\n", millis[millis.size() / 2]);
    std::printf("branch_switch_event_max %.2f ms\n", millis.back());
    return 0;
}
