#include "mgd/app/app.hpp"

#include "mgd/app/status.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/orchestration/orchestration.hpp" // hooks wired at opening, so every App has them
#include "mgd/orchestrator_roles/roles.hpp" // hooks wired at opening, so every App has them
#include "mgd/orchestrator_roles/rollover.hpp" // hooks wired at opening, so every App has them
#include "mgd/push/push.hpp" // the alert hook, wired at opening
#include "mgd/relay_client/client.hpp" // the relay link is made with the App

namespace mgd::app {

namespace dom = mg_proto::domain;
using store::Table;

namespace {

std::optional<RelayConfig> relay_config(const core::RunArgs& args) {
    if (!args.relay_enabled())
        return std::nullopt;
    return RelayConfig{args.relay_url, args.relay_public_url};
}

} // namespace

std::optional<ChatAlertKind> alert_for(dom::AgentActivity before, dom::AgentActivity after) {
    using A = dom::AgentActivity;
    if (after == A::NeedsInput)
        return before == A::NeedsInput ? std::nullopt : std::optional(ChatAlertKind::NeedsInput);
    bool was_running = before == A::Working || before == A::NeedsInput;
    if (was_running && (after == A::Idle || after == A::Monitoring))
        return ChatAlertKind::Finished;
    if (after == A::Error && before != A::Error)
        return ChatAlertKind::Failed;
    return std::nullopt;
}

App::App(Token, core::paths::Paths p, core::RunArgs a)
    : paths(std::move(p)), store(paths.database()), identity(core::identity::Identity::load_or_create(paths.host_key())),
      args(std::move(a)), relay(relay_config(args)),
      registry(agents::registry::AgentRegistry::load(paths, args.default_agent)) {
    // A free chat's terminals follow it into a workspace, and end with it.
    sessions.chat_hooks.moved = [](App& app, std::string_view chat_id, std::string_view workspace_id) {
        app.terminals.move_free_chat(app, chat_id, workspace_id);
    };
    sessions.chat_hooks.forget = [](App& app, std::string_view chat_id, bool free_chat) {
        if (free_chat)
            app.terminals.close_free_chat(app, chat_id);
        // Each on its own: a failure of one leaves the other's links to clean.
        try {
            orchestration::release_all(app, chat_id);
        } catch (const std::exception& e) {
            logging::get("mgd::app")->error("releasing orchestrated workspaces failed session={} error={}", chat_id,
                                            e.what());
        }
        try {
            orchestrator_roles::forget_intake(app, chat_id);
        } catch (const std::exception& e) {
            logging::get("mgd::app")->error("forgetting a role's intake failed session={} error={}", chat_id,
                                            e.what());
        }
    };
    sessions.chat_hooks.current_successor = orchestrator_roles::current_successor;
    hooks.orchestrator_note = orchestrator_roles::system_note;
    if (relay)
        relay_link_ = std::make_shared<relay_client::Client>(relay->url, relay->public_url);
    hooks.alert = [](App& app, const dom::AgentSession& chat, ChatAlertKind kind) { push::send(app, chat, kind); };
}

std::shared_ptr<relay_client::Relay> App::relay_link() const {
    std::lock_guard lock(relay_mutex_);
    return relay_link_;
}

void App::set_relay_link(std::shared_ptr<relay_client::Relay> link) {
    std::lock_guard lock(relay_mutex_);
    relay_link_ = std::move(link);
}

std::shared_ptr<App> App::open(core::RunArgs args) { return open_at(core::paths::Paths::resolve(), std::move(args)); }

std::shared_ptr<App> App::open_at(core::paths::Paths p, core::RunArgs args) {
    return std::make_shared<App>(Token{}, core::paths::Paths::at(std::move(p.root)), std::move(args));
}

void App::emit(core::events::Event event) { events.send(std::move(event)); }

void App::save_project(const dom::Project& project) {
    store.put(Table::Projects, project.id, project);
    emit(core::events::make("projectChanged", project));
}

void App::save_session(const dom::AgentSession& session) {
    // A chat's change follows the journal entries streamed before it, as clients saw it before.
    journal_writer.flush();
    write_session([&] {
        store.put(Table::Sessions, session.id, session);
        return session;
    });
}

void App::save_workspace(const dom::Workspace& workspace) {
    write_workspace([&] {
        store.put(Table::Workspaces, workspace.id, workspace);
        return std::optional(workspace);
    });
}

std::optional<dom::Workspace> App::write_workspace(const std::function<std::optional<dom::Workspace>()>& write) {
    std::lock_guard order(workspace_writes_);
    auto workspace = write();
    if (workspace)
        emit(core::events::make("workspaceChanged", *workspace));
    return workspace;
}

dom::Workspace App::edit_workspace(std::string_view workspace_id, const std::function<void(dom::Workspace&)>& edit) {
    return *write_workspace(
        [&] { return std::optional(store.update<dom::Workspace>(Table::Workspaces, workspace_id, edit)); });
}

dom::JournalItem App::append_journal(std::string_view chat_id, const dom::JournalBody& body) {
    // Rows of a chat that is gone would never be read or deleted: the writer checks for the chat.
    return journal_writer.append(chat_id, store::now(), body);
}

void App::stream_journal(std::string chat_id, dom::JournalBody body, JournalWriter::Failed failed) {
    journal_writer.submit(std::move(chat_id), store::now(), std::move(body), std::move(failed));
}

dom::AgentSession App::write_session(const std::function<dom::AgentSession()>& write) {
    std::lock_guard order(session_writes_);
    auto chat = write();
    emit(core::events::make("sessionChanged", chat));
    return chat;
}

dom::AgentSession App::edit_session(std::string_view chat_id, const SessionEdit& edit) {
    journal_writer.flush();
    return write_session([&] { return store.update<dom::AgentSession>(Table::Sessions, chat_id, edit); });
}

dom::AgentSession App::update_session(std::string_view chat_id, const SessionEdit& edit) {
    journal_writer.flush();
    dom::AgentActivity before_activity{};
    auto chat = write_session([&] {
        return store.update<dom::AgentSession>(Table::Sessions, chat_id, [&](dom::AgentSession& s) {
            dom::AgentSession before = s;
            before_activity = before.activity;
            edit(s);
            dom::finish_update(before, s, store::now());
        });
    });
    // The chat change stands; what follows only reports on it.
    try {
        if (auto alert = alert_for(before_activity, chat.activity); alert && hooks.alert)
            hooks.alert(*this, chat, *alert);
        if (chat.workspaceId)
            app::status::refresh_workspace(*this, *chat.workspaceId);
    } catch (const std::exception& e) {
        logging::get("mgd::app")->warn("after updating a chat session={} error={}", chat.id, e.what());
    }
    if (auto alert = alert_for(before_activity, chat.activity)) {
        try {
            orchestration::report(*this, chat, static_cast<orchestration::ReportKind>(static_cast<int>(*alert)));
        } catch (const std::exception& e) {
            logging::get("mgd::app")->error("reporting to the orchestrator failed session={} error={}", chat.id,
                                            e.what());
        }
    }
    return chat;
}

dom::Workspace App::session_workspace(const dom::AgentSession& chat) {
    if (!chat.workspaceId)
        throw std::runtime_error(chat.title + " is a free chat");
    return store.require<dom::Workspace>(Table::Workspaces, *chat.workspaceId);
}

void App::exit(int code) {
    // Ending the agents from here, with the runtime still running, would let each chat in a
    // turn see its agent die and journal an error: the daemon's own stop ends them once nothing
    // runs any more.
    if (hooks.stop)
        hooks.stop(code);
    else
        logging::get("mgd::app")->error("no stop to start exit={}", code);
}

} // namespace mgd::app
