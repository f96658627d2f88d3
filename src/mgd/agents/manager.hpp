#pragma once
// The table of chats whose agent task runs, and every chat-level operation that reaches a chat's
// agent: start a task on demand, hand it commands, stop it; create, fork, move, archive and delete
// chats; queue prompts. No method waits on the runtime, so the table sits behind a plain mutex.
// Lock order: the table lock before the store's lock, never the other way round.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/draft.hpp"
#include "mg_proto/domain/modes.hpp"
#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/domain/provider.hpp"
#include "mg_proto/domain/rate_limits.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/schedule/schedule.hpp"
#include "mgd/agents/session/command.hpp"
#include "mgd/agents/launch_spec.hpp"
#include "mgd/agents/session/handle.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::session {
class SessionContext;
}

namespace mgd::agents {

namespace dom = mg_proto::domain;

// Which Claude account a client's new chat gets.
struct AccountChoice {
    enum class Kind { NotGiven, None, Account };
    Kind kind = Kind::NotGiven;
    std::string account_id; // Kind::Account
};

class SessionManager {
public:
    // The runtime the chats' tasks run on; set once before the first chat starts.
    void set_executor(boost::asio::any_io_executor executor);
    // None before set_executor.
    boost::asio::any_io_executor executor() const { return executor_; }

    // Seams of the agent sleep planner: woken when a task starts, told when one stops.
    struct SleepHooks {
        std::function<void()> wake;
        std::function<void(std::string_view chat_id)> stopped;
    };
    SleepHooks sleep_hooks;

    // Seams of the subsystems a chat's prompts and its removal reach: panels, orchestration,
    // inbox, terminals. Unset hooks do nothing.
    struct ChatHooks {
        // Takes the pending events of the panels the chat owns, as panelEvent contents.
        std::function<std::vector<dom::PromptContent>(app::App&, std::string_view chat_id)> take_panel_events;
        // Gives panel events of a prompt that never reached the agent back to their panels.
        std::function<void(app::App&, const std::vector<dom::PromptContent>& events)> requeue_panel_events;
        // The chat that orchestrates in this one's place after a rollover; none without one.
        std::function<std::optional<dom::AgentSession>(app::App&, std::string_view chat_id)> current_successor;
        // A deleted chat's panels, orchestrated workspaces, role intakes, inbox messages and,
        // for a free chat, terminals.
        std::function<void(app::App&, std::string_view chat_id, bool free_chat)> forget;
        // A free chat's terminals follow it into the workspace.
        std::function<void(app::App&, std::string_view chat_id, std::string_view workspace_id)> moved;
    };
    ChatHooks chat_hooks;

    // What starts a chat's session task: session::spawn unless a test puts its own here.
    using Spawner = std::function<void(boost::asio::any_io_executor, session::SessionContext, dom::AgentSession,
                                       registry::AgentSpec, std::filesystem::path, session::CommandReceiver)>;
    Spawner spawner;

    // ---- the table ----
    session::SessionHandle handle(app::App& app, std::string_view chat_id);
    void send(app::App& app, std::string_view chat_id, session::SessionCommand command);
    void cancel(app::App& app, std::string_view chat_id);
    void restart(std::string_view chat_id);
    void sleep(std::string_view chat_id);
    // Called by the chat's own task: true when the chat fell asleep (the task ends), false when a
    // command waits in `receiver` or, given the task's `own` state, the table no longer holds that
    // task (a Stop let it go; its Stop follows).
    bool fall_asleep(app::App& app, std::string_view chat_id, session::CommandReceiver& receiver,
                     const session::SharedState* own = nullptr);
    std::set<std::string> awake();
    bool is_awake(std::string_view chat_id);
    std::set<std::string> unresumable();

    // ---- queries ----
    std::vector<dom::AgentDefinition> definitions(app::App& app) const;
    std::optional<dom::RateLimits> rate_limits() const;
    // Replaces the host-wide limits by their merge with `reported` and broadcasts
    // "rateLimitsChanged" while the lock is held.
    void merge_rate_limits(app::App& app, const mg_proto::json::Value& reported);
    std::vector<dom::AvailableCommand> commands(app::App& app, std::string_view chat_id);
    void set_commands(app::App& app, std::string_view chat_id, const std::vector<dom::AvailableCommand>& commands);
    std::vector<dom::AvailableCommand> agent_commands(app::App& app, std::string_view agent_id,
                                                      std::string_view project_id);
    void notice(app::App& app, std::string_view chat_id, const std::string& text);

    // ---- creation ----
    dom::AgentSession create(app::App& app, const std::optional<std::string>& workspace_id,
                             const std::string& agent_id);
    dom::AgentSession create_on(app::App& app, const std::optional<std::string>& workspace_id,
                                const std::string& agent_id, const AccountChoice& account);
    dom::AgentSession create_orchestrator(app::App& app, const std::string& workspace_id, const std::string& agent_id,
                                          const std::optional<std::string>& title);
    // The chat of one scheduled run: the schedule's name, agent, account and id.
    dom::AgentSession create_run(app::App& app, const std::string& workspace_id,
                                 const mg_proto::schedule::Schedule& schedule);
    dom::AgentSession continue_in_new_chat(app::App& app, std::string_view chat_id, const std::string& title,
                                           bool carry);

    // ---- forks, moves, archive, deletion, drafts ----
    static constexpr std::int64_t everything = std::numeric_limits<std::int64_t>::max();
    dom::AgentSession fork(app::App& app, std::string_view chat_id, std::int64_t limit = everything);
    void clear_fork(app::App& app, std::string_view chat_id);
    dom::AgentSession move_to(app::App& app, std::string_view chat_id, std::string_view workspace_id);
    void archive(app::App& app, std::string_view chat_id);
    // Only archived chats; then as delete_chat.
    boost::asio::awaitable<void> remove(app::App& app, std::string chat_id);
    // Stops the chat's task and waits for it to end, then deletes the chat with everything that
    // refers to it and announces "sessionRemoved"; an unknown id deletes nothing and is announced.
    boost::asio::awaitable<void> delete_chat(app::App& app, std::string chat_id);
    void set_draft(app::App& app, std::string_view chat_id, const std::optional<dom::ChatDraft>& draft);

    // ---- prompts ----
    // Returns once the Prompt command is in the chat's channel.
    void prompt(app::App& app, std::string_view chat_id, std::vector<dom::PromptContent> content);

    // How long a stop or a cancel gives an agent that is still starting before it ends it: one
    // that starts promptly opens its session and takes the command as usual.
    static constexpr std::chrono::milliseconds start_grace{3000};

private:
    using HandleTable = std::unordered_map<std::string, session::SessionHandle>;
    // Called with the table lock held. A task started here gets `first` in its channel before it
    // runs, so that it cannot end before it has taken that command (`took_first` says so).
    session::SessionHandle running(HandleTable& table, app::App& app, std::string_view chat_id,
                                   session::SessionCommand* first = nullptr, bool* took_first = nullptr);
    // For a chat being deleted nothing more is recorded and a start is ended at once.
    enum class StopFor { Restart, Removal };
    // Removes the chat's handle and sends it Stop; the removed handle, if there was one.
    std::optional<session::SessionHandle> stop(std::string_view chat_id, StopFor why = StopFor::Restart);
    // send, giving the handle whose channel took the command.
    session::SessionHandle deliver(app::App& app, std::string_view chat_id, session::SessionCommand command);
    // Ends the agent of `handle` after `grace` unless its session has opened by then.
    void end_start(const session::SessionHandle& handle, std::chrono::milliseconds grace);
    // Puts `handle` back when its chat has none (a removal that could not stop it).
    void keep(std::string_view chat_id, const session::SessionHandle& handle);
    // The common sequence of every creation; `fill` gives the new record its variant's values.
    dom::AgentSession create_with(app::App& app, const std::optional<std::string>& workspace_id,
                                  const std::string& agent_id, const std::function<void(dom::AgentSession&)>& fill);

    boost::asio::any_io_executor executor_;
    mutable std::mutex table_mutex_;
    HandleTable handles_;
    mutable std::mutex limits_mutex_;
    std::optional<dom::RateLimits> latest_limits_;
};

} // namespace mgd::agents
