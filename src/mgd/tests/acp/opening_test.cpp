// A chat's ACP session opening against the real scripted agent, with a real host state.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <set>

#include "mgd/agents/acp/connection.hpp"
#include "mgd/agents/session/meta.hpp"
#include "mgd/agents/session/opening.hpp"
#include "mgd/app/app.hpp"
#include "mgd/tests/acp/agent.hpp"

namespace {

namespace asio = boost::asio;
namespace json = mg_proto::json;
namespace dom = mg_proto::domain;
namespace acp = mgd::agents::acp;
namespace session = mgd::agents::session;
using mgd::testing::Pool;
using mgd::testing::ScopedEnv;
using mgd::testing::ScriptedAgent;
using mgd::testing::TempDir;
using namespace std::chrono_literals;

using mg_proto::json::parse;

// Records what the opening writes into the chat's shared state; edits go to the real store.
class RecordingState : public session::OpeningState {
public:
    // Keeps a reference to the app and its own copy of the chat id, so the app must outlive the
    // state. The tests meet this by declaring the state as a local while the fixture holds the
    // app.
    RecordingState(mgd::app::App& app, std::string chat) : app_(app), chat_(std::move(chat)) {}
    void set_resumable(bool r) override { note(r ? "resumable" : "not resumable"); }
    void set_loading(bool l) override { note(l ? "loading" : "loaded"); }
    void set_acp_session_id(std::string id) override { note("session " + id); }
    // Only the word "context" goes into the call list, so tests can compare the order of calls
    // with short literals. The text itself is kept apart for the tests that check its wording.
    void set_context(std::string text) override {
        note("context");
        context = std::move(text);
    }
    // Leaves no entry in the call list. The effect of an edit is seen by reading the chat's record
    // back from the store.
    void update(const mgd::app::SessionEdit& edit) override { app_.update_session(chat_, edit); }

    std::vector<std::string> calls;
    // Empty until the opening hands over a context block, so a test can tell "no block given" from
    // a block with some text.
    std::optional<std::string> context;

private:
    // The opening runs through the pool, so a call may come from a thread other than the test's;
    // the lock keeps pushes from overlapping. The tests read the list without the lock, once the
    // opening has returned or thrown.
    void note(std::string s) {
        std::lock_guard lock(mutex_);
        calls.push_back(std::move(s));
    }
    std::mutex mutex_;
    mgd::app::App& app_;
    std::string chat_;
};

// Gives each test a temporary data folder, a plugin folder with a skill file, a working folder, an
// opened app and a pool. A test stores a chat, launches the scripted agent for it, runs the
// opening, then checks three places: the agent's log, the recorded state calls and the stored
// record.
class Opening : public ::testing::Test {
protected:
    // Both variables are set in the initializer list, before the body opens the app, so the app
    // and all that runs after it see the test's host name and plugin folder.
    Opening() : host("MG_HOST_NAME", "test"), plugin("MG_PLUGIN_DIR", (dir / "plugin").c_str()) {
        app = mgd::app::App::open_at(mgd::core::paths::Paths{dir / "data"}, mgd::core::RunArgs{});
        // The context block is built from this skill file, and building it throws when the file is
        // missing, so a codex chat could not be opened without it.
        std::filesystem::create_directories(dir / "plugin/skills/mossygecko");
        std::ofstream(dir / "plugin/skills/mossygecko/SKILL.md") << "Use mg.\n";
        std::filesystem::create_directories(dir / "work");
    }

    // The id is fixed at "c1", so a second call replaces the earlier record; the table-driven
    // tests rely on this to start each case afresh. Without a saved session id the opening asks
    // for a new session, with one it tries to load that session. The returned chat is a copy and
    // does not follow later edits to the store.
    dom::AgentSession store_chat(std::string agent, std::optional<std::string> saved) {
        auto chat = dom::new_session("c1", std::move(agent), "w1", std::nullopt, 1000);
        chat.acpSessionId = std::move(saved);
        app->store.put(mgd::store::Table::Sessions, chat.id, chat);
        return chat;
    }

    // Reads the record anew each time, so it shows the edits that the opening made through the
    // state's update.
    dom::AgentSession stored() { return app->store.require<dom::AgentSession>(mgd::store::Table::Sessions, "c1"); }

    // Runs the scripted agent as a node program. The launch spec depends on the chat, whose friend
    // origin decides which variables the agent gets, so the chat must be complete before this
    // call. The added variable lets tests check that the spec's own environment arrives.
    std::shared_ptr<acp::Connection> launch(const ScriptedAgent& agent, const dom::AgentSession& chat) {
        mgd::agents::registry::AgentSpec spec;
        spec.command = "node";
        spec.args = agent.args();
        spec.env = {{"CLAUDE_CONFIG_DIR", "/accounts/2"}};
        return acp::Connection::launch(pool.executor(), session::launch_spec(*app, chat, spec), nullptr);
    }

    // Blocks until the opening is done and returns the session id. A failed opening throws out of
    // here as an ACP error, which the reopening test catches. The limit of 20 s leaves ample room,
    // so that only the test of limits depends on timing.
    std::string open(acp::Connection& c, const dom::AgentSession& chat, RecordingState& state) {
        return pool.run(session::open_session(c, *app, chat, dir / "work", state, session::OpeningOptions{20s}));
    }

    // The methods the agent received, in order.
    static std::vector<std::string> methods(const ScriptedAgent& agent) {
        // Each "received" event holds one raw JSON line. It is parsed again here, and a line
        // without a method, such as a response, is passed over.
        std::vector<std::string> out;
        for (auto& e : agent.events("received")) {
            json::Value line = json::parse(e.find("line")->as_string()); // kept: find points into it
            if (auto* m = line.find("method"))
                out.push_back(m->as_string());
        }
        return out;
    }

    // Declared first because the plugin variable takes its path from it. Members are destroyed in
    // reverse order, so the folder is also still there while the pool and the app go away.
    TempDir dir;
    ScopedEnv host;
    ScopedEnv plugin;
    std::shared_ptr<mgd::app::App> app;
    // Declared last and so destroyed first, before the fixture lets go of the app that work on the
    // pool uses.
    Pool pool;
};

// Follows one new chat from end to end: the requests sent, their exact content, the state calls,
// the stored record and the environment of the agent's process.
TEST_F(Opening, ANewChatIsIntroducedWithItsMetaAndEnvironment) {
    // Both secrets are put into this process before the launch. Their absence from the agent's
    // environment at the end therefore shows that they were filtered out, not that they were never
    // set.
    ScopedEnv token("MG_OPEN_PAIRING_TOKEN", "open-sesame");
    ScopedEnv key("MG_DEVICE_KEY", "device-secret");
    // The agent announces that it can load sessions, and answers with modes, models and one config
    // option, so that one opening covers the reading of all three.
    ScriptedAgent agent(dir, parse(R"({
        "initialize": {"agentCapabilities": {"loadSession": true}},
        "newSession": {"sessionId": "s-9",
            "modes": {"currentModeId": "ask", "availableModes": [{"id": "ask", "name": "Ask"}, {"id": "plan", "name": "Plan"}]},
            "models": {"currentModelId": "opus", "availableModels": [{"modelId": "opus", "name": "Opus"}]},
            "configOptions": [{"id": "effort", "name": "Effort", "type": "select", "currentValue": "low",
                               "options": [{"value": "low", "name": "Low"}]}]}})"));
    // With no saved id the opening must go to "session/new", even though this agent could load a
    // session.
    auto chat = store_chat("codex", std::nullopt);
    auto c = launch(agent, chat);
    RecordingState state(*app, chat.id);
    EXPECT_EQ(open(*c, chat, state), "s-9");

    EXPECT_EQ(methods(agent), (std::vector<std::string>{"initialize", "session/new"}));
    // Compares the raw line, which also fixes the order of the keys and the id: the first request
    // on a connection is number 0.
    EXPECT_EQ(agent.received("initialize").at(0),
              R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":1,"clientCapabilities":)"
              R"({"fs":{"readTextFile":false,"writeTextFile":false},"terminal":false,"elicitation":{"form":{}},)"
              R"("subagents":{},"_meta":{"mg":{"asyncTasks":true}}}}})");
    auto sent = json::parse(agent.received("session/new").at(0));
    // A reference into the parsed value, which is held in a named variable so that it lives as
    // long as the checks below.
    const auto& params = sent.find("params")->as_object();
    // Stops the test on a wrong count, since the entries are then read by index. The keys are
    // expected in the order in which they were written.
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].key, "cwd");
    EXPECT_EQ(params[0].value, json::Value((dir / "work").string()));
    EXPECT_EQ(params[1].key, "mcpServers");
    // With no servers to pass on, the list is still sent as an empty array and not left out.
    EXPECT_EQ(params[1].value, json::Value(json::Array{}));
    EXPECT_EQ(params[2].key, "_meta");
    EXPECT_EQ(params[2].value, session::session_meta(*app, chat));

    // The order matters here: what the agent can do is known after "initialize", the session id
    // after "session/new", and the context comes last. No "loading" appears because nothing was
    // loaded.
    EXPECT_EQ(state.calls, (std::vector<std::string>{"resumable", "session s-9", "context"}));
    ASSERT_TRUE(state.context);
    EXPECT_EQ(*state.context, session::mg_context(*app, chat));
    auto record = stored();
    EXPECT_EQ(record.acpSessionId, "s-9");
    EXPECT_EQ(record.modeId, "ask");
    EXPECT_EQ(record.modes, (std::vector<dom::AgentMode>{{"ask", "Ask"}, {"plan", "Plan"}}));
    // The agent sent one config option; the second is made from its "models" and placed after it,
    // with the current model "opus" as its value.
    ASSERT_EQ(record.configOptions.size(), 2u);
    EXPECT_EQ(record.configOptions[0].id, "effort");
    EXPECT_EQ(record.configOptions[1].id, "_acpModel");
    EXPECT_EQ(record.configOptions[1].currentValue, "opus");

    // The agent's own environment: the chat's variables, the launch spec's, and no secret of the daemon.
    auto env = agent.env();
    EXPECT_EQ(*env.find("MG_DATA"), json::Value((dir / "data").string()));
    EXPECT_EQ(*env.find("MG_WORKSPACE_ID"), json::Value("w1"));
    EXPECT_EQ(*env.find("MG_SESSION_ID"), json::Value("c1"));
    EXPECT_EQ(*env.find("CLAUDE_CONFIG_DIR"), json::Value("/accounts/2"));
    // The helpers folder must come first, so that its commands are found before others of the same
    // name. The colon shows that further entries follow.
    EXPECT_TRUE(env.find("PATH")->as_string().starts_with(mgd::os::environment::helpers_dir().string() + ":"));
    EXPECT_EQ(env.find("MG_OPEN_PAIRING_TOKEN"), nullptr);
    EXPECT_EQ(env.find("MG_DEVICE_KEY"), nullptr);
    EXPECT_NE(env.find("MG_HOST_NAME"), nullptr) << "the rest of the daemon's environment is inherited";
}

// A friend with read access gets a session that is switched to "plan" at once, a bare "_meta", no
// context block and only a short list of variables.
TEST_F(Opening, AFriendsReadOnlyChatStartsInPlanModeWithLittleEnvironment) {
    ScopedEnv token("MG_OPEN_PAIRING_TOKEN", "open-sesame");
    ScriptedAgent agent(dir, parse(R"({"newSession": {"sessionId": "s-f",
        "modes": {"currentModeId": "ask", "availableModes": [{"id": "plan", "name": "Plan"}]}}})"));
    auto chat = store_chat("codex", std::nullopt);
    chat.friend_ = mg_proto::friends::FriendOrigin{"ann", mg_proto::friends::AccessLevel::Read, {}};
    // Stored a second time because the friend origin was added after the first store; the record
    // and the chat passed to the opening must agree.
    app->store.put(mgd::store::Table::Sessions, chat.id, chat);
    auto c = launch(agent, chat);
    RecordingState state(*app, chat.id);
    EXPECT_EQ(open(*c, chat, state), "s-f");

    // The agent starts the session in "ask", so a third request is needed to move it to "plan".
    EXPECT_EQ(methods(agent), (std::vector<std::string>{"initialize", "session/new", "session/set_mode"}));
    EXPECT_EQ(json::parse(agent.received("session/set_mode").at(0)).find("params")->as_object(),
              parse(R"({"sessionId":"s-f","modeId":"plan"})").as_object());
    // Compared as a whole, so any added key, such as variables, plugins or a system prompt, would
    // fail the test.
    EXPECT_EQ(*json::parse(agent.received("session/new").at(0)).find("params")->find("_meta"),
              parse(R"({"claudeCode":{"options":{"settingSources":["project"]}}})"));
    // The record must show the mode set afterwards, not the "ask" from the answer to
    // "session/new".
    EXPECT_EQ(stored().modeId, "plan");
    EXPECT_FALSE(state.context) << "a friend's chat gets no context block";
    json::Value env = agent.env(); // kept: the loop walks its members
    // Checks in one direction only: a listed name may be missing, but an unlisted one fails. The
    // variable from the launch spec is therefore checked on its own after the loop.
    for (const auto& m : env.as_object()) {
        // MGD_TOOL_START: a random token of the daemon's own, by which its exit watch ends the agent
        // should the daemon die before it names the agent's group; it tells nothing of the host.
        static const std::set<std::string> allowed{"PATH", "HOME", "USER", "LANG", "TERM", "TMPDIR", "CLAUDE_CONFIG_DIR",
                                                   "MGD_TOOL_START"};
        EXPECT_TRUE(allowed.count(m.key)) << m.key;
    }
    EXPECT_EQ(*agent.env().find("CLAUDE_CONFIG_DIR"), json::Value("/accounts/2"));
}

// Covers the choice between loading the saved session, starting a new one and giving up, and when
// the agent needs the context block again.
TEST_F(Opening, ReopeningASavedChat) {
    struct Case {
        std::string name;
        std::string agent_id;
        std::optional<std::string> saved;
        bool journaled;      // the chat has journal entries
        std::string script;  // the agent's script
        std::vector<std::string> methods;
        // Holds either result because the loop turns a thrown error into its text, so one
        // comparison serves both kinds of case.
        std::string outcome; // the session id, or the error text
        bool context;
        bool loading; // "loading" then "loaded" was seen
    };
    // A fragment without the outer braces, so that a case can add more keys after it before
    // closing the object.
    const std::string can_load = R"("initialize": {"agentCapabilities": {"loadSession": true}})";
    // A saved id with an agent that cannot load ends in an error, and no new session is started in
    // its place. After a load the context is given only if the journal is empty. Error -32002
    // means the agent does not know the session: the opening falls back to "session/new" and gives
    // the context although there is a journal. Any other load error, here -32603, ends the opening
    // with its text. An empty script makes the agent answer with its default id "s-1".
    const Case cases[] = {
        {"no loadSession", "codex", "saved", true, "{}", {"initialize"}, std::string(session::cannot_resume_text), false,
         false},
        {"reloaded with a journal", "codex", "saved", true, "{" + can_load + "}", {"initialize", "session/load"}, "saved",
         false, true},
        {"reloaded without a journal", "codex", "saved", false, "{" + can_load + "}", {"initialize", "session/load"},
         "saved", true, true},
        {"unknown to the agent", "codex", "saved", true,
         "{" + can_load + R"(, "loadSession": {"error": {"code": -32002, "message": "Resource not found"}},
             "newSession": {"sessionId": "fresh"}})",
         {"initialize", "session/load", "session/new"}, "fresh", true, true},
        {"load fails otherwise", "codex", "saved", true,
         "{" + can_load + R"(, "loadSession": {"error": {"code": -32603, "message": "Internal error", "data": "boom"}}})",
         {"initialize", "session/load"}, "Internal error: boom", false, true},
        {"claude gets no context block", "claude", std::nullopt, false, "{}", {"initialize", "session/new"}, "s-1",
         false, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // All cases share the chat id "c1". Without this, the entry written by one case would
        // still be there for "reloaded without a journal", which would then get no context.
        app->store.delete_journal("c1");
        auto chat = store_chat(c.agent_id, c.saved);
        if (c.journaled)
            app->append_journal(chat.id, dom::journal::Error{"earlier"});
        ScriptedAgent agent(dir, parse(c.script), "case" + std::to_string(n)); // a log of its own
        auto conn = launch(agent, chat);
        RecordingState state(*app, chat.id);
        std::string outcome;
        try {
            outcome = open(*conn, chat, state);
        } catch (const acp::Error& e) {
            outcome = e.what();
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(methods(agent), c.methods);
        EXPECT_EQ(state.context.has_value(), c.context);
        bool loading = std::find(state.calls.begin(), state.calls.end(), "loading") != state.calls.end();
        EXPECT_EQ(loading, c.loading);
        // Holds for failed loads too: in "load fails otherwise" the loading mark must still be
        // taken back, or the chat would appear to load forever.
        if (loading) {
            EXPECT_NE(std::find(state.calls.begin(), state.calls.end(), "loaded"), state.calls.end());
        }
        // The size is checked first because some cases expect only "initialize", and index 1 would
        // then lie outside the list.
        if (c.methods.size() > 1 && c.methods[1] == "session/load") {
            // Takes a copy of the object, since the parsed message is a temporary that is gone at
            // the end of this statement.
            auto params = json::parse(agent.received("session/load").at(0)).find("params")->as_object();
            std::vector<std::string> keys;
            for (auto& m : params)
                keys.push_back(m.key);
            EXPECT_EQ(keys, (std::vector<std::string>{"sessionId", "cwd", "mcpServers", "_meta"}));
            EXPECT_EQ(params[0].value, json::Value("saved"));
        }
        // After a fallback the record must hold "fresh" in place of "saved", so that the next
        // opening asks for the new session. Cases that end in an error, and the one for claude,
        // are not checked here.
        if (c.outcome == "fresh" || c.outcome == "saved") {
            EXPECT_EQ(stored().acpSessionId, c.outcome);
        }
    }
}

// "initialize" waits far longer than the rest of the opening: a package runner may first have to
// fetch the agent. "session/new" and "session/load" keep the short limit.
TEST_F(Opening, OnlyInitializeMayTakeLongerThanTheOpeningLimit) {
    const std::string can_load = R"("agentCapabilities": {"loadSession": true})";
    struct Case {
        std::string name;
        std::optional<std::string> saved;
        std::string script;
        std::string outcome;
    };
    // Each script delays a single answer by 1500 while the limit is 400 ms. The late "initialize"
    // still leads to session "s-1"; the other two fail with a text that names the method and the
    // limit.
    const Case cases[] = {
        {"slow initialize", std::nullopt, R"({"initialize": {"delay": 1500}})", "s-1"},
        {"slow session/new", std::nullopt, R"({"newSession": {"delay": 1500}})",
         "the agent did not answer session/new within 400 ms"},
        {"slow session/load", "saved", R"({"initialize": {)" + can_load + R"(}, "loadSession": {"delay": 1500}})",
         "the agent did not answer session/load within 400 ms"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the record left by the case before, including any session id that its opening
        // saved.
        auto chat = store_chat("codex", c.saved);
        ScriptedAgent agent(dir, parse(c.script), "slow" + std::to_string(++n));
        auto conn = launch(agent, chat);
        RecordingState state(*app, chat.id);
        std::string outcome;
        try {
            // Calls the opening directly because the fixture's helper always uses its own limit of
            // 20 s.
            session::OpeningOptions options{400ms};
            outcome = pool.run(session::open_session(*conn, *app, chat, dir / "work", state, options));
        } catch (const acp::Error& e) {
            outcome = e.what();
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}

} // namespace
