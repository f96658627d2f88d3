#pragma once
// The one shared host state: data folder, store, identity, run options, event channel and the
// state of the subsystems. Opened once, then shared by every task through a shared_ptr; its top
// level is never written after opening, and every mutable part carries its own lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "mg_proto/domain/journal.hpp"
#include "mg_proto/domain/layout.hpp"
#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/agents/manager.hpp"
#include "mgd/agents/registry/registry.hpp"
#include "mgd/agents/sleep/sleeper.hpp"
#include "mgd/app/journal_writer.hpp"
#include "mgd/branches/state.hpp"
#include "mgd/core/events.hpp"
#include "mgd/core/identity.hpp"
#include "mgd/core/options.hpp"
#include "mgd/core/paths.hpp"
#include "mgd/live_activity/shared.hpp"
#include "mgd/os/signal.hpp"
#include "mgd/projects/state.hpp"
#include "mgd/pull_requests/state.hpp"
#include "mgd/relay_client/relay.hpp"
#include "mgd/store/store.hpp"
#include "mgd/terminals/manager.hpp"
#include "mgd/updates/state.hpp"

namespace mgd::app {

// Where the host registers with a relay; absent when the relay URL is "off".
struct RelayConfig {
    std::string url;
    std::optional<std::string> public_url; // advertised instead of `url` when present

    const std::string& advertised() const { return public_url ? *public_url : url; }
};

// The alert a chat's change of activity raises.
enum class ChatAlertKind { NeedsInput, Finished, Failed };

// From the activity before and after an update; none when nobody needs to hear of it.
std::optional<ChatAlertKind> alert_for(mg_proto::domain::AgentActivity before, mg_proto::domain::AgentActivity after);

using SessionEdit = std::function<void(mg_proto::domain::AgentSession&)>;

class App : public std::enable_shared_from_this<App> {
public:
    // Resolves the data folder (creating it and "attachments"), opens the store, loads or
    // creates the host key and builds the empty state. Starts no task, opens no socket.
    static std::shared_ptr<App> open(core::RunArgs args);
    // The same on a given data folder (tests, tools).
    static std::shared_ptr<App> open_at(core::paths::Paths paths, core::RunArgs args);

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const core::paths::Paths paths;
    store::Store store;
    const core::identity::Identity identity;
    const core::RunArgs args;
    const std::optional<RelayConfig> relay;
    core::events::Broadcast events{4096};
    // Every journal append goes through here (after `store` and `events`, which it uses).
    JournalWriter journal_writer{store, events};
    // The stored preferences as last read, and one more than the preferences table's generation
    // then (0: not read yet). Read on many requests; parsed again only after a write.
    struct PreferencesRead {
        std::mutex mutex;
        std::uint64_t at = 0;
        std::optional<mg_proto::domain::UserPreferences> stored;
    } preferences_read;
    // Rung when a schedule is saved, so that the runner looks again at once.
    os::Signal schedule_wakeup;
    // Schedules whose pre-run check is running.
    struct ScheduleChecks {
        std::mutex mutex;
        std::set<std::string> ids;
    } schedule_checks;
    // The agents this host can run and the user's provider settings; loaded at opening.
    agents::registry::AgentRegistry registry;
    // The chats whose agent runs, and every chat operation that reaches an agent.
    agents::SessionManager sessions;
    // The chats that clients show, and the sleep planner's wake signal.
    agents::sleep::Sleeper sleeper;
    // Locks of the project and sidebar-folder edits, and the emoji picker's seam.
    projects::State projects;
    // The way into the branch task (workspace watches to add or drop).
    branches::State branches;
    // The pull-request lookup queue, its three permits and the push-check bookkeeping.
    mgd::pull_requests::PullRequests pull_requests;
    // How this host is updated and its self-update state.
    mgd::updates::Updates updates{mgd::updates::detect()};
    // The live terminals; their shells end with the daemon.
    terminals::TerminalManager terminals;

    // The phones' live activity: its state, pending chat alerts, ended workspaces, signals.
    live_activity::LiveActivity live_activity;
    // Where pushes go; none when no relay is configured.
    std::shared_ptr<relay_client::Relay> relay_link() const;
    void set_relay_link(std::shared_ptr<relay_client::Relay> link);

    // Sends one event; nobody listening is no error.
    void emit(core::events::Event event);

    // Upsert, then "projectChanged" / "sessionChanged" / "workspaceChanged" with a copy.
    void save_project(const mg_proto::domain::Project& project);
    void save_session(const mg_proto::domain::AgentSession& session);
    void save_workspace(const mg_proto::domain::Workspace& workspace);

    // Appends stamped with now, then "journalAppended"; NotFound for a chat that is not stored.
    // Stored after every entry queued before it (stream_journal), and returns once announced.
    mg_proto::domain::JournalItem append_journal(std::string_view chat_id, const mg_proto::domain::JournalBody& body);
    // The same without waiting: stored and announced with the next group commit. `failed` runs on
    // the journal writer's thread when the entry could not be stored.
    void stream_journal(std::string chat_id, mg_proto::domain::JournalBody body, JournalWriter::Failed failed = {});

    // Read-edit-write of the chat under the store's lock, then "sessionChanged". NotFound for an
    // unknown id (the edit does not run, nothing is sent).
    mg_proto::domain::AgentSession edit_session(std::string_view chat_id, const SessionEdit& edit);

    // Runs `write`, which stores a chat and gives it back as stored, then sends its
    // "sessionChanged", both under one lock: events of one chat come in the order its changes
    // were stored, whichever threads store them.
    mg_proto::domain::AgentSession write_session(const std::function<mg_proto::domain::AgentSession()>& write);

    // The same for a workspace and its "workspaceChanged"; none from `write` announces nothing.
    std::optional<mg_proto::domain::Workspace>
    write_workspace(const std::function<std::optional<mg_proto::domain::Workspace>()>& write);
    // Read-edit-write of the workspace under the store's lock, then "workspaceChanged".
    mg_proto::domain::Workspace edit_workspace(std::string_view workspace_id,
                                               const std::function<void(mg_proto::domain::Workspace&)>& edit);

    // As edit_session, plus the turn bookkeeping of every update (last activity now, a starting
    // turn stamped, a chat turning busy leaves the archive), the alert and the workspace status
    // refresh. A failure after the chat was stored is logged and the stored chat returned.
    mg_proto::domain::AgentSession update_session(std::string_view chat_id, const SessionEdit& edit);

    // The chat's workspace; "{title} is a free chat" for a chat outside every workspace.
    mg_proto::domain::Workspace session_workspace(const mg_proto::domain::AgentSession& chat);

    // Ends the daemon as a SIGTERM does (the interrupted chats recorded, to resume at the next
    // start), with `code` as its exit status; returns at once. Through hooks.stop.
    void exit(int code);

    // Hooks the later subsystems set once, before serving (push notification, orchestrator
    // report, recording interrupted chats).
    struct Hooks {
        std::function<void(App&, const mg_proto::domain::AgentSession&, ChatAlertKind)> alert;
        std::function<void(App&)> record_interrupted;
        // Starts the daemon's one stop, the one a signal starts, to end with the exit status given.
        std::function<void(int)> stop;
        // The orchestrator-role note of a chat's system note; none for a chat without a role.
        std::function<std::optional<std::string>(App&, const mg_proto::domain::AgentSession&)> orchestrator_note;
    };
    Hooks hooks;

private:
    struct Token {};
    mutable std::mutex relay_mutex_;
    std::mutex session_writes_;
    std::mutex workspace_writes_;
    std::shared_ptr<relay_client::Relay> relay_link_;

public:
    App(Token, core::paths::Paths paths, core::RunArgs args);
};

} // namespace mgd::app
