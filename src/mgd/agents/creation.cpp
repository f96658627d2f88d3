// Chat creation: every variant checks its inputs, builds a fresh record, stores and announces it
// and starts its agent at once.
#include <stdexcept>

#include "mgd/agents/fork.hpp"
#include "mgd/agents/manager.hpp"
#include "mgd/app/app.hpp"
#include "mgd/claude_accounts/chats.hpp"

namespace mgd::agents {

using store::Table;

// The shared path of all variants. The workspace and agent checks throw before anything is stored,
// so a refused creation leaves no trace. `fill` may be empty; otherwise it adjusts the record
// before anyone else can see it.
dom::AgentSession SessionManager::create_with(app::App& app, const std::optional<std::string>& workspace_id,
                                              const std::string& agent_id,
                                              const std::function<void(dom::AgentSession&)>& fill) {
    if (workspace_id)
        app.store.require<dom::Workspace>(Table::Workspaces, *workspace_id);
    app.registry.require_enabled(agent_id);
    auto now = store::now();
    auto id = store::new_id();
    // Only the default choice; `fill` may replace or clear it.
    auto account = claude_accounts::new_chat_account(app, workspace_id);
    auto chat = dom::new_session(std::move(id), agent_id, workspace_id, std::move(account), now);
    // Has to run before the save, so that the first stored record already has its title, account
    // and role and the agent does not start from a half-filled one.
    if (fill)
        fill(chat);
    // Saved before the agent is started, since handle() gets nothing but the id.
    app.save_session(chat);
    handle(app, chat.id);
    return chat;
}

dom::AgentSession SessionManager::create(app::App& app, const std::optional<std::string>& workspace_id,
                                         const std::string& agent_id) {
    return create_with(app, workspace_id, agent_id, {});
}

dom::AgentSession SessionManager::create_on(app::App& app, const std::optional<std::string>& workspace_id,
                                            const std::string& agent_id, const AccountChoice& account) {
    // Without an explicit choice the default account applies and nothing is remembered.
    if (account.kind == AccountChoice::Kind::NotGiven)
        return create(app, workspace_id, agent_id);
    // Checked before the creation, so that an unknown account leaves no chat behind.
    if (account.kind == AccountChoice::Kind::Account &&
        !app.store.get_text(Table::ClaudeAccounts, account.account_id))
        throw store::NotFound(Table::ClaudeAccounts, account.account_id);
    // The remaining kind clears the account, which also removes the default that create_with
    // picked.
    auto chat = create_with(app, workspace_id, agent_id, [&](dom::AgentSession& c) {
        if (account.kind == AccountChoice::Kind::Account)
            c.accountId = account.account_id;
        else
            c.accountId.reset();
    });
    // Reached only for an explicit choice, including the choice of no account.
    claude_accounts::remember(app, chat);
    return chat;
}

dom::AgentSession SessionManager::create_orchestrator(app::App& app, const std::string& workspace_id,
                                                      const std::string& agent_id,
                                                      const std::optional<std::string>& title) {
    return create_with(app, workspace_id, agent_id, [&](dom::AgentSession& c) {
        if (title)
            c.title = *title;
        c.orchestrator = true;
    });
}

dom::AgentSession SessionManager::create_run(app::App& app, const std::string& workspace_id,
                                            const mg_proto::schedule::Schedule& schedule) {
    // The schedule's account replaces the default one, and the schedule id set here keeps the run
    // out of automatic archiving.
    return create_with(app, workspace_id, schedule.settings.agentId, [&](dom::AgentSession& c) {
        c.title = schedule.settings.name;
        c.scheduleId = schedule.id;
        c.accountId = schedule.settings.accountId;
    });
}

// The old chat is only read and stays as it is. Its schedule id is not taken over, so continuing a
// scheduled run gives an ordinary chat.
dom::AgentSession SessionManager::continue_in_new_chat(app::App& app, std::string_view chat_id,
                                                       const std::string& title, bool carry) {
    auto old = app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    // Stays empty without `carry`: the new chat then has the old one's workspace, agent, account
    // and role, but none of its conversation.
    std::optional<dom::ForkContext> carried;
    if (carry)
        carried = fork::context(app, old.id, old.title);
    return create_with(app, old.workspaceId, old.agentId, [&](dom::AgentSession& c) {
        c.title = title;
        c.accountId = old.accountId;
        c.orchestrator = old.orchestrator;
        c.pendingFork = std::move(carried);
    });
}

} // namespace mgd::agents
