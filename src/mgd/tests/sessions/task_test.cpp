// A chat's session task against the real scripted agent: opening, turns, queued prompts, open
// prompts, settings and the ends of the task.
#include "mgd/tests/sessions/fixture.hpp"

#include "mgd/agents/resume/notice.hpp"
#include "mgd/agents/session/answer_check.hpp"
#include "mgd/agents/session/meta.hpp"
#include "mgd/os/env.hpp"

namespace {

using namespace mgd::testing::sessions;
namespace acp = mgd::agents::acp;

// An object member without outer braces, meant to be joined with others by script(). It makes the
// scripted agent announce that it can load earlier sessions.
const char* const can_load = R"("initialize": {"agentCapabilities": {"loadSession": true}})";

// `rest` must hold at least one member and no outer braces, since a comma is put in front of it:
// "turns": [[]] becomes {"initialize": {...}, "turns": [[]]}. Inside "turns", each inner array is
// one turn and its entries are the agent's steps.
json::Value script(std::string_view rest) { return parse("{" + std::string(can_load) + ", " + std::string(rest) + "}"); }

// The blocks of the agent's n-th "session/prompt".
json::Value prompt_blocks(const mgd::testing::ScriptedAgent& agent, std::size_t n) {
    // `n` counts from 0, and at() throws when the agent has logged fewer prompts, so wait for the
    // turn or the prompt before calling this.
    return *agent.events("session/prompt").at(n).find("params")->find("prompt");
}

TEST_F(SessionTask, ANewChatOpensWithItsParametersAndEnvironment) {
    // Set in the host's own environment before the agent is spawned. Its absence from the agent's
    // environment below therefore shows that it was withheld, not that it was never there.
    ScopedEnv token("MG_OPEN_PAIRING_TOKEN", "open-sesame");
    store_chat();
    start(script(R"("newSession": {"sessionId": "s-7",
        "modes": {"currentModeId": "ask", "availableModes": [{"id": "ask", "name": "Ask"}]}},
        "turns": [[{"text": "hi"}], []])"));
    prompt("p1", "hello");
    // The first turn has to be over before p2 is sent; otherwise p2 would go through the queue,
    // which another test covers.
    wait_turn_ended();
    prompt("p2", "again");
    wait_turn_ended(2);

    auto sent = json::parse(agent->received("session/new").at(0));
    const auto& params = sent.find("params")->as_object();
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].key, "cwd");
    EXPECT_EQ(params[0].value, json::Value((dir / "work").string()));
    EXPECT_EQ(params[1].value, json::Value(json::Array{}));
    // Built again here from the stored chat and compared with what was sent at the opening, so the
    // meta must not depend on anything the two turns changed.
    EXPECT_EQ(params[2].value, session::session_meta(*app, record()));
    EXPECT_EQ(*json::parse(agent->received("initialize").at(0)).find("params")->find("clientCapabilities")->find("_meta"),
              parse(R"({"mg":{"asyncTasks":true}})"));

    auto env = agent->env();
    // These variables tie the agent's process to this chat and this data folder. The workspace id
    // is left out altogether for a chat without a workspace, not set to an empty value.
    EXPECT_EQ(*env.find("MG_SESSION_ID"), json::Value("c1"));
    EXPECT_EQ(*env.find("MG_DATA"), json::Value((dir / "data").string()));
    EXPECT_EQ(env.find("MG_WORKSPACE_ID"), nullptr) << "a free chat";
    EXPECT_EQ(*env.find("MG_TEST_AGENT_VARIABLE"), json::Value("from the agent entry"));
    EXPECT_EQ(env.find("MG_OPEN_PAIRING_TOKEN"), nullptr);

    auto chat = record();
    // Both values come from the agent's "newSession" reply and are stored in the chat's record.
    EXPECT_EQ(chat.acpSessionId, "s-7");
    EXPECT_EQ(chat.modeId, "ask");
    EXPECT_TRUE(context->shared->resumable->load());

    // The instructions go with the first prompt only, announced in the journal before it.
    auto first = prompt_blocks(*agent, 0).as_array();
    ASSERT_EQ(first.size(), 2u);
    // The text must be the same when built after the turns as it was when sent before them, so it
    // may not vary with the chat's activity or its journal.
    EXPECT_EQ(*first[0].find("text"), json::Value(session::mg_context(*app, chat)));
    EXPECT_TRUE(same_json(first[1], parse(R"({"type":"text","text":"hello"})")));
    // The second prompt has one block: the instructions are not repeated within the same session.
    EXPECT_TRUE(same_json(prompt_blocks(*agent, 1), parse(R"([{"type":"text","text":"again"}])")));
    auto bodies = journal();
    ASSERT_GE(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], mgd::agents::resume::notice("Sent mossy.gecko's instructions and skill with this message"));
    EXPECT_EQ(bodies[1], dom::JournalBody(dom::journal::UserPrompt{{dom::prompt::Text{"hello"}}}));
    // The instructions are announced by a notice, which is an update, so they do not count as a
    // user prompt: two prompts, two items.
    EXPECT_EQ(journaled<dom::journal::UserPrompt>().size(), 2u);
}

TEST_F(SessionTask, ATurnIsJournaledAndTheChatSettlesIdleAndUnread) {
    store_chat();
    start(script(R"("turns": [[
        {"text": "Looking"},
        {"toolCall": {"toolCallId": "t1", "title": "Read", "kind": "read", "status": "pending"}},
        {"plan": [{"content": "step", "priority": "high", "status": "pending"}]},
        {"stop": "max_tokens"}]])"));
    prompt("p1", "go");
    wait_turn_ended();
    auto bodies = journal();
    ASSERT_GE(bodies.size(), 3u);
    // Index 1, because the notice about the instructions is at 0.
    EXPECT_EQ(bodies[1], dom::JournalBody(dom::journal::UserPrompt{{dom::prompt::Text{"go"}}}));
    // The agent's stop reason is journaled as it came, and nothing of the turn follows it.
    EXPECT_EQ(bodies.back(), dom::JournalBody(dom::journal::TurnEnded{"max_tokens"}));
    // The record is written apart from the journal, so a journaled turn end does not yet mean an
    // idle chat; the activity has to be polled.
    wait_until([&] { return record().activity == dom::AgentActivity::Idle; }, "idle");
    EXPECT_TRUE(record().unread);
    EXPECT_TRUE(record().queuedPrompts.empty());
    // Depends on the update handling: the agent's chunk, tool call and plan are journaled.
    std::vector<std::string> kinds;
    // update_kind() gives "" for bodies that are not updates, which drops the prompt and the turn
    // end; the instructions notice is dropped by name.
    for (auto& b : bodies)
        if (!update_kind(b).empty() && update_kind(b) != "notice")
            kinds.push_back(update_kind(b));
    EXPECT_EQ(kinds, (std::vector<std::string>{"agent_message_chunk", "tool_call", "plan"}));
}

TEST_F(SessionTask, APromptDuringATurnWaitsAsQueuedAndIsJournaledAtTheFront) {
    store_chat();
    // The path of the gate file is spliced into the JSON. The agent stays in its first turn until
    // open_gate() creates that file, so the checks in between do not depend on timing.
    start(script(R"("turns": [[{"text": "one"}, {"waitFile": ")" + gate("first") + R"("}], [{"text": "two"}]])"));
    prompt("p1", "first");
    // p2 may be sent only once the agent has p1; this makes sure it meets a running turn.
    wait_for_agent("session/prompt");
    prompt("p2", "second");
    wait_until([&] { return record().queuedPrompts.size() == 1; }, "a queued prompt");
    auto queued = record().queuedPrompts.at(0);
    EXPECT_EQ(queued.id, "p2");
    EXPECT_EQ(queued.content, (std::vector<dom::PromptContent>{dom::prompt::Text{"second"}}));
    EXPECT_EQ(journaled<dom::journal::UserPrompt>().size(), 1u) << "the waiting prompt is not journaled yet";
    // Both were sent: the agent holds the second until the first is over.
    wait_until([&] { return agent->received("session/prompt").size() == 2; }, "the second session/prompt");

    open_gate("first");
    wait_turn_ended(2);
    std::vector<std::string> order;
    // Leaving out the updates, which include notices, shows the order that matters: the second
    // prompt is journaled after the first turn's end, so each turn reads as one piece.
    for (auto& b : journal())
        if (!std::holds_alternative<dom::journal::Update>(b))
            order.push_back(kind_of(b));
    EXPECT_EQ(order, (std::vector<std::string>{"userPrompt", "turnEnded", "userPrompt", "turnEnded"}));
    auto prompts = journaled<dom::journal::UserPrompt>();
    // The content shown while waiting is the content journaled later; nothing is lost on the way
    // through the queue.
    EXPECT_EQ(prompts.at(1).content, queued.content);
    wait_until([&] { return record().activity == dom::AgentActivity::Idle; }, "idle");
    EXPECT_TRUE(record().queuedPrompts.empty());
}

// One turn with a single permission request. "yes" and "no" are the option ids an answer may name;
// "maybe", used below, is not among them.
const char* const permission_turn = R"("turns": [[{"permission": {
    "toolCall": {"toolCallId": "t1", "kind": "edit", "title": "Edit main.cpp"},
    "options": [{"optionId": "yes", "name": "Allow", "kind": "allow_once"},
                {"optionId": "no", "name": "Reject", "kind": "reject_once"}]}}]])";

TEST_F(SessionTask, PermissionRequestsWaitForTheUsersAnswer) {
    struct Case {
        std::string name;
        // A function, not a ready list, because the prompt's id is known only after the agent has
        // asked. The lambdas capture nothing, as conversion to a function pointer requires.
        std::vector<session::SessionCommand> (*commands)(const std::string& prompt_id);
        // The answer as the agent logged it, in JSON; `resolved` is the same answer as the journal
        // keeps it.
        std::string agent_got;
        dom::PromptAnswer resolved;
    };
    const Case cases[] = {
        {"answered", [](const std::string& id) {
             std::vector<session::SessionCommand> c;
             c.emplace_back(session::command::Answer{id, dom::answer::Permission{"yes"}});
             return c;
         },
         R"({"outcome":{"outcome":"selected","optionId":"yes"}})", dom::answer::Permission{"yes"}},
        {"cancelled", [](const std::string&) {
             std::vector<session::SessionCommand> c;
             // A cancel names no prompt: it resolves the open one as cancelled, and the turn ends
             // as well.
             c.emplace_back(session::command::Cancel{});
             return c;
         },
         R"({"outcome":{"outcome":"cancelled"}})", dom::answer::Cancelled{}},
        // A wrong option is refused and the prompt stays open for the right one.
        {"wrong option first", [](const std::string& id) {
             std::vector<session::SessionCommand> c;
             c.emplace_back(session::command::Answer{id, dom::answer::Permission{"maybe"}});
             c.emplace_back(session::command::Answer{id, dom::answer::Permission{"no"}});
             return c;
         },
         R"({"outcome":{"outcome":"selected","optionId":"no"}})", dom::answer::Permission{"no"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty journal. With the previous case's permission still in it, the
        // wait below would end at once and at(0) would give an old prompt id.
        app->store.delete_journal(chat_id);
        // False on the first pass, when no task has been started. Later the former task must be
        // over before start() replaces the agent, the sender and the context.
        if (sender) {
            send(session::command::Stop{});
            wait_task_ended();
        }
        // Stores a new record under the same id, so the session id and activity of the previous
        // case are gone.
        store_chat();
        // Gives "answe", "cance" and "wrong", a different agent name for each case within the one
        // temporary folder.
        start(script(permission_turn), c.name.substr(0, 5));
        prompt("p1", "edit it");
        wait_until([&] { return !journaled<dom::journal::Permission>().empty(); }, "the permission prompt");
        auto permission = journaled<dom::journal::Permission>().at(0);
        EXPECT_EQ(*permission.request.find("toolCall")->find("title"), json::Value("Edit main.cpp"));
        // Waited for separately: the journal item and the record's activity are two writes.
        wait_until([&] { return record().activity == dom::AgentActivity::NeedsInput; }, "needsInput");
        if (c.name == "wrong option first") {
            // check_answer() judges an answer from the host state without going through the task,
            // so it has to be called while the prompt is still unresolved.
            EXPECT_THROW(session::check_answer(*app, chat_id, permission.promptId, dom::answer::Permission{"maybe"}),
                         std::runtime_error);
            EXPECT_NO_THROW(session::check_answer(*app, chat_id, permission.promptId, dom::answer::Permission{"no"}));
        }
        for (auto& command : c.commands(permission.promptId))
            send(std::move(command));
        wait_for_agent("permission");
        EXPECT_EQ(*agent->events("permission").at(0).find("answer"), parse(c.agent_got));
        // The answer goes to the agent before it is journaled.
        wait_until([&] { return !journaled<dom::journal::PromptResolved>().empty(); }, "the resolution");
        auto resolved = journaled<dom::journal::PromptResolved>();
        // In the third case two answers were sent, yet one resolution is journaled: the refused
        // option neither resolves the prompt nor reaches the agent.
        ASSERT_EQ(resolved.size(), 1u) << "the wrong option left no trace";
        EXPECT_EQ(resolved[0], (dom::journal::PromptResolved{permission.promptId, c.resolved}));
        wait_turn_ended();
    }
}

// The agent ends its turn as soon as it has the answer: the answer's "working" must not land
// after the turn's end and leave a finished chat working.
TEST_F(SessionTask, AChatWhoseTurnEndsRightAfterTheAnswerEndsIdle) {
    // The order of the two writes depends on thread timing, so one turn could pass by luck; many
    // turns make a wrong order likely to show.
    constexpr int turns = 60;
    std::string all;
    // Each turn is an array with one permission request, joined by commas and numbered t0 to t59,
    // so no tool call id occurs twice.
    for (int i = 0; i < turns; ++i)
        all += std::string(i ? ", " : "") + R"([{"permission": {"toolCall": {"toolCallId": "t)" + std::to_string(i) +
               R"(", "title": "Edit"}, "options": [{"optionId": "yes", "name": "Allow", "kind": "allow_once"}]}}])";
    store_chat();
    start(script(R"("turns": [)" + all + "]"));
    int stuck = 0;
    for (int i = 0; i < turns; ++i) {
        prompt("p" + std::to_string(i), "edit it");
        // The journal grows over all rounds, so round i waits for i + 1 permissions, and back()
        // below is the newest one.
        wait_until([&] { return journaled<dom::journal::Permission>().size() == static_cast<std::size_t>(i + 1); },
                   "the permission prompt");
        wait_until([&] { return record().activity == dom::AgentActivity::NeedsInput; }, "needsInput");
        send(session::command::Answer{journaled<dom::journal::Permission>().back().promptId,
                                      dom::answer::Permission{"yes"}});
        wait_turn_ended(i + 1);
        // The chat settles once its turn is journaled; give a late write its chance.
        wait_until([&] { return record().activity != dom::AgentActivity::NeedsInput; }, "settled");
        std::this_thread::sleep_for(5ms);
        // Adds 1 for any activity but Idle. The wait above asks just for the end of NeedsInput, so
        // a chat left Working is counted here instead of running into the time limit, and the
        // final message can say how many rounds were affected.
        stuck += record().activity != dom::AgentActivity::Idle;
    }
    EXPECT_EQ(stuck, 0) << "of " << turns << " turns";
}

TEST_F(SessionTask, AnElicitationIsAnsweredWithTheFormsValues) {
    store_chat();
    start(script(R"("turns": [[{"elicitation": {"message": "Which one?", "requestedSchema": {"type": "object",
        "properties": {"pick": {"type": "string"}, "count": {"type": "number"}}}}}]])"));
    prompt("p1", "ask me");
    wait_until([&] { return !journaled<dom::journal::Question>().empty(); }, "the question");
    auto question = journaled<dom::journal::Question>().at(0);
    EXPECT_EQ(*question.request.find("message"), json::Value("Which one?"));
    wait_until([&] { return record().activity == dom::AgentActivity::NeedsInput; }, "needsInput");
    // Given as pick, count; the agent is expected to get count, pick. The number stays a number
    // and is not turned into text.
    dom::answer::Question answer{dom::QuestionAction::Accept, {{"pick", json::Value("b")}, {"count", json::Value(2)}}};
    send(session::command::Answer{question.promptId, answer});
    wait_for_agent("elicitation");
    EXPECT_EQ(*agent->events("elicitation").at(0).find("answer"),
              parse(R"({"action":"accept","content":{"count":2,"pick":"b"}})"));
    wait_turn_ended();
    // The journal keeps the user's answer itself, not the agent's JSON form of it.
    EXPECT_EQ(journaled<dom::journal::PromptResolved>().at(0).answer, dom::PromptAnswer(answer));
}

TEST_F(SessionTask, ModesModelsAndOptionsAreSetByTheAgent) {
    store_chat();
    // The agent offers modes, models and one config option. Its reply to a changed option lists
    // "effort" alone, without the model.
    start(script(R"("newSession": {"sessionId": "s-1",
            "modes": {"currentModeId": "ask", "availableModes": [{"id": "ask", "name": "Ask"}, {"id": "plan", "name": "Plan"}]},
            "models": {"currentModelId": "opus", "availableModels": [{"modelId": "opus", "name": "Opus"},
                                                                      {"modelId": "sonnet", "name": "Sonnet"}]},
            "configOptions": [{"id": "effort", "name": "Effort", "type": "select", "currentValue": "low",
                               "options": [{"value": "low", "name": "Low"}, {"value": "high", "name": "High"}]}]},
        "setConfigOption": {"configOptions": [{"id": "effort", "name": "Effort", "type": "select", "currentValue": "high",
                               "options": [{"value": "low", "name": "Low"}, {"value": "high", "name": "High"}]}]})"));
    // The session id is stored by the opening. Waiting for it means the offered modes, models and
    // options come from the agent before they are changed.
    wait_until([&] { return record().acpSessionId.has_value(); }, "the opening");
    send(session::command::SetMode{"plan"});
    // The model is shown among the chat's options under this id, but a change of it goes out as
    // "session/set_model".
    send(session::command::SetConfigOption{"_acpModel", "sonnet"});
    send(session::command::SetConfigOption{"effort", "high"});
    // All conditions are checked on one copy of the record, so they hold together and not one
    // after the other.
    wait_until([&] {
        auto c = record();
        return c.modeId == "plan" && c.configOptions.size() == 2 && c.configOptions[0].currentValue == "high" &&
               c.configOptions[1].currentValue == "sonnet";
    }, "the settings applied");
    // The agent's reply replaces its own options; the model entry is the host's addition and must
    // be put back behind them.
    EXPECT_EQ(record().configOptions[1].id, "_acpModel") << "kept after the agent's new option list";
    EXPECT_EQ(json::parse(agent->received("session/set_model").at(0)).find("params")->as_object(),
              parse(R"({"sessionId":"s-1","modelId":"sonnet"})").as_object());
    EXPECT_EQ(json::parse(agent->received("session/set_config_option").at(0)).find("params")->as_object(),
              parse(R"({"sessionId":"s-1","configId":"effort","value":"high"})").as_object());
    EXPECT_EQ(agent->received("session/set_config_option").size(), 1u) << "the model is never a config option";
}

TEST_F(SessionTask, ARefusedSettingIsJournaledAndChangesNothing) {
    store_chat();
    // The agent answers any mode change with this error, so the stored mode must stay at the "ask"
    // it opened with.
    start(script(R"("newSession": {"sessionId": "s-1", "modes": {"currentModeId": "ask",
        "availableModes": [{"id": "ask", "name": "Ask"}]}},
        "setMode": {"error": {"code": -32602, "message": "Invalid params", "data": "no such mode"}})"));
    wait_until([&] { return record().acpSessionId.has_value(); }, "the opening");
    send(session::command::SetMode{"yolo"});
    wait_until([&] { return !journaled<dom::journal::Error>().empty(); }, "the error item");
    // Made of the requested value, the error's message and its data: "yolo", "Invalid params", "no
    // such mode".
    EXPECT_EQ(journaled<dom::journal::Error>().at(0).message, "Changing yolo failed: Invalid params: no such mode");
    EXPECT_EQ(record().modeId, "ask");
    EXPECT_FALSE(sender.closed()) << "the chat goes on";
}

TEST_F(SessionTask, AnAgentThatCrashesMidTurnLeavesTheChatInErrorWithItsPromptsInTheDraft) {
    store_chat();
    // Written before the start, so the failure meets a chat that already has a draft of the user's
    // and two alarms, one of them durable and being cancelled.
    app->update_session(chat_id, [](dom::AgentSession& c) {
        c.draft = dom::ChatDraft{"old draft", {}, {}, "user"};
        dom::AgentAlarm passing, durable;
        passing.id = "a1";
        durable.id = "a2";
        durable.durable = true;
        durable.cancelling = true;
        c.alarms = {passing, durable};
    });
    // The tool call is left in progress and the crash waits for its gate, so that p2 can be queued
    // while p1 is still running.
    start(script(R"("turns": [[
        {"toolCall": {"toolCallId": "t1", "title": "Build", "kind": "execute", "status": "in_progress"}},
        {"waitFile": ")" + gate("crash") + R"("},
        {"crash": 3}]])"));
    prompt("p1", "build it");
    wait_for_agent("session/prompt");
    prompt("p2", "then test it");
    // Opening the gate earlier could end the task before p2 became a queued turn.
    wait_until([&] { return record().queuedPrompts.size() == 1; }, "the queued prompt");
    open_gate("crash");
    wait_task_ended();
    // The channel's closing does not promise that the record is written, so activity and draft are
    // polled, each by itself.
    wait_until([&] { return record().activity == dom::AgentActivity::Error; }, "the error activity");

    auto bodies = journal();
    // The error is the last item; whatever closes the running work has to be journaled before it.
    EXPECT_EQ(bodies.back(), dom::JournalBody(dom::journal::Error{"the agent exited with status 3"}));
    EXPECT_EQ(journaled<dom::journal::Error>().size(), 1u) << "one error item for the failure";
    // p1's turn was broken off, not finished, so the error stands alone without a turn end.
    EXPECT_TRUE(journaled<dom::journal::TurnEnded>().empty());
    wait_until([&] { return record().draft && record().draft->author == "mgd"; }, "the restored draft");
    auto chat = record();
    EXPECT_TRUE(chat.unread);
    EXPECT_TRUE(chat.queuedPrompts.empty());
    ASSERT_TRUE(chat.draft);
    // p1 was already with the agent and stays in the journal; p2, which was still waiting, goes in
    // front of the old draft.
    EXPECT_EQ(chat.draft->text, "then test it\n\nold draft");
    EXPECT_EQ(chat.draft->author, "mgd");
    ASSERT_EQ(chat.alarms.size(), 2u);
    EXPECT_FALSE(chat.alarms[0].heldByAgent) << "a non-durable alarm is no longer the agent's";
    EXPECT_TRUE(chat.alarms[1].heldByAgent);
    // The cancellation was asked of an agent that is gone, so the mark is cleared while the alarm
    // itself stays.
    EXPECT_FALSE(chat.alarms[1].cancelling);
    // Depends on the update handling journaling the tool call: it is closed as failed.
    auto closing = std::find_if(bodies.begin(), bodies.end(), [](const dom::JournalBody& b) {
        // The order of the conditions matters: the status is looked up without a null check, so
        // the kind has to be known first.
        auto* u = std::get_if<dom::journal::Update>(&b);
        return u && update_kind(b) == "tool_call_update" && *u->update.find("status") == json::Value("failed");
    });
    EXPECT_NE(closing, bodies.end());

    // The next command starts afresh elsewhere: this channel is closed for good.
    EXPECT_FALSE(sender.send(session::command::Prompt{"p3", {dom::prompt::Text{"lost?"}}}));
}

TEST_F(SessionTask, ACancelEndsATurnTheAgentHoldsUntilCancelled) {
    store_chat();
    // This agent ends its turn when it is cancelled, unlike the one in the next test, which
    // ignores the cancel.
    start(script(R"("turns": [[{"text": "thinking"}, {"hang": "untilCancel"}]])"));
    prompt("p1", "go");
    wait_for_agent("session/prompt");
    send(session::command::Cancel{});
    wait_turn_ended();
    // The turn still ends in the usual way, with a stop reason and no error, and the chat comes to
    // rest as idle.
    EXPECT_EQ(journaled<dom::journal::TurnEnded>().at(0).stopReason, "cancelled");
    EXPECT_EQ(*json::parse(agent->received("session/cancel").at(0)).find("params"), parse(R"({"sessionId":"s-1"})"));
    wait_until([&] { return record().activity == dom::AgentActivity::Idle; }, "idle");
}

TEST_F(SessionTask, AHungAgentLeavesTheLoopFreeAndStopEndsItWithoutAnError) {
    store_chat();
    // Hangs for good: the cancel reaches the agent, but the turn does not end.
    start(script(R"("turns": [[{"hang": true}]])"));
    prompt("p1", "go");
    wait_for_agent("session/prompt");
    send(session::command::Cancel{});
    wait_for_agent("session/cancel");
    // The loop still serves commands while the turn hangs.
    send(session::command::SetMode{"plan"});
    wait_until([&] { return record().modeId == "plan"; }, "the mode");
    // Taken from the agent's own log before the stop, so that the process can be looked for
    // afterwards.
    int pid = agent->events("start").at(0).find("pid")->as_uint();
    send(session::command::Stop{});
    wait_task_ended();
    // The end of the task and the end of the process are separate events; a hung agent must not
    // outlive its chat.
    wait_until([&] { return mgd::testing::process_gone(pid); }, "the agent's end");
    // Stopping is not a failure: neither an error nor a turn end is journaled for the turn that
    // was cut off.
    EXPECT_TRUE(journaled<dom::journal::Error>().empty());
    EXPECT_TRUE(journaled<dom::journal::TurnEnded>().empty());
}

TEST_F(SessionTask, APromptWhoseAttachmentCannotBeReadFailsAloneWithItsTextBackInTheDraft) {
    store_chat();
    // The attachment's record is stored but its file does not exist, so the lookup works and it is
    // reading the image that fails.
    dom::Attachment missing{"a1", "shot.png", "image/png", 10, (dir / "gone.png").string(), 0, std::nullopt};
    app->store.put(mgd::store::Table::Attachments, missing.id, missing);
    start(script(R"("turns": [[{"text": "fine"}]])"));
    prompt("p1", {dom::prompt::Text{"look at this"}, dom::prompt::Image{"a1"}});
    wait_until([&] { return !journaled<dom::journal::Error>().empty(); }, "the error item");
    // Just the start is compared, because the rest is the reason given for the failed read.
    EXPECT_TRUE(journaled<dom::journal::Error>().at(0).message.starts_with("The prompt could not be sent: "))
        << journaled<dom::journal::Error>().at(0).message;
    wait_until([&] { return record().draft && record().activity == dom::AgentActivity::Idle; }, "draft and rest");
    auto chat = record();
    EXPECT_EQ(chat.draft->text, "look at this");
    // The image returns to the draft as an attachment, not as text, so the user can remove or
    // replace it.
    EXPECT_EQ(chat.draft->attachments, (std::vector<dom::Attachment>{missing}));
    // The prompt never reached the agent, so the journal does not show it as said.
    EXPECT_TRUE(journaled<dom::journal::UserPrompt>().empty());

    // The chat goes on, and the instructions still go with the first prompt that is sent.
    prompt("p2", "plain");
    wait_turn_ended();
    // Index 0 is p2, since the failed prompt was not sent. Two blocks: the instructions, then
    // "plain".
    auto blocks = prompt_blocks(*agent, 0).as_array();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[0].find("text")->as_string().starts_with("<mossygecko-context>"));
}

TEST_F(SessionTask, AttachmentsReachTheAgentAsBlocks) {
    store_chat();
    // Four bytes, which become "UE5HIQ==" in base64: "PNG" gives "UE5H" and "!" gives "IQ==".
    std::ofstream(dir / "dot.png") << "PNG!";
    dom::Attachment image{"a1", "dot.png", "image/png", 4, (dir / "dot.png").string(), 0, std::nullopt};
    // This file is never written. A file block is sent as a link to its path, so its content is
    // not needed, unlike an image's.
    dom::Attachment file{"a2", "notes.txt", "text/plain", 5, (dir / "notes.txt").string(), 0, std::nullopt};
    app->store.put(mgd::store::Table::Attachments, image.id, image);
    app->store.put(mgd::store::Table::Attachments, file.id, file);
    start(script(R"("turns": [[]])"));
    prompt("p1", {dom::prompt::Image{"a1"}, dom::prompt::File{"a2"}});
    wait_turn_ended();
    auto blocks = prompt_blocks(*agent, 0).as_array();
    ASSERT_EQ(blocks.size(), 4u); // instructions, image, its link, the file's link
    // An image takes two blocks: its data for the model to see and a link with which the agent's
    // tools can find it on disk.
    EXPECT_TRUE(same_json(blocks[1], parse(R"({"type":"image","data":"UE5HIQ==","mimeType":"image/png"})")));
    EXPECT_TRUE(same_json(blocks[2], parse(R"({"type":"resource_link","name":"dot.png","uri":"file://)" + image.path +
                                           R"(","mimeType":"image/png","size":4})")))
        << json::to_text(blocks[2]);
    EXPECT_EQ(*blocks[3].find("uri"), json::Value("file://" + file.path));
}

TEST_F(SessionTask, AFriendsReadOnlyChatRefusesToolsThatChangeThings) {
    // start() derives the read-only flag from this friend origin and passes it to the context.
    store_chat(mg_proto::friends::FriendOrigin{"ann", mg_proto::friends::AccessLevel::Read, {}});
    // The three requests cover the choices: an edit with a reject option is answered "nope"; one
    // of unknown kind without a reject option is answered as cancelled; a read is left for the
    // user.
    start(script(R"("newSession": {"sessionId": "s-f", "modes": {"currentModeId": "ask",
            "availableModes": [{"id": "plan", "name": "Plan"}]}},
        "turns": [[
        {"permission": {"toolCall": {"toolCallId": "t1", "kind": "edit", "title": "Edit"},
            "options": [{"optionId": "ok", "name": "Allow", "kind": "allow_once"},
                        {"optionId": "nope", "name": "Reject", "kind": "reject_always"}]}},
        {"permission": {"toolCall": {"toolCallId": "t2", "title": "Unknown"},
            "options": [{"optionId": "ok", "name": "Allow", "kind": "allow_once"}]}},
        {"permission": {"toolCall": {"toolCallId": "t3", "kind": "read", "title": "Read"},
            "options": [{"optionId": "ok", "name": "Allow", "kind": "allow_once"}]}}]])"));
    prompt("p1", "look");
    // Two, not three: the third request gets no answer until the user gives one.
    wait_for_agent("permission", 2);
    auto answers = agent->events("permission");
    EXPECT_EQ(*answers[0].find("answer"), parse(R"({"outcome":{"outcome":"selected","optionId":"nope"}})"));
    EXPECT_EQ(*answers[1].find("answer"), parse(R"({"outcome":{"outcome":"cancelled"}})"));
    // A tool that only reads is the user's to allow.
    wait_until([&] { return journaled<dom::journal::Permission>().size() == 3; }, "the third permission");
    wait_until([&] { return record().activity == dom::AgentActivity::NeedsInput; }, "needsInput");
    // The refusals are journaled like a user's answers, each with its own resolution, so the chat
    // shows why the tools did not run.
    auto resolved = journaled<dom::journal::PromptResolved>();
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_EQ(resolved[0].answer, dom::PromptAnswer(dom::answer::Permission{"nope"}));
    EXPECT_EQ(resolved[1].answer, dom::PromptAnswer(dom::answer::Cancelled{}));
    // The session opened in "ask"; the read-only chat was moved to "plan", which the agent
    // offered.
    EXPECT_EQ(record().modeId, "plan");
    send(session::command::Answer{journaled<dom::journal::Permission>().at(2).promptId, dom::answer::Permission{"ok"}});
    wait_turn_ended();
}

TEST_F(SessionTask, AnswerToAPromptOfAnEarlierAgentContinuesTheChatAsText) {
    store_chat();
    // A request left unresolved by an earlier session, "s-0". The agent started next knows nothing
    // of it, so the answer cannot be delivered as a reply.
    app->append_journal(chat_id, dom::journal::Permission{"old", parse(R"({"sessionId": "s-0",
        "toolCall": {"toolCallId": "t1", "title": "Delete build/"},
        "options": [{"optionId": "y", "name": "Yes", "kind": "allow_once"}]})")});
    start(script(R"("turns": [[]])"));
    wait_until([&] { return record().acpSessionId.has_value(); }, "the opening");
    send(session::command::Answer{"old", dom::answer::Permission{"n"}}); // not offered: refused
    send(session::command::Answer{"old", dom::answer::Permission{"y"}});
    // No prompt was sent here: the answer itself starts the turn.
    wait_turn_ended();
    auto blocks = prompt_blocks(*agent, 0).as_array();
    // The instructions come first, then the two texts answer_texts() gives: what was lost and
    // chosen, and the general restart text.
    ASSERT_EQ(blocks.size(), 3u) << json::to_text(json::Value(blocks));
    // The option is named by its label, "Yes", not by the id "y" that the answer carries.
    EXPECT_EQ(*blocks[1].find("text"),
              json::Value("The mossy.gecko host restarted while you waited for permission for \"Delete build/\", so "
                          "the request was lost. The user chose: Yes."));
    auto resolved = journaled<dom::journal::PromptResolved>();
    // The refused "n" leaves no resolution, so the journal holds the accepted answer alone.
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved[0].answer, dom::PromptAnswer(dom::answer::Permission{"y"}));
    // Before it stand the old permission, its resolution and the notice about the instructions.
    EXPECT_EQ(journal().at(3), mgd::agents::resume::notice("Continuing after a host restart."));
}

TEST_F(SessionTask, AnAgentThatCannotStartFailsTheChat) {
    store_chat();
    agent.emplace(dir, parse("{}"));
    mgd::agents::registry::AgentSpec spec;
    spec.command = "mg-no-such-agent";
    auto [tx, rx] = mg_client::channels::make_queue<session::SessionCommand>(pool.get_executor());
    sender = tx;
    // Sent before the task is spawned, so it is already waiting in the channel when the start
    // fails.
    tx.send(session::command::Prompt{"p1", {dom::prompt::Text{"hello"}}});
    context.emplace(app, chat_id, false);
    // Spawned directly, because start() would fill in a command that exists.
    session::spawn(pool.get_executor(), *context, record(), spec, dir / "work", std::move(rx));
    wait_task_ended();
    wait_until([&] { return record().activity == dom::AgentActivity::Error; }, "the error activity");
    // The command's name and the system's text for a missing file, so the user can see which
    // program was not found.
    EXPECT_EQ(journaled<dom::journal::Error>().at(0).message, "mg-no-such-agent: No such file or directory");
    wait_until([&] { return record().draft.has_value(); }, "the prompt waiting in the channel back as the draft");
    // The prompt never became a turn, yet it is taken out of the closed channel and given back.
    EXPECT_EQ(record().draft->text, "hello");
}

} // namespace
