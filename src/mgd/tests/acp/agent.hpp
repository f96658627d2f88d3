#pragma once
// The scripted node agent (tests/agents/agent/agent.mjs) for tests: writing its script, starting
// it behind a real ACP connection, reading what it logged, and running coroutines on a pool.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "mg_proto/json.hpp"
#include "mgd/agents/acp/connection.hpp"
#include "mgd/os/env.hpp"
#include "mgd/tests/support/temp_dir.hpp"

namespace mgd::testing {

namespace json = mg_proto::json;
namespace acp = mgd::agents::acp;

// The entries of a scripted agent's log, parsed. A last line without its line feed is still
// being written: it is left for the next read.
inline std::vector<json::Value> read_agent_log(const std::filesystem::path& path) {
    std::vector<json::Value> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && !in.eof())
        if (!line.empty())
            out.push_back(json::parse(line));
    return out;
}

// The folder of agent.mjs: $MG_TEST_AGENT_DIR, else found above the test program (the build
// folders live inside the source tree).
inline std::filesystem::path agent_dir() {
    if (const char* dir = std::getenv("MG_TEST_AGENT_DIR"))
        return dir;
    const std::filesystem::path rel = "src/mgd/tests/agents/agent";
    for (auto p = os::environment::executable_dir(); !p.empty(); p = p.parent_path()) {
        if (std::filesystem::exists(p / rel / "agent.mjs"))
            return p / rel;
        if (p == p.parent_path())
            break;
    }
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "agents/agent";
}

inline std::filesystem::path agent_script() { return agent_dir() / "agent.mjs"; }

// The node found in the usual folders, so the daemon's login-shell PATH does not matter.
inline std::string node_binary() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (std::filesystem::exists(std::filesystem::path(dir) / "node"))
            return (std::filesystem::path(dir) / "node").string();
    return "node";
}

// One test's agent: its script file and its log.
class ScriptedAgent {
public:
    ScriptedAgent(const TempDir& dir, json::Value script, std::string name = "agent")
        : script_(dir / (name + ".json")), log_(dir / (name + ".log")) {
        std::ofstream(script_) << json::to_text(script);
    }

    agents::ProcessSpec spec() const {
        agents::ProcessSpec s;
        s.command = "node";
        s.args = {agent_script().string(), script_.string(), log_.string()};
        return s;
    }
    std::vector<std::string> args() const { return {agent_script().string(), script_.string(), log_.string()}; }

    // Every line logged so far, parsed.
    std::vector<json::Value> log() const { return read_agent_log(log_); }
    // The logged entries of one event.
    std::vector<json::Value> events(std::string_view event) const {
        std::vector<json::Value> out;
        for (auto& e : log())
            if (auto* ev = e.find("event"); ev && ev->is_string() && ev->as_string() == event)
                out.push_back(e);
        return out;
    }
    // The lines the agent received whose method is `method`, as the text that was sent.
    std::vector<std::string> received(std::string_view method) const {
        std::vector<std::string> out;
        for (auto& e : events("received")) {
            const std::string& line = e.find("line")->as_string();
            auto v = json::parse(line);
            if (auto* m = v.find("method"); m && m->is_string() && m->as_string() == method)
                out.push_back(line);
        }
        return out;
    }
    // The agent's environment as it saw it at start.
    json::Value env() const {
        auto start = events("start");
        return start.empty() ? json::Value() : *start.front().find("env");
    }

private:
    std::filesystem::path script_;
    std::filesystem::path log_;
};

// Runs coroutines to their end on a pool of a few threads; a run that takes longer than the
// generous bound fails the test instead of hanging it.
class Pool {
public:
    boost::asio::any_io_executor executor() { return pool_.get_executor(); }

    template <class T>
    T run(boost::asio::awaitable<T> task, std::chrono::seconds bound = std::chrono::seconds(30)) {
        auto f = boost::asio::co_spawn(pool_, std::move(task), boost::asio::use_future);
        if (f.wait_for(bound) != std::future_status::ready) {
            ADD_FAILURE() << "the coroutine did not finish";
            throw std::runtime_error("the coroutine did not finish");
        }
        return f.get();
    }

private:
    boost::asio::thread_pool pool_{4};
};

// True once `pid` is gone or a zombie.
inline bool process_gone(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all;
    // Reaped between the open and the read, the read fails (ESRCH): gone as well.
    if (!stat || !std::getline(stat, all, '\0'))
        return true;
    auto close = all.rfind(')');
    return close == std::string::npos || close + 2 >= all.size() || all[close + 2] == 'Z';
}

// Waits, up to a generous bound, for `done`; false when it never became true.
template <class F>
bool eventually(F done, std::chrono::seconds bound = std::chrono::seconds(20)) {
    auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

} // namespace mgd::testing
