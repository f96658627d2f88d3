#pragma once
// The state of one awake chat, shared by its session task, its ACP handlers and the request tasks
// that wait for the agent's answers. Copies share every mutable part; each part is an atomic flag
// or sits behind a mutex of its own, and no code holds two of these mutexes at once.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "mg_proto/domain/journal.hpp"
#include "mg_proto/domain/queued_prompt.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/json.hpp"
#include "mgd/agents/acp/connection.hpp"
#include "mgd/agents/alarms/calls.hpp"
#include "mgd/agents/session/command.hpp"
#include "mgd/agents/session/startup.hpp"
#include "mgd/agents/session/turn.hpp"

namespace mgd::app {
class App;
using SessionEdit = std::function<void(mg_proto::domain::AgentSession&)>;
} // namespace mgd::app

namespace mgd::agents::session {

namespace json = mg_proto::json;

// A question to the user that waits for an answer.
namespace pending {
struct Permission {
    acp::Responder responder;
};
struct Question {
    acp::Responder responder;
};
struct TerminalAsk {
    OneShotSender<dom::TerminalAskOutcome> outcome;
};
} // namespace pending
using PendingPrompt = std::variant<pending::Permission, pending::Question, pending::TerminalAsk>;

// What every copy of a chat's context points to.
struct SharedState {
    std::mutex open_prompts_mutex;
    std::map<std::string, PendingPrompt> open_prompts; // by prompt id; ids are time-ordered

    std::atomic<bool> loading{false};

    mutable std::mutex acp_session_id_mutex;
    std::optional<std::string> acp_session_id;

    std::mutex turns_mutex;
    std::deque<Turn> turns; // front: the turn the agent works on

    std::atomic<bool> busy{false};
    std::atomic<bool> off_turn{false};

    std::mutex alarm_calls_mutex;
    alarms::AlarmCalls alarm_calls;

    std::mutex limit_resets_at_mutex;
    std::optional<std::int64_t> limit_resets_at; // ms since the epoch

    // The very flag the chat's SessionHandle holds.
    std::shared_ptr<std::atomic<bool>> resumable = std::make_shared<std::atomic<bool>>(true);

    std::mutex context_mutex;
    std::optional<std::string> context; // instructions for the next prompt

    // The chat was removed while its task ran: nothing more is recorded.
    std::atomic<bool> gone{false};
    // A Stop let the task go (a restart, a move): it ends as a Stop ends it, with no error, and
    // from then on records nothing of the chat (a start that still opens leaves no session id on
    // a moved chat) and hands what it was still to carry out to the chat's next task.
    std::atomic<bool> stopped{false};
    // Whether what the task writes still goes to the chat.
    bool records() const { return !gone.load() && !stopped.load(); }
    // The task's connection, and whether its session opened; ended when the chat is gone.
    Startup startup;
};

class SessionContext {
public:
    SessionContext(std::shared_ptr<app::App> app, std::string id, bool read_only,
                   std::shared_ptr<SharedState> shared = std::make_shared<SharedState>())
        : app(std::move(app)), id(std::move(id)), read_only(read_only), shared(std::move(shared)) {}

    std::shared_ptr<app::App> app;
    std::string id;      // the chat (AgentSession) id
    bool read_only;      // a friend's chat with read access
    std::shared_ptr<SharedState> shared;

    std::optional<std::string> acp_session_id() const;

    // ---- journal and record (updates.cpp) ----
    // Appends to the chat's journal; a failure is logged ("journal append failed").
    void journal(const dom::JournalBody& body);
    // The same without waiting for the commit, for what the agent streams.
    void stream(dom::JournalBody body);
    // App::update_session with the edit; a failure is logged ("session update failed").
    void update(const app::SessionEdit& edit);
    void set_activity(dom::AgentActivity activity);
    // True when `failure` came of the chat being gone; the first time, its agent is stopped with
    // one line in the log.
    bool gone_after(const std::exception& failure);
    // Logs "changing a setting failed" and journals "Changing {label} failed: {error}".
    void setting_failed(const std::string& label, const std::string& error);
    void keep_alarm(const std::string& alarm_id);
    // One "session/update" notification of the agent; never fails.
    void on_update(json::Value params);
    void track_subagent(const std::string& subagent_id, bool running, const json::Value& update);
    void track_background_task(const std::string& kind, const json::Value& update, const std::string& task_id);
    void track_monitor_expiry(const json::Value& tool_response);

    // ---- open prompts (prompts.cpp) ----
    void open_agent_prompt(PendingPrompt prompt, json::Value request);
    void open_terminal_ask(dom::journal::TerminalAsk ask, OneShotSender<dom::TerminalAskOutcome> outcome);
    void open_prompt(const std::string& prompt_id, PendingPrompt prompt, dom::JournalBody body);
    // A turn to run next when the answer must reach the agent as a new prompt. Throws on failure.
    std::optional<Turn> answer(const std::string& prompt_id, const dom::PromptAnswer& answer);
    void cancel_open_prompts();
    // The journal's open prompts that no handler of this task holds: id and body.
    std::vector<std::pair<std::string, dom::JournalBody>> interrupted_prompts();

    // ---- turns (turns.cpp) ----
    // Journals or queues the turn and starts its "session/prompt" request; does not wait for it.
    // Throws acp::Error when the content cannot be made into prompt blocks.
    void send_turn(const std::shared_ptr<acp::Connection>& connection, const std::string& acp_session_id, Turn turn);
    void end_turn(const dom::JournalBody& end, bool limited, std::int64_t resets_at);
    // Brings the record to rest (idle or monitoring, unread unless its schedule says otherwise).
    void settle();
    bool is_idle();
    // The session limit's reset time when `error` is a session limit; none otherwise.
    std::optional<std::int64_t> limit_reset_of(const acp::Error& error);

    // ---- unsent prompts (unsent.cpp) ----
    // Takes what never reached the agent, which failed with `error`: the user's prompts are
    // returned, reports are kept for the chat's next turn.
    std::vector<dom::QueuedPrompt> unsent_prompts(CommandReceiver& receiver, const std::string& error);
    void restore_unsent(const std::vector<dom::QueuedPrompt>& prompts);
    // A command this task will not carry out, for the chat's current task (started when there is
    // none); Stop, Sleep and Cancel were meant for this one and go. A prompt that cannot be handed
    // on comes back as the draft, reports wait for the next turn. Never fails.
    void hand_on(SessionCommand command);
    // hand_on for every command waiting in the channel, which closes.
    void hand_on_waiting(CommandReceiver& receiver);
};

} // namespace mgd::agents::session
