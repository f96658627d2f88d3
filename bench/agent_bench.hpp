#pragma once
// What the chat benchmarks share: the scripted ACP test agent (tests/agents/agent/agent.mjs) with
// a script of the benchmark's own, registered on the daemon as a custom agent, and chats on it.

#include <fstream>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "agent_check.hpp"
#include "host_bench.hpp"
#include "mg_proto/domain/provider.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/messages/request.hpp"
#include "mgd/tests/support/beside_program.hpp"

namespace agent_bench {

namespace fs = std::filesystem;
namespace json = mg_proto::json;
namespace dom = mg_proto::domain;
namespace req = mg_proto::messages::requests;
using mg_proto::messages::Request;
using K = mg_proto::messages::RequestKind;

// The folder of agent.mjs: $MG_TEST_AGENT_DIR, else the source tree's (its node_modules from
// `npm ci` there).
inline fs::path agent_script() {
    if (const char* dir = std::getenv("MG_TEST_AGENT_DIR"))
        return fs::path(dir) / "agent.mjs";
    return fs::path(MG_AGENT_DIR) / "agent.mjs";
}

// An absolute node, so that the daemon's login-shell PATH does not matter.
inline std::string node() {
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (fs::exists(fs::path(dir) / "node"))
            return (fs::path(dir) / "node").string();
    return "node";
}

// A turn of `count` agent_message_chunk steps, each one short word.
inline json::Array text_turn(std::size_t count) {
    json::Array steps;
    steps.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        steps.push_back(json::Value::object({{"text", "w" + std::to_string(i % 10) + " "}}));
    }
    return steps;
}

// Writes `turns` as the agent's script to `path`; no log, so logging costs the agent nothing.
// Ends the benchmark first where the agent cannot start.
inline void write_script(const fs::path& path, json::Array turns) {
    agent_check::require_agent(node(), agent_script());
    std::ofstream(path) << json::to_text(json::Value::object({{"turns", std::move(turns)}}));
}

// Registers the agent playing the script at `script` as the custom provider "scripted".
inline void register_agent(boost::asio::thread_pool& pool, const host_bench::ConnectionPtr& c, const fs::path& script) {
    dom::ProviderConfig config{"scripted", "Scripted", true, node(),
                               std::vector<std::string>{agent_script().string(), script.string()}, {}};
    host_bench::wait(boost::asio::co_spawn(
        pool, c->request_value(Request::make<K::ProviderSet>(req::ProviderSet{config})), boost::asio::use_future));
}

// A new free chat on the "scripted" agent; its id.
inline std::string create_chat(boost::asio::thread_pool& pool, const host_bench::ConnectionPtr& c) {
    auto v = host_bench::wait(boost::asio::co_spawn(
        pool, c->request_value(Request::make<K::SessionCreate>(req::SessionCreate{std::nullopt, "scripted", std::nullopt})),
        boost::asio::use_future));
    return json::from_value<dom::AgentSession>(v).id;
}

inline void prompt(boost::asio::thread_pool& pool, const host_bench::ConnectionPtr& c, const std::string& chat,
                   const std::string& text) {
    host_bench::wait(boost::asio::co_spawn(
        pool, c->request_value(Request::make<K::SessionPrompt>(req::SessionPrompt{chat, {dom::prompt::Text{text}}})),
        boost::asio::use_future));
}

// The "sessionUpdate" of a journal item's update body; "" for other bodies.
inline std::string update_kind(const dom::JournalItem& item) {
    const auto* u = std::get_if<dom::journal::Update>(&item.body);
    const auto* k = u ? u->update.find("sessionUpdate") : nullptr;
    return k && k->is_string() ? std::string(k->as_string()) : std::string();
}

} // namespace agent_bench
