// The ACP connection against the real scripted node agent.
#include <gtest/gtest.h>

#include <signal.h>

#include <deque>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "mgd/agents/acp/calls.hpp"
#include "mgd/agents/acp/client_handler.hpp"
#include "mgd/agents/acp/updates.hpp"
#include "mgd/agents/latch.hpp"
#include "mgd/tests/acp/agent.hpp"

namespace {

namespace asio = boost::asio;
namespace json = mg_proto::json;
namespace acp = mgd::agents::acp;
using mgd::testing::Pool;
using mgd::testing::ScriptedAgent;
using mgd::testing::TempDir;
using namespace std::chrono_literals;

using mg_proto::json::parse;

// Records what the agent sends; permission and elicitation answers follow `answer`.
class Recorder : public acp::ClientHandler {
public:
    // Left empty, the request's responder goes into `kept` and stays open until the test answers
    // it.
    std::function<void(acp::Responder&)> answer_permission;
    // Left empty, an elicitation is not kept: its responder goes away unanswered when the handler
    // returns.
    std::function<void(acp::Responder&)> answer_elicitation;
    // Responders kept to answer later.
    std::deque<acp::Responder> kept;
    // Lets a test wait until a turn is really under way before it cancels, closes or compares
    // anything.
    mgd::agents::Latch first_update;

    // Runs on the pool's threads while the test reads from its own, hence the lock. The entry is
    // stored before the latch is set, so whoever the latch wakes finds that update in the list.
    asio::awaitable<void> notification(std::string method, json::Value params) override {
        std::lock_guard lock(mutex);
        notifications.emplace_back(method, params);
        if (method == acp::methods::session_update)
            first_update.set();
        co_return;
    }

    // Returns copies, so the caller can inspect them without the lock. It takes the mutex itself
    // and must not be called by a thread that already holds it.
    std::vector<json::Value> updates() {
        std::lock_guard lock(mutex);
        std::vector<json::Value> out;
        // An odd notification without an update (the agent's own fault) is no update.
        for (auto& [m, p] : notifications)
            if (const auto* update = p.find("update"); m == acp::methods::session_update && update)
                out.push_back(*update);
        return out;
    }

    // Guards `notifications`, `permissions` and `kept`, which the handler's coroutines change on
    // pool threads.
    std::mutex mutex;
    std::vector<std::pair<std::string, json::Value>> notifications;
    std::vector<acp::RequestPermissionRequest> permissions;

protected:
    // The request is recorded before it is answered, so a test that has seen the turn finish also
    // finds the request. The lock is released around `answer_permission`, so the callback runs
    // without it and may take it.
    asio::awaitable<void> request_permission(acp::RequestPermissionRequest request, json::Value,
                                             acp::Responder responder) override {
        {
            std::lock_guard lock(mutex);
            permissions.push_back(request);
        }
        if (answer_permission)
            answer_permission(responder);
        std::lock_guard lock(mutex);
        // The callback may have answered the responder or moved it away; only one that is still
        // open is kept.
        if (responder && !responder.answered())
            kept.push_back(std::move(responder));
        co_return;
    }
    asio::awaitable<void> create_elicitation(json::Value, acp::Responder responder) override {
        if (answer_elicitation)
            answer_elicitation(responder);
        co_return;
    }
};

// Pastes the pieces together as JSON text. `turns` is a list of turns, each a list of steps, so
// `[[{"text": "quick"}]]` is one turn with one step. `extra` is one or more complete members
// without a leading comma, such as `"ignoreTerm": true`.
json::Value script_with_turns(std::string_view turns, std::string_view extra = "") {
    std::string text = R"({"initialize": {"agentCapabilities": {"loadSession": true}})";
    if (!extra.empty())
        text += std::string(",") + std::string(extra);
    text += R"(, "turns": )" + std::string(turns) + "}";
    return parse(text);
}

// Members are destroyed in reverse order, so the pool has stopped its threads before the temporary
// folder goes. Connections are locals of the tests and are released before either.
class AcpConnection : public ::testing::Test {
protected:
    std::shared_ptr<acp::Connection> start(const ScriptedAgent& agent, std::shared_ptr<acp::Handler> handler,
                                           acp::ConnectionOptions options = {}) {
        // Set after the caller's options arrive, so it applies to every connection started here.
        // The short grace keeps agents that ignore SIGTERM from slowing the tests.
        options.kill_grace = 300ms;
        return acp::Connection::launch(pool.executor(), agent.spec(), std::move(handler), options);
    }

    // initialize and session/new; the session id.
    std::string open(acp::Connection& c) {
        // The coroutine uses the lambda's captures after its first suspension. That works because
        // `run` blocks within the same full expression, which keeps the lambda object alive.
        return pool.run([&]() -> asio::awaitable<std::string> {
            auto capabilities = acp::client_capabilities();
            co_await acp::initialize(c, capabilities);
            acp::NewSessionRequest request{dir.path().string(), {}, std::nullopt};
            json::Value answer = co_await acp::new_session(c, request);
            co_return *acp::session_id_of(answer);
        }());
    }

    // Blocks until the whole turn has ended and returns the answer to session/prompt. Tests that
    // must act during a turn spawn the request themselves.
    json::Value prompt(acp::Connection& c, const std::string& session, std::string text = "go") {
        return pool.run([&]() -> asio::awaitable<json::Value> {
            acp::PromptRequest request{session, {acp::text_block(text)}, std::nullopt};
            co_return co_await acp::prompt(c, request);
        }());
    }

    TempDir dir;
    Pool pool;
};

// The script's twelve steps give eleven updates, because the last one only sets the stop reason
// that the prompt's answer carries.
TEST_F(AcpConnection, PromptTurnStreamsEveryUpdateInOrder) {
    ScriptedAgent agent(dir, script_with_turns(R"([[
        {"text": "hello"},
        {"thought": "pondering"},
        {"toolCall": {"toolCallId": "c1", "title": "Read a file", "kind": "read", "status": "pending"}},
        {"toolUpdate": {"toolCallId": "c1", "status": "completed"}},
        {"plan": [{"content": "step", "priority": "high", "status": "pending"}]},
        {"usage": {"used": 1200, "size": 200000, "cost": {"amount": 0.25, "currency": "USD"}}},
        {"mode": "plan"},
        {"configOptions": [{"id": "effort", "name": "Effort", "type": "select", "currentValue": "low",
                            "options": [{"value": "low", "name": "Low"}]}]},
        {"commands": [{"name": "review", "description": "Review the change", "input": {"hint": "what"}}]},
        {"rateLimit": {"status": "allowed"}},
        {"update": {"sessionUpdate": "async_task_spawned", "asyncTaskId": "t1"}},
        {"stop": "max_tokens"}]])"));
    auto handler = std::make_shared<Recorder>();
    auto c = start(agent, handler);
    std::string session = open(*c);
    json::Value answer = prompt(*c, session, "please start");
    EXPECT_EQ(acp::stop_reason(answer), "max_tokens");

    struct Expected {
        std::string kind;
        // The position counts from zero in the variant's list of alternatives, so reordering that
        // list means changing this table.
        std::size_t typed; // index into acp::SessionUpdate
    };
    // In the order of the script, not of the variant. The rateLimit step shows up as a second
    // agent_message_chunk, with its state under `_meta`.
    const Expected expected[] = {
        {"agent_message_chunk", 1}, {"agent_thought_chunk", 2}, {"tool_call", 3},
        {"tool_call_update", 4},    {"plan", 5},                {"usage_update", 10},
        {"current_mode_update", 7}, {"config_option_update", 8}, {"available_commands_update", 6},
        {"agent_message_chunk", 1}, {"async_task_spawned", 11},
    };
    auto updates = handler->updates();
    // Has to stop the test on a mismatch: the loop indexes `expected`, and the lines after it read
    // updates 5 and 9 directly.
    ASSERT_EQ(updates.size(), std::size(expected));
    for (std::size_t i = 0; i < updates.size(); ++i) {
        EXPECT_EQ(acp::update_kind(updates[i]), expected[i].kind) << i;
        EXPECT_EQ(acp::read_update(updates[i]).index(), expected[i].typed) << i;
    }
    auto usage = std::get<acp::UsageUpdate>(acp::read_update(updates[5]));
    EXPECT_EQ(usage.used, 1200u);
    EXPECT_EQ(usage.size, 200000u);
    EXPECT_EQ(*updates[9].find("_meta")->find("_claude/rateLimit"), parse(R"({"status":"allowed"})"));
    // Every notification carried the chat's session id.
    for (auto& [method, params] : handler->notifications)
        EXPECT_EQ(*params.find("sessionId"), json::Value(session));
    // The agent read the prompt as sent.
    auto prompts = agent.events("session/prompt");
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(*prompts[0].find("params")->find("prompt"), parse(R"([{"text":"please start","type":"text"}])"));
}

// Covers an answer given inside the handler, a cancelled outcome, and an answer given after the
// handler has returned. In each case the turn must end normally and the agent must have logged the
// exact outcome.
TEST_F(AcpConnection, PermissionRequestsAreAnsweredThroughTheHandler) {
    const std::string turn = R"([{"permission": {"toolCall": {"toolCallId": "c1", "kind": "edit", "title": "Edit"},
        "options": [{"optionId": "yes", "name": "Allow", "kind": "allow_once"},
                    {"optionId": "no", "name": "Reject", "kind": "reject_once"}]}}])";
    struct Case {
        std::string name;
        std::function<void(acp::Responder&)> answer; // null: kept and answered after the handler returned
        std::string logged;                           // the answer the agent logged
    };
    const Case cases[] = {
        {"selected at once",
         [](acp::Responder& r) { r.respond_with(acp::RequestPermissionResponse{acp::PermissionSelected{"yes"}}); },
         R"({"outcome":{"outcome":"selected","optionId":"yes"}})"},
        {"cancelled", [](acp::Responder& r) { r.respond_with(acp::RequestPermissionResponse{acp::PermissionCancelled{}}); },
         R"({"outcome":{"outcome":"cancelled"}})"},
        {"answered later", nullptr, R"({"outcome":{"outcome":"selected","optionId":"no"}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first four letters name the script and log files: "sele", "canc" and "answ". They
        // must differ between cases, or the cases would share a log and the count of one
        // permission entry below could fail.
        ScriptedAgent agent(dir, script_with_turns("[" + turn + "]"), c.name.substr(0, 4));
        auto handler = std::make_shared<Recorder>();
        handler->answer_permission = c.answer;
        auto conn = start(agent, handler);
        std::string session = open(*conn);
        // Spawned rather than run to its end, because in the third case the turn cannot finish
        // until this thread has answered the request.
        auto turn_done = asio::co_spawn(
            pool.executor(),
            [&]() -> asio::awaitable<json::Value> {
                acp::PromptRequest request{session, {acp::text_block("go")}, std::nullopt};
                co_return co_await acp::prompt(*conn, request);
            },
            asio::use_future);
        if (!c.answer) {
            // The request arrives on a pool thread at an unknown time, so `kept` is polled, taking
            // the lock for each look and releasing it between looks.
            ASSERT_TRUE(mgd::testing::eventually([&] {
                std::lock_guard lock(handler->mutex);
                return !handler->kept.empty();
            }));
            std::lock_guard lock(handler->mutex);
            handler->kept.front().respond_with(acp::RequestPermissionResponse{acp::PermissionSelected{"no"}});
            // A responder takes one answer; a second attempt throws and must not reach the agent,
            // whose log is checked below for a single entry.
            EXPECT_THROW(handler->kept.front().respond(json::Value()), std::logic_error);
        }
        // `get` alone would block for good if the turn hung; waiting with a bound first turns that
        // into a failure.
        ASSERT_EQ(turn_done.wait_for(30s), std::future_status::ready);
        EXPECT_EQ(acp::stop_reason(turn_done.get()), "end_turn");
        auto logged = agent.events("permission");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(*logged[0].find("answer"), parse(c.logged));
        std::lock_guard lock(handler->mutex);
        ASSERT_EQ(handler->permissions.size(), 1u);
        EXPECT_EQ(handler->permissions[0].options.size(), 2u);
        EXPECT_EQ(handler->permissions[0].options[1].kind, "reject_once");
        EXPECT_EQ(*handler->permissions[0].toolCall.find("kind"), json::Value("edit"));
    }
}

// Each request from the agent must get some reply, or its turn would stall. The elicitation is
// accepted, the three methods the client does not offer are refused as not found, and the dropped
// permission request comes back as an error, which makes the prompt itself fail.
TEST_F(AcpConnection, UnansweredAndUnofferedRequestsGetErrors) {
    ScriptedAgent agent(dir, script_with_turns(R"([[
        {"elicitation": {"message": "Which?", "requestedSchema": {"type": "object",
            "properties": {"pick": {"type": "string"}}}}},
        {"request": {"method": "fs/read_text_file", "params": {"sessionId": "s-1", "path": "/etc/hostname"}}},
        {"request": {"method": "terminal/create", "params": {"sessionId": "s-1", "command": "ls"}}},
        {"request": {"method": "_vendor/ping", "params": {}}},
        {"permission": {"toolCall": {"toolCallId": "c1"}, "options": []}}]])"));
    auto handler = std::make_shared<Recorder>();
    handler->answer_elicitation = [](acp::Responder& r) {
        r.respond_with(acp::ElicitationResponse{"accept", parse(R"({"pick":"b"})")});
    };
    // The permission responder is dropped unanswered: the agent still gets an answer (an error).
    handler->answer_permission = [](acp::Responder& r) { acp::Responder dropped = std::move(r); };
    auto c = start(agent, handler);
    std::string session = open(*c);
    // Returns only after the turn has failed, so the log entries read below are those of a
    // finished turn.
    EXPECT_THROW(prompt(*c, session), acp::Error);

    auto elicited = agent.events("elicitation");
    ASSERT_EQ(elicited.size(), 1u);
    EXPECT_EQ(*elicited[0].find("answer"), parse(R"({"action":"accept","content":{"pick":"b"}})"));
    auto requests = agent.events("request");
    ASSERT_EQ(requests.size(), 3u);
    for (auto& r : requests)
        EXPECT_EQ(*r.find("error")->find("code"), json::Value(acp::codes::method_not_found)) << json::to_text(r);
}

// Two agents share one pool. The first hangs in its turn until it is cancelled, and the second
// must open a session and finish a turn meanwhile, which shows that a waiting prompt does not
// block the pool.
TEST_F(AcpConnection, CancelGetsThroughAHungTurnWhileOtherAgentsWork) {
    ScriptedAgent hung(dir, script_with_turns(R"([[{"text": "working"}, {"hang": "untilCancel"}]])"), "hung");
    ScriptedAgent other(dir, script_with_turns(R"([[{"text": "quick"}]])"), "other");
    auto hung_handler = std::make_shared<Recorder>();
    auto hung_conn = start(hung, hung_handler);
    std::string hung_session = open(*hung_conn);
    auto turn = asio::co_spawn(
        pool.executor(),
        [&]() -> asio::awaitable<json::Value> {
            acp::PromptRequest request{hung_session, {acp::text_block("go")}, std::nullopt};
            co_return co_await acp::prompt(*hung_conn, request);
        },
        asio::use_future);
    // Without this wait the cancel could be sent before the agent had begun the turn it is meant
    // to end.
    pool.run(hung_handler->first_update.wait());

    // Another chat's agent opens and finishes a turn while this one hangs.
    auto other_handler = std::make_shared<Recorder>();
    auto other_conn = start(other, other_handler);
    std::string other_session = open(*other_conn);
    EXPECT_EQ(acp::stop_reason(prompt(*other_conn, other_session)), "end_turn");
    // A wait of zero only looks: the hung turn must still be pending after the other agent has
    // finished.
    EXPECT_EQ(turn.wait_for(0s), std::future_status::timeout);

    acp::cancel(*hung_conn, hung_session);
    ASSERT_EQ(turn.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(acp::stop_reason(turn.get()), "cancelled");
    auto cancels = hung.received("session/cancel");
    ASSERT_EQ(cancels.size(), 1u);
    // The expected message has no id: a cancel is a notification, and its effect shows only in the
    // answer to the pending prompt. Comparing parsed values makes the order of members and the
    // spacing irrelevant.
    EXPECT_EQ(parse(cancels[0]), parse(R"({"jsonrpc":"2.0","method":"session/cancel","params":{"sessionId":")" +
                                       hung_session + R"("}})"));
}

// A pending prompt must fail with the reason the connection ended, whether the agent exits by
// itself with status 3 or the owner closes the connection. Calls made afterwards must report the
// same kind of error.
TEST_F(AcpConnection, WaitingRequestsFailCleanlyWhenTheAgentGoes) {
    struct Case {
        std::string name;
        std::string turn;
        bool close_it; // the owner closes the connection while the turn hangs
        std::string reason;
    };
    const Case cases[] = {
        {"crash", R"([{"text": "partial"}, {"crash": 3}])", false, "the agent exited with status 3"},
        {"hang", R"([{"text": "partial"}, {"hang": true}])", true, "the chat was stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAgent agent(dir, script_with_turns("[" + c.turn + "]"), c.name);
        auto handler = std::make_shared<Recorder>();
        auto conn = start(agent, handler);
        std::string session = open(*conn);
        auto turn = asio::co_spawn(
            pool.executor(),
            [&]() -> asio::awaitable<json::Value> {
                acp::PromptRequest request{session, {acp::text_block("go")}, std::nullopt};
                co_return co_await acp::prompt(*conn, request);
            },
            asio::use_future);
        // Both cases expect exactly one delivered update at the end, so the close must not come
        // before "partial" has arrived.
        pool.run(handler->first_update.wait());
        if (c.close_it)
            conn->close("the chat was stopped");
        ASSERT_EQ(turn.wait_for(30s), std::future_status::ready);
        try {
            turn.get();
            // Reached only if the turn gave an answer. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "the turn ended without an error";
        } catch (const acp::ConnectionClosed& e) {
            EXPECT_EQ(std::string(e.what()), c.reason);
        }
        // The reason is read only after the connection has reported its end.
        pool.run(conn->wait_closed());
        EXPECT_EQ(conn->close_reason(), c.reason);
        // Everything after the end fails at once, with the same reason.
        acp::SetSessionModeRequest plan{session, "plan"};
        // A request fails through its coroutine, while `cancel` below throws directly from the
        // call.
        EXPECT_THROW(pool.run(acp::set_mode(*conn, plan)), acp::ConnectionClosed);
        EXPECT_THROW(acp::cancel(*conn, session), acp::ConnectionClosed);
        // The update sent before the end was delivered.
        ASSERT_EQ(handler->updates().size(), 1u);
        auto status = pool.run(conn->wait_exit());
        // The status is certain only for the crash: 3 is the code from the script, and 0 means no
        // signal. After a close it depends on how the agent went.
        if (!c.close_it) {
            EXPECT_EQ(status, (mgd::agents::ExitStatus{3, 0}));
        }
        // The agent's standard error was drained and its start line kept.
        auto tail = conn->stderr_tail();
        // Stops the test on an empty tail, since `front` below needs at least one line.
        ASSERT_FALSE(tail.empty());
        EXPECT_EQ(tail.front(), "scripted agent " + std::to_string(conn->pid()) + " started");
    }
}

// The raw step sends lines that are no JSON, JSON of the wrong shape, a wrong version, a response
// to an id that was not asked for, and blank lines. None of them may end the connection or answer
// a pending request, so the text sent after them must still arrive and the turn must end normally.
TEST_F(AcpConnection, LinesThatAreNotJsonRpcAreSkipped) {
    ScriptedAgent agent(dir, script_with_turns(R"([[
        {"raw": ["hello from the agent", "{not json", "[1, 2]", "42", "{\"jsonrpc\": \"1.0\", \"method\": \"x\"}",
                 "{\"jsonrpc\": \"2.0\"}", "{\"jsonrpc\": \"2.0\", \"id\": 4242, \"result\": {}}",
                 "{\"jsonrpc\": \"2.0\", \"id\": 1, \"result\": {}, \"error\": {\"code\": 1, \"message\": \"m\"}}",
                 "{\"jsonrpc\": \"2.0\", \"id\": 2, \"error\": {\"message\": \"no code\"}}",
                 "{\"jsonrpc\": \"2.0\", \"method\": \"session/update\", \"params\": {\"sessionId\": 5}}",
                 "", "   "]},
        {"text": "still here"}]])"));
    auto handler = std::make_shared<Recorder>();
    auto c = start(agent, handler);
    std::string session = open(*c);
    EXPECT_EQ(acp::stop_reason(prompt(*c, session)), "end_turn");
    // Called before the lock below is taken, because it locks the same mutex, which is not
    // recursive.
    auto updates = handler->updates();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(*updates[0].find("content")->find("text"), json::Value("still here"));
    // The odd session/update reached the handler as the agent wrote it; nothing else did.
    std::lock_guard lock(handler->mutex);
    // Two notifications but one update: the one with the numeric sessionId has no `update` member,
    // so `updates` passes over it, and the other is "still here".
    EXPECT_EQ(handler->notifications.size(), 2u);
    EXPECT_FALSE(c->closed());
}

// The agent's script leaves session/new without an answer. The request must end with an error that
// names the method and the limit, and the connection must stay usable.
TEST_F(AcpConnection, OpeningRequestsHaveATimeLimit) {
    ScriptedAgent agent(dir, parse(R"({"newSession": {"hang": true}})"));
    auto c = start(agent, std::make_shared<Recorder>());
    pool.run([&]() -> asio::awaitable<void> {
        // Arguments of co_await calls are named: g++ 12 mishandles temporaries that live across
        // a suspension.
        auto capabilities = acp::client_capabilities();
        // Starting node counts towards this first answer, so the limit is generous; only the
        // request meant to time out gets a short one.
        co_await acp::initialize(*c, capabilities, 20s);
        acp::NewSessionRequest request{dir.path().string(), {}, std::nullopt};
        try {
            co_await acp::new_session(*c, request, 200ms);
            ADD_FAILURE() << "session/new was answered";
        } catch (const acp::TimedOut& e) {
            EXPECT_EQ(std::string(e.what()), "the agent did not answer session/new within 200 ms");
        }
        // The connection lives on: later requests are answered.
        acp::SetSessionModeRequest plan{"s-1", "plan"};
        // The agent answers this with an empty object. Getting it shows that the request that
        // timed out does not hold up later ones.
        json::Value set = co_await acp::set_mode(*c, plan);
        EXPECT_EQ(set, json::Value(json::Object{}));
    }());
    EXPECT_FALSE(c->closed());
}

// The script text contains `)"`, which would end a plain raw string, so this literal uses the
// delimiter `js`.
TEST_F(AcpConnection, StoppingReachesTheWholeProcessGroup) {
    // The agent and its grandchild both ignore SIGTERM; the grace period's SIGKILL ends them.
    ScriptedAgent agent(dir, script_with_turns(R"js([[{"spawn": ["node", "-e",
        "process.on('SIGTERM', () => {}); setInterval(() => {}, 1000)"]}]])js",
                                               R"("ignoreTerm": true)"));
    auto c = start(agent, std::make_shared<Recorder>());
    std::string session = open(*c);
    // The turn's only step spawns the grandchild, so once the prompt returns its pid can be read
    // from the log.
    prompt(*c, session);
    auto spawned = agent.events("spawned");
    ASSERT_EQ(spawned.size(), 1u);
    int grandchild = static_cast<int>(spawned[0].find("pid")->as_uint());
    int pid = c->pid();
    auto start_entry = agent.events("start");
    ASSERT_EQ(start_entry.size(), 1u);
    // Leading its own group lets one signal reach the agent and its descendants without touching
    // the test program.
    EXPECT_EQ(*start_entry[0].find("pgid"), json::Value(pid)) << "the agent leads a group of its own";
    // Without this check, a grandchild that had died early would make the final check pass for
    // nothing.
    EXPECT_FALSE(mgd::testing::process_gone(grandchild));

    // Must be started while `c` still points to the connection, as the reset below gives up the
    // test's reference and so begins the stop.
    std::future<mgd::agents::ExitStatus> exit = asio::co_spawn(pool.executor(), c->wait_exit(), asio::use_future);
    c.reset();
    ASSERT_EQ(exit.wait_for(30s), std::future_status::ready);
    // The agent may leave on its own once its input closes; its grandchild only goes by SIGKILL.
    auto status = exit.get();
    // The first number is the exit code and the second the signal.
    EXPECT_TRUE(status == (mgd::agents::ExitStatus{0, SIGKILL}) || status == (mgd::agents::ExitStatus{0, 0}))
        << status.text();
    // The grandchild is not covered by the exit status awaited above, so its end is polled. The
    // agent's own exit has already been reported, so one look is enough for it.
    EXPECT_TRUE(mgd::testing::eventually([&] { return mgd::testing::process_gone(grandchild); }));
    EXPECT_TRUE(mgd::testing::process_gone(pid));
}

// `launch` must report a missing program to its caller as a system error that starts with the
// command's name. No handler is passed, since no agent ever runs to send anything.
TEST_F(AcpConnection, AProgramThatCannotStartIsNamed) {
    mgd::agents::ProcessSpec spec;
    spec.command = "mg-no-such-agent";
    try {
        acp::Connection::launch(pool.executor(), spec, nullptr);
        FAIL() << "started";
    } catch (const std::system_error& e) {
        EXPECT_EQ(std::string(e.what()), "mg-no-such-agent: No such file or directory");
    }
}

} // namespace
