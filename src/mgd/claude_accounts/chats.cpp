/*
 * Ties chats, schedules and projects to Claude accounts through the account id in their records,
 * where an empty id means the main login. A project also remembers the last choice, which
 * new_chat_account() reads and remember() writes. Changing a chat's account means editing its
 * record and restarting its session, so both set_session_account() and remove() first refuse busy
 * chats. remove() works from the references inwards: logout, references, folder, record, and last
 * the announcement.
 */
#include "mgd/claude_accounts/chats.hpp"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "mg_proto/domain/project.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/schedule/schedule.hpp"
#include "mgd/agents/report_queue.hpp"
#include "mgd/app/app.hpp"
#include "mgd/claude_accounts/accounts.hpp"
#include "mgd/claude_accounts/folders.hpp"
#include "mgd/claude_accounts/logins.hpp"
#include "mgd/claude_accounts/state.hpp"
#include "mgd/os/fs_error.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/text/text.hpp"

namespace mgd::claude_accounts {

namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using store::Table;

namespace {

dom::Project project_of(app::App& app, const std::string& workspace_id) {
    auto workspace = app.store.require<dom::Workspace>(Table::Workspaces, workspace_id);
    return app.store.require<dom::Project>(Table::Projects, workspace.projectId);
}

} // namespace

// Two levels of "none" differ here: a project without lastAccount has no choice yet and falls
// through to the user's order, while a lastAccount with an empty accountId is a remembered choice
// of the main login and is returned as such.
std::optional<std::string> new_chat_account(app::App& app, const std::optional<std::string>& workspace_id) {
    if (workspace_id) {
        auto project = project_of(app, *workspace_id);
        if (project.lastAccount)
            return project.lastAccount->accountId;
    }
    return default_account(list(app));
}

void remember(app::App& app, const dom::AgentSession& chat) {
    if (!chat.workspaceId)
        return;
    // The lock covers reading, comparing and saving, so a change to the project made under the
    // same lock in between is not overwritten with an old copy.
    std::lock_guard lock(app.projects.records);
    auto project = project_of(app, *chat.workspaceId);
    ca::ChatAccount chosen{chat.accountId};
    // An unchanged choice is not saved again.
    if (project.lastAccount == chosen)
        return;
    project.lastAccount = chosen;
    app.save_project(project);
}

std::optional<std::pair<std::string, std::string>> agent_variable(app::App& app, const dom::AgentSession& chat) {
    if (!chat.accountId)
        return std::nullopt;
    // Preparing on each call also picks up shared entries and MCP servers that the main
    // configuration gained since the last one.
    fs::path dir = prepare(app, *chat.accountId);
    return std::pair<std::string, std::string>{"CLAUDE_CONFIG_DIR", text::utf8_lossy(dir.string())};
}

bool busy(const dom::AgentSession& chat) {
    using A = dom::AgentActivity;
    return chat.activity == A::Working || chat.activity == A::NeedsInput || chat.activity == A::Monitoring ||
           !chat.queuedPrompts.empty() || !chat.runningSubagents.empty() || !chat.backgroundTasks.empty();
}

dom::AgentSession set_session_account(app::App& app, const std::string& chat_id,
                                      const std::optional<std::string>& account_id) {
    // Both lookups and the busy check come before the first change, so a refusal leaves the chat
    // as it was.
    if (account_id)
        app.store.require<ca::ClaudeAccount>(Table::ClaudeAccounts, *account_id);
    auto chat = app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    if (busy(chat))
        throw std::runtime_error(chat.title + " is busy; switch its Claude account once it is done or stopped");
    auto edited = app.edit_session(chat_id, [&](dom::AgentSession& c) { c.accountId = account_id; });
    // Restarted after the edit, so the stored chat already names the new account by then.
    app.sessions.restart(chat_id);
    remember(app, edited);
    agents::report_queue::deliver(app, chat_id);
    return edited;
}

// The id is taken by value because the coroutine still needs it after suspending at the logout.
boost::asio::awaitable<void> remove(app::App& app, std::string account_id) {
    auto account = app.store.require<ca::ClaudeAccount>(Table::ClaudeAccounts, account_id);
    std::vector<dom::AgentSession> chats;
    for (auto& c : app.store.all<dom::AgentSession>(Table::Sessions))
        if (c.accountId == account_id)
            chats.push_back(std::move(c));
    // The chats are checked together before anything is touched; one busy chat stops the whole
    // removal.
    for (const auto& c : chats)
        if (busy(c))
            throw std::runtime_error(c.title + " on " + account.name +
                                     " is busy; remove the account once it is done or stopped");

    fs::path dir = folder(app, account_id);
    std::vector<std::string> arguments{"auth", "logout"};
    // Must run while the folder exists, since the CLI is pointed at it to know which login to end.
    // The output is not looked at, so the removal goes on whatever it says.
    co_await run_cli(app.args.claude_cli, std::move(arguments), dir);

    for (const auto& c : chats) {
        app.edit_session(c.id, [](dom::AgentSession& s) { s.accountId.reset(); });
        app.sessions.restart(c.id);
    }
    for (const auto& s : app.store.all<mg_proto::schedule::Schedule>(Table::Schedules)) {
        if (s.settings.accountId != account_id)
            continue;
        // Schedules that used the account stay and fall back to the main login; each changed one
        // is announced by itself.
        auto changed = app.store.update<mg_proto::schedule::Schedule>(
            Table::Schedules, s.id, [](mg_proto::schedule::Schedule& x) { x.settings.accountId.reset(); });
        app.emit(core::events::make("scheduleChanged", changed));
    }
    {
        std::lock_guard lock(app.projects.records);
        for (auto& p : app.store.all<dom::Project>(Table::Projects)) {
            if (!p.lastAccount || p.lastAccount->accountId != account_id)
                continue;
            // Clears the whole choice, not just its id: the project then counts as having none,
            // and new chats follow the user's order.
            p.lastAccount.reset();
            app.save_project(p);
        }
    }
    // A folder already gone counts as removed: the account must not outlive its folder.
    std::error_code ec;
    // remove_all deletes symbolic links without following them, so the shared entries linked from
    // the main configuration survive. A failure throws before the record is removed, which keeps
    // the account listed.
    fs::remove_all(dir, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw os::FsError(dir, ec);
    app.store.remove(Table::ClaudeAccounts, account_id);
    {
        // The limits live in memory by account id, apart from the record, and have to be dropped
        // separately.
        std::lock_guard lock(state(app).limits_mutex);
        state(app).limits.erase(account_id);
    }
    announce(app);
}

} // namespace mgd::claude_accounts
