// What changes where a chat lives or ends it: forks, moves, archive, deletion and drafts.
#include <chrono>
#include <stdexcept>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mg_proto/domain/layout.hpp"
#include "mg_proto/messages/event.hpp"
#include "mgd/agents/alarms/release.hpp"
#include "mgd/agents/fork.hpp"
#include "mgd/agents/manager.hpp"
#include "mgd/agents/resume/notice.hpp"
#include "mgd/app/app.hpp"
#include "mgd/inbox/inbox.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents {

namespace asio = boost::asio;
namespace ev = mg_proto::messages::events;
using store::Table;

namespace {

// A removal ends the agent at once, even one still starting; this only bounds a task that is
// stuck elsewhere.
constexpr std::chrono::seconds stop_limit{10};

// Waits until the task behind `handle` has ended (its channel closed). One that does not end in
// time fails the removal: the chat's rows must not go while its agent may still write them.
asio::awaitable<void> stopped(const session::SessionHandle& handle, std::string_view chat_id) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    auto until = std::chrono::steady_clock::now() + stop_limit;
    // The pause doubles from 1 ms up to 50 ms (1, 2, 4, 8, 16, 32, 50): a quick stop is noticed
    // almost at once, and a slow one costs at most about 20 checks a second.
    auto pause = std::chrono::milliseconds(1);
    while (handle.open()) {
        if (std::chrono::steady_clock::now() >= until) {
            logging::get("mgd::agents")->warn("chat task did not stop session={}", chat_id);
            throw std::runtime_error("the agent of chat " + std::string(chat_id) + " did not stop within " +
                                     std::to_string(stop_limit.count()) + " s; the chat was not removed");
        }
        timer.expires_after(pause);
        co_await timer.async_wait(asio::use_awaitable);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

} // namespace

dom::AgentSession SessionManager::fork(app::App& app, std::string_view chat_id, std::int64_t limit) {
    auto source = app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    // Built before the new chat exists, so a failure here leaves no empty chat behind.
    auto context = fork::context(app, source.id, source.title, limit);
    // The fork gets the source's workspace and agent, but its account is picked as for any new
    // chat.
    auto chat = create(app, source.workspaceId, source.agentId);
    return app.update_session(chat.id, [&](dom::AgentSession& c) {
        c.title = "Fork: " + source.title;
        c.pendingFork = std::move(context);
    });
}

void SessionManager::clear_fork(app::App& app, std::string_view chat_id) {
    app.update_session(chat_id, [](dom::AgentSession& c) { c.pendingFork.reset(); });
}

dom::AgentSession SessionManager::move_to(app::App& app, std::string_view chat_id, std::string_view workspace_id) {
    auto chat = app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    auto workspace = app.store.require<dom::Workspace>(Table::Workspaces, workspace_id);
    if (chat.workspaceId)
        throw std::runtime_error(chat.title + " is already in a workspace");
    if (dom::is_busy(chat))
        throw std::runtime_error(chat.title + " is busy; stop it before moving it");
    if (workspace.orchestratorSessionId == chat.id)
        throw std::runtime_error("a chat cannot move into the workspace " + workspace.title() + " it orchestrates");

    // Every refusal above comes before this, so a refused move leaves the running agent alone.
    stop(chat_id);
    auto conversation = fork::context(app, chat.id, chat.title);
    std::vector<dom::ForkMessage> messages;
    // Context from an earlier fork or move that is still pending goes in front of the chat's own
    // messages. With 4 pending and 6 of its own, the chat carries 10, the inherited ones first.
    if (chat.pendingFork)
        messages = chat.pendingFork->messages;
    messages.insert(messages.end(), conversation.messages.begin(), conversation.messages.end());
    std::optional<dom::ForkContext> carried;
    if (!messages.empty())
        carried = dom::ForkContext{chat.id, chat.title, std::move(messages)};

    // Written after the context was read, so this line is not among the carried messages.
    notice(app, chat_id, "Moved to " + workspace.title());
    // One edit sets the workspace, drops the old agent session and puts the carried messages in
    // its place, so no reader finds a chat with only some of these changes. The old process is
    // going away, hence only durable alarms stay held by the agent.
    auto moved = app.update_session(chat_id, [&](dom::AgentSession& c) {
        c.workspaceId = workspace.id;
        c.acpSessionId.reset();
        c.pendingFork = carried;
        alarms::release_all(c);
    });
    if (chat_hooks.moved)
        chat_hooks.moved(app, chat_id, workspace.id);
    return moved;
}

// Archiving by hand sets `retired` together with `archived`. Without `retired`, the automatic pass
// would bring a recently active chat back.
void SessionManager::archive(app::App& app, std::string_view chat_id) {
    auto chat = app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    using A = dom::AgentActivity;
    // Work in progress is cancelled first; the activity is the one read at the start.
    if (chat.activity == A::Working || chat.activity == A::NeedsInput || chat.activity == A::Monitoring)
        cancel(app, chat_id);
    app.edit_session(chat_id, [](dom::AgentSession& c) { c.archived = c.retired = true; });
    if (!chat.workspaceId)
        return;
    std::string scope = "workspace:" + *chat.workspaceId;
    auto layout = app.store.get<dom::Layout>(Table::Layouts, scope);
    // Clears the selection only if it points at this chat, so the layout does not keep an archived
    // chat selected. An unset tab never compares equal.
    if (layout && layout->selectedTab == "session:" + chat.id) {
        layout->selectedTab.reset();
        app.store.put(Table::Layouts, scope, *layout);
        app.emit(core::events::make("layoutChanged", *layout));
    }
}

asio::awaitable<void> SessionManager::remove(app::App& app, std::string chat_id) {
    auto chat = app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    if (!chat.archived)
        throw std::runtime_error("only archived chats can be removed; archive the chat first");
    co_await delete_chat(app, std::move(chat_id));
}

asio::awaitable<void> SessionManager::delete_chat(app::App& app, std::string chat_id) {
    // Read before the rows go, because the hook at the end still needs to know whether the chat
    // had a workspace. A missing row is no error here, so leftovers of a chat that is already gone
    // can be cleaned up too.
    auto chat = app.store.get<dom::AgentSession>(Table::Sessions, chat_id);
    if (auto handle = stop(chat_id, StopFor::Removal)) {
        try {
            // Nothing has been deleted at this point, so a timeout leaves the chat's rows and
            // journal complete.
            co_await stopped(*handle, chat_id);
        } catch (const std::exception&) {
            // Still reachable, so that another removal or a restart can try again.
            keep(chat_id, *handle);
            throw;
        }
    }
    for (Table t : {Table::Sessions, Table::SessionCommands, Table::LimitRetryPrompts, Table::QueuedReports,
                    Table::Successors})
        app.store.remove(t, chat_id);
    app.store.delete_journal(chat_id);
    inbox::forget_where(app, [&](const inbox::InboxMessage& m) { return m.sessionId == chat_id; });
    // A command sent while the task was stopping may have started another one; it has no chat now.
    stop(chat_id, StopFor::Removal);
    // The last argument is true for a chat outside a workspace and also when its row was already
    // missing.
    if (chat_hooks.forget)
        chat_hooks.forget(app, chat_id, !chat || !chat->workspaceId);
    // Sent last, so that whoever reacts to it finds the rows and the journal already gone.
    app.emit(core::events::make("sessionRemoved", ev::SessionRemoved{chat_id}));
}

void SessionManager::set_draft(app::App& app, std::string_view chat_id, const std::optional<dom::ChatDraft>& draft) {
    app.edit_session(chat_id, [&](dom::AgentSession& c) { c.draft = draft; });
}

} // namespace mgd::agents
