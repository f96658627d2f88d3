/*
 * Keeps a table of chats whose agent tasks were started and turns chat operations into commands on
 * those tasks' channels. A command goes through deliver, which notes it as untaken, to running,
 * which reuses an open handle or starts a task with the command already queued. stop takes the
 * entry out and sends Stop, and end_start gives up a start that does not open in time.
 * table_mutex_ covers lookup, start and send together; limits_mutex_ separately guards the latest
 * rate limits.
 */
#include "mgd/agents/manager.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include <boost/asio/steady_timer.hpp>

#include "mg_proto/messages/event.hpp"
#include "mgd/agents/alarms/release.hpp"
#include "mgd/agents/rate_limits.hpp"
#include "mgd/agents/resume/notice.hpp"
#include "mgd/agents/session/context.hpp"
#include "mgd/agents/session/task.hpp"
#include "mgd/agents/session/untaken.hpp"
#include "mgd/app/app.hpp"
#include "mgd/claude_accounts/chats.hpp"
#include "mgd/os/home_paths.hpp"

namespace mgd::agents {

namespace ev = mg_proto::messages::events;
using store::Table;

void SessionManager::set_executor(boost::asio::any_io_executor executor) { executor_ = std::move(executor); }

session::SessionHandle SessionManager::running(HandleTable& table, app::App& app, std::string_view chat_id,
                                               session::SessionCommand* first, bool* took_first) {
    std::string id(chat_id);
    // An entry whose handle is no longer open counts as absent: a new task is started below and
    // its handle replaces the old one.
    if (auto it = table.find(id); it != table.end() && it->second.open())
        return it->second;

    auto chat = app.store.require<dom::AgentSession>(Table::Sessions, id);
    // Starting the task is what wakes a sleeping chat, so the flag is cleared first and the task
    // gets the edited record.
    if (chat.sleeping)
        chat = app.edit_session(id, [](dom::AgentSession& c) { c.sleeping = false; });
    std::filesystem::path cwd = chat.workspaceId
                                    ? std::filesystem::path(
                                          app.store.require<dom::Workspace>(Table::Workspaces, *chat.workspaceId).worktreePath)
                                    : os::paths::home();
    auto spec = app.registry.spec(chat.agentId);
    // insert_or_assign lets the account's variable win over one of the same name in the agent's
    // spec.
    if (auto variable = claude_accounts::agent_variable(app, chat))
        spec.env.insert_or_assign(variable->first, variable->second);
    // set_executor must have run by now, because both the command queue and the task are built on
    // this executor.
    if (!executor_)
        throw std::logic_error("the session manager has no runtime to start chats on");

    auto [sender, receiver] = mg_client::channels::make_queue<session::SessionCommand>(executor_);
    bool read_only = chat.friend_ && chat.friend_->level == mg_proto::friends::AccessLevel::Read;
    session::SessionContext context(app.shared_from_this(), id, read_only);
    // Built before the context is moved away below. Handle and task share one state object, which
    // is how the flags set by stop and keep reach a running task.
    session::SessionHandle handle{sender, context.shared->resumable, context.shared};
    if (first && took_first)
        *took_first = sender.try_send(*first);
    if (spawner)
        spawner(executor_, std::move(context), std::move(chat), std::move(spec), std::move(cwd), std::move(receiver));
    else
        session::spawn(executor_, std::move(context), std::move(chat), std::move(spec), std::move(cwd),
                       std::move(receiver));
    // Stored only after the spawn has returned: if that throws, the table is as it was and the
    // next call tries again.
    table.insert_or_assign(id, handle);
    // The hook runs with table_mutex_ held, so it must not call back into methods such as awake or
    // is_awake on this thread: the mutex is not recursive.
    if (sleep_hooks.wake)
        sleep_hooks.wake();
    return handle;
}

// More than a lookup: a chat without an open task gets one started. is_awake asks without starting
// anything.
session::SessionHandle SessionManager::handle(app::App& app, std::string_view chat_id) {
    std::lock_guard lock(table_mutex_);
    return running(handles_, app, chat_id);
}

void SessionManager::send(app::App& app, std::string_view chat_id, session::SessionCommand command) {
    deliver(app, chat_id, std::move(command));
}

session::SessionHandle SessionManager::deliver(app::App& app, std::string_view chat_id,
                                               session::SessionCommand command) {
    // Kept before the task can take it (and outside the table lock, which comes first).
    session::keep_untaken(app, chat_id, command);
    try {
        std::lock_guard lock(table_mutex_);
        // A task that ended between the lookup and the send would lose the command: a second
        // lookup finds its handle stale and starts the chat again. A task started here has the
        // command before it runs: one whose start fails then fails once, with the command in
        // hand (a prompt goes back as after any failed start), and is not started a second time.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Stays false when running finds an open task, and try_send below then does the
            // sending. It is true when a new task's channel already took the command, and a second
            // send would deliver it twice.
            bool took = false;
            auto handle = running(handles_, app, chat_id, &command, &took);
            if (took || handle.sender.try_send(command))
                return handle;
        }
        throw std::runtime_error("the agent session of chat " + std::string(chat_id) +
                                 " ended before it took the command");
    } catch (const std::exception&) {
        // The guard lives inside the try block, so the table lock is already released here, as it
        // was not yet taken for keep_untaken. The caller learns of the failure from the rethrown
        // exception.
        session::forget_untaken(app, command);
        throw;
    }
}

void SessionManager::cancel(app::App& app, std::string_view chat_id) {
    auto chat = app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    // Without a task there is something to stop only in a busy chat; a chat at rest (in error
    // after a failed start, say) or in the archive gets no agent started for a Stop.
    if (!is_awake(chat_id) && (chat.archived || !dom::is_busy(chat)))
        return;
    // Stored before the command goes out, so the flag is already set when the task takes Cancel.
    app.edit_session(chat_id, [](dom::AgentSession& c) { c.turnStopped = true; });
    // A busy chat without a task gets one started by deliver just to take the Cancel; if that
    // start has not opened after 3000 ms, it is abandoned.
    end_start(deliver(app, chat_id, session::command::Cancel{}), start_grace);
}

std::optional<session::SessionHandle> SessionManager::stop(std::string_view chat_id, StopFor why) {
    std::optional<session::SessionHandle> handle;
    {
        // Taking the entry out and sending Stop under one lock means that a later deliver finds no
        // entry and starts a fresh task, instead of queueing its command behind the Stop.
        std::lock_guard lock(table_mutex_);
        auto it = handles_.find(std::string(chat_id));
        if (it == handles_.end())
            return std::nullopt;
        handle = std::move(it->second);
        handles_.erase(it);
        // The flag is set before Stop is sent, so a task that takes the command can already tell a
        // removal from a restart.
        if (handle->shared) {
            if (why == StopFor::Removal) {
                handle->shared->gone.store(true);
            } else {
                handle->shared->stopped.store(true);
            }
        }
        handle->sender.send(session::command::Stop{});
    }
    end_start(*handle, why == StopFor::Removal ? std::chrono::milliseconds::zero() : start_grace);
    return handle;
}

void SessionManager::end_start(const session::SessionHandle& handle, std::chrono::milliseconds grace) {
    if (!handle.shared || handle.shared->startup.is_open())
        return;
    // Without an executor no timer can be made, so the start is abandoned at once, as with a grace
    // of zero.
    if (grace <= std::chrono::milliseconds::zero() || !executor_) {
        handle.shared->startup.abandon(session::stopped_while_starting);
        return;
    }
    // The handler holds the timer and the shared state, so both live until it has run, whatever
    // happens to the handle. It does not look at is_open again: what happens to a start that
    // opened during the grace rests on abandon.
    auto timer = std::make_shared<boost::asio::steady_timer>(executor_, grace);
    timer->async_wait([timer, shared = handle.shared](const boost::system::error_code& ec) {
        if (!ec)
            shared->startup.abandon(session::stopped_while_starting);
    });
}

void SessionManager::keep(std::string_view chat_id, const session::SessionHandle& handle) {
    std::lock_guard lock(table_mutex_);
    // It records again: the chat stays.
    if (handle.shared)
        handle.shared->gone.store(false);
    // A chat without an entry gets an empty slot here, which the handle then fills. An open handle
    // found in the slot belongs to a task started in the meantime and stays.
    auto& slot = handles_[std::string(chat_id)];
    if (!slot.open())
        slot = handle;
}

// Nothing is started here; the next handle or deliver call starts the new task.
void SessionManager::restart(std::string_view chat_id) { stop(chat_id); }

// Only a request: the entry stays in the table until the task itself calls fall_asleep, which can
// still refuse. A chat without an entry is not started for it.
void SessionManager::sleep(std::string_view chat_id) {
    std::lock_guard lock(table_mutex_);
    if (auto it = handles_.find(std::string(chat_id)); it != handles_.end())
        it->second.sender.send(session::command::Sleep{});
}

bool SessionManager::fall_asleep(app::App& app, std::string_view chat_id, session::CommandReceiver& receiver,
                                 const session::SharedState* own) {
    // deliver sends under this same lock, so its command either arrives before the check and keeps
    // the chat awake, or comes after the erase, finds no entry and starts a new task. Without the
    // lock it could land in a channel nobody reads any more.
    std::lock_guard lock(table_mutex_);
    if (receiver.has_waiting())
        return false;
    auto it = handles_.find(std::string(chat_id));
    // Comparing the state's address tells the calling task from a newer one of the same chat,
    // whose entry the erase below would otherwise remove.
    if (own && (it == handles_.end() || it->second.shared.get() != own))
        return false;
    if (it != handles_.end())
        handles_.erase(it);
    // Edited with the table lock still held, so another caller's start reads the chat's record
    // only after this change.
    app.edit_session(chat_id, alarms::fall_asleep);
    if (sleep_hooks.stopped)
        sleep_hooks.stopped(chat_id);
    return true;
}

// An ended task can leave its entry behind, so being in the table is not enough; the handle must
// be open too.
std::set<std::string> SessionManager::awake() {
    std::lock_guard lock(table_mutex_);
    std::set<std::string> ids;
    for (const auto& [id, handle] : handles_)
        if (handle.open())
            ids.insert(id);
    return ids;
}

bool SessionManager::is_awake(std::string_view chat_id) {
    std::lock_guard lock(table_mutex_);
    auto it = handles_.find(std::string(chat_id));
    return it != handles_.end() && it->second.open();
}

std::set<std::string> SessionManager::unresumable() {
    std::lock_guard lock(table_mutex_);
    std::set<std::string> ids;
    // A handle without a resumable flag is left out: only a flag that reads false puts the chat in
    // the set.
    for (const auto& [id, handle] : handles_)
        if (handle.open() && handle.resumable && !handle.resumable->load())
            ids.insert(id);
    return ids;
}

std::vector<dom::AgentDefinition> SessionManager::definitions(app::App& app) const { return app.registry.definitions(); }

std::optional<dom::RateLimits> SessionManager::rate_limits() const {
    std::lock_guard lock(limits_mutex_);
    return latest_limits_;
}

void SessionManager::merge_rate_limits(app::App& app, const mg_proto::json::Value& reported) {
    std::lock_guard lock(limits_mutex_);
    latest_limits_ = rate_limits::merge(std::move(latest_limits_), reported);
    // Emitting under the lock keeps the events in the order of the merges, so an older state is
    // not announced after a newer one.
    app.emit(core::events::make("rateLimitsChanged", *latest_limits_));
}

std::vector<dom::AvailableCommand> SessionManager::commands(app::App& app, std::string_view chat_id) {
    // Tells an unknown chat, which throws, from a known one with no stored list yet, which gives
    // an empty list.
    if (!app.store.get_text(Table::Sessions, chat_id))
        throw store::NotFound(Table::Sessions, chat_id);
    auto doc = app.store.get_text(Table::SessionCommands, chat_id);
    return doc ? dom::read_command_list(*doc) : std::vector<dom::AvailableCommand>{};
}

void SessionManager::set_commands(app::App& app, std::string_view chat_id,
                                  const std::vector<dom::AvailableCommand>& commands) {
    // Stored before it is announced, so a client that asks again on hearing the event reads the
    // new list.
    app.store.put_text(Table::SessionCommands, chat_id, dom::write_command_list(commands));
    app.emit(core::events::make("sessionCommandsChanged", ev::SessionCommandsChanged{std::string(chat_id), commands}));
}

// Borrows the list of a chat that already has one: the newest in the project, else the newest
// anywhere, else nothing. With lists from a project chat created at 10 and an outside chat created
// at 20, the project's wins.
std::vector<dom::AvailableCommand> SessionManager::agent_commands(app::App& app, std::string_view agent_id,
                                                                  std::string_view project_id) {
    auto workspaces = app.store.all<dom::Workspace>(Table::Workspaces);
    struct Known {
        dom::AgentSession chat;
        std::vector<dom::AvailableCommand> commands;
    };
    std::vector<Known> known;
    for (auto& chat : app.store.all<dom::AgentSession>(Table::Sessions)) {
        if (chat.agentId != agent_id)
            continue;
        auto doc = app.store.get_text(Table::SessionCommands, chat.id);
        if (!doc)
            continue;
        auto commands = dom::read_command_list(*doc);
        // Empty lists are skipped, so a newer chat with nothing to offer does not hide an older
        // chat's commands.
        if (!commands.empty())
            known.push_back({std::move(chat), std::move(commands)});
    }
    std::stable_sort(known.begin(), known.end(),
                     [](const Known& a, const Known& b) { return a.chat.createdAt > b.chat.createdAt; });
    auto in_project = [&](const Known& k) {
        return k.chat.workspaceId && std::any_of(workspaces.begin(), workspaces.end(), [&](const dom::Workspace& w) {
                   return w.id == *k.chat.workspaceId && w.projectId == project_id;
               });
    };
    auto picked = std::find_if(known.begin(), known.end(), in_project);
    // When known is empty, begin equals end and the return below gives an empty list.
    if (picked == known.end())
        picked = known.begin();
    return picked == known.end() ? std::vector<dom::AvailableCommand>{} : std::move(picked->commands);
}

void SessionManager::notice(app::App& app, std::string_view chat_id, const std::string& text) {
    app.append_journal(chat_id, resume::notice(text));
}

} // namespace mgd::agents
