#pragma once
// A chat's session task in process: a real host state on a temporary data folder, the task
// spawned on a thread pool with a real command channel, and the scripted node agent.

#include <gtest/gtest.h>

#include <fstream>

#include <boost/asio/thread_pool.hpp>

#include "mg_proto/domain/session.hpp"
#include "mgd/agents/session/context.hpp"
#include "mgd/agents/session/meta.hpp"
#include "mgd/agents/session/task.hpp"
#include "mgd/app/app.hpp"
#include "mgd/tests/acp/agent.hpp"

namespace mgd::testing::sessions {

namespace json = mg_proto::json;
namespace dom = mg_proto::domain;
namespace session = mgd::agents::session;
using namespace std::chrono_literals;
using mgd::testing::ScopedEnv;

inline json::Value parse(std::string_view text) { return json::parse(text); }

// The value with every object's members in key order: what the agent logged is its own
// serialization of what it received.
inline json::Value sorted(json::Value v) {
    if (v.is_array())
        for (auto& x : v.as_array())
            x = sorted(std::move(x));
    if (v.is_object()) {
        auto& members = v.as_object();
        for (auto& m : members)
            m.value = sorted(std::move(m.value));
        std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    }
    return v;
}
inline bool same_json(const json::Value& a, const json::Value& b) { return sorted(a) == sorted(b); }

// The "kind" of a journal body as clients see it.
inline std::string kind_of(const dom::JournalBody& body) { return json::to_value(body).find("kind")->as_string(); }

// The "sessionUpdate" of an update body; "" for other bodies.
inline std::string update_kind(const dom::JournalBody& body) {
    const auto* u = std::get_if<dom::journal::Update>(&body);
    const auto* k = u ? u->update.find("sessionUpdate") : nullptr;
    return k && k->is_string() ? k->as_string() : "";
}

class SessionTask : public ::testing::Test {
protected:
    SessionTask() : host_("MG_HOST_NAME", "test"), plugin_("MG_PLUGIN_DIR", (dir / "plugin").c_str()) {
        app = mgd::app::App::open_at(mgd::core::paths::Paths{dir / "data"}, mgd::core::RunArgs{});
        std::filesystem::create_directories(dir / "plugin/skills/mossygecko");
        std::ofstream(dir / "plugin/skills/mossygecko/SKILL.md") << "---\nname: mg\n---\nUse mg.\n";
        std::filesystem::create_directories(dir / "work");
    }

    ~SessionTask() override {
        // Ends the task (and its agent) before the pool and the host state go.
        if (sender) {
            sender.send(session::command::Stop{});
            mgd::testing::eventually([&] { return sender.closed(); }, 30s);
        }
        sender = {};
        // What is left (the grace timer of a stopped agent) goes with the pool.
        pool.stop();
        pool.join();
    }

    // A free chat of a custom agent, stored; working as a prompted chat is.
    dom::AgentSession store_chat(std::optional<mg_proto::friends::FriendOrigin> friend_origin = std::nullopt) {
        auto chat = dom::new_session(chat_id, "scripted", std::nullopt, std::nullopt, 1000);
        chat.friend_ = std::move(friend_origin);
        app->store.put(mgd::store::Table::Sessions, chat.id, chat);
        return chat;
    }

    // Starts the chat's task with the agent's script; the chat must be stored.
    void start(const json::Value& script, std::string name = "agent") {
        agent.emplace(dir, script, std::move(name));
        auto chat = record();
        mgd::agents::registry::AgentSpec spec;
        spec.id = "scripted";
        spec.command = "node";
        spec.args = agent->args();
        spec.env = {{"MG_TEST_AGENT_VARIABLE", "from the agent entry"}};
        auto [tx, rx] = mg_client::channels::make_queue<session::SessionCommand>(pool.get_executor());
        sender = tx;
        context.emplace(app, chat.id, session::is_read_only(chat));
        session::spawn(pool.get_executor(), *context, chat, spec, dir / "work", std::move(rx));
    }

    void send(session::SessionCommand command) { ASSERT_TRUE(sender.send(std::move(command))); }

    // A user prompt as the session manager hands it over: the chat turns working first.
    void prompt(const std::string& id, std::vector<dom::PromptContent> content) {
        app->update_session(chat_id, [](dom::AgentSession& c) {
            if (c.activity != dom::AgentActivity::NeedsInput)
                c.activity = dom::AgentActivity::Working;
            c.unread = false;
        });
        send(session::command::Prompt{id, std::move(content)});
    }
    void prompt(const std::string& id, const std::string& text) { prompt(id, {dom::prompt::Text{text}}); }

    dom::AgentSession record() { return app->store.require<dom::AgentSession>(mgd::store::Table::Sessions, chat_id); }

    std::vector<dom::JournalBody> journal() {
        std::vector<dom::JournalBody> out;
        for (auto& item : app->store.journal_after(chat_id, 0))
            out.push_back(std::move(item.body));
        return out;
    }
    std::vector<std::string> journal_kinds() {
        std::vector<std::string> out;
        for (auto& b : journal())
            out.push_back(kind_of(b));
        return out;
    }
    template <class Body>
    std::vector<Body> journaled() {
        std::vector<Body> out;
        for (auto& b : journal())
            if (auto* x = std::get_if<Body>(&b))
                out.push_back(*x);
        return out;
    }

    // Waits (30 s at most) for `done`; the test fails when it never holds.
    template <class F>
    void wait_until(F done, const char* what) {
        ASSERT_TRUE(mgd::testing::eventually(done, 30s)) << "never happened: " << what;
    }
    // Waits for the agent to have logged `count` entries of `event`.
    void wait_for_agent(std::string_view event, std::size_t count = 1) {
        wait_until([&] { return agent->events(event).size() >= count; }, std::string(event).c_str());
    }
    void wait_turn_ended(std::size_t count = 1) {
        wait_until([&] { return journaled<dom::journal::TurnEnded>().size() >= count; }, "turnEnded");
    }
    void wait_task_ended() {
        wait_until([&] { return sender.closed(); }, "the task's end");
    }

    // The text of a file the agent waits for.
    std::string gate(const std::string& name) { return (dir / name).string(); }
    void open_gate(const std::string& name) { std::ofstream(dir / name) << "go"; }

    TempDir dir;
    const std::string chat_id = "c1";
    std::shared_ptr<mgd::app::App> app;
    boost::asio::thread_pool pool{4};
    std::optional<ScriptedAgent> agent;
    session::CommandSender sender;
    std::optional<session::SessionContext> context;

private:
    ScopedEnv host_;
    ScopedEnv plugin_;
};

} // namespace mgd::testing::sessions
