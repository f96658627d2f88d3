#include "mgd/rpc/sessions.hpp"

#include "mg_proto/domain/session.hpp"
#include "mgd/agents/alarms/alarms.hpp"
#include "mgd/agents/limit_retry.hpp"
#include "mgd/agents/session/answer_check.hpp"
#include "mgd/agents/session/config.hpp"
#include "mgd/app/app.hpp"
#include "mgd/attachments/media_shares.hpp"
#include "mgd/attachments/upload_files.hpp"
#include "mgd/claude_accounts/chats.hpp"
#include "mgd/friends/mentions.hpp"
#include "mgd/orchestrator_roles/orchestrator_flag.hpp"
#include "mgd/os/offload.hpp"
#include "mgd/rpc/errors.hpp"

namespace mgd::rpc::sessions {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
namespace cmd = agents::session::command;
using mg_proto::json::Value;
using store::Table;
using K = RequestKind;

asio::awaitable<Value> sessions_list(Call& call) {
    co_return ok(call.app->store.all<dom::AgentSession>(Table::Sessions));
}

asio::awaitable<Value> session_create(Call& call) {
    const auto& p = call.params<K::SessionCreate>();
    agents::AccountChoice choice;
    if (p.account) {
        choice.kind = p.account->accountId ? agents::AccountChoice::Kind::Account : agents::AccountChoice::Kind::None;
        choice.account_id = p.account->accountId.value_or("");
    }
    co_return ok(call.app->sessions.create_on(*call.app, p.workspaceId, p.agentId, choice));
}

asio::awaitable<Value> session_move(Call& call) {
    const auto& p = call.params<K::SessionMove>();
    co_return ok(call.app->sessions.move_to(*call.app, p.sessionId, p.workspaceId));
}

asio::awaitable<Value> session_fork(Call& call) {
    const auto& p = call.params<K::SessionFork>();
    co_return ok(call.app->sessions.fork(*call.app, p.sessionId, p.upToSeq));
}

asio::awaitable<Value> session_clear_fork(Call& call) {
    call.app->sessions.clear_fork(*call.app, call.params<K::SessionClearFork>().sessionId);
    co_return none();
}

asio::awaitable<Value> session_set_draft(Call& call) {
    const auto& p = call.params<K::SessionSetDraft>();
    call.app->sessions.set_draft(*call.app, p.sessionId, p.draft);
    co_return none();
}

asio::awaitable<Value> session_prompt(Call& call) {
    const auto& p = call.params<K::SessionPrompt>();
    // Each mentioned friend adds what they share; schedule uploads the prompt names move into the
    // chat first.
    auto content = p.content;
    for (auto& hint : co_await mgd::friends::mentions::hints(call.app, p.content))
        content.push_back(std::move(hint));
    mgd::attachments::adopt(*call.app, content, p.sessionId);
    call.app->sessions.prompt(*call.app, p.sessionId, std::move(content));
    co_return none();
}

asio::awaitable<Value> session_cancel(Call& call) {
    call.app->sessions.cancel(*call.app, call.params<K::SessionCancel>().sessionId);
    co_return none();
}

// Settings the chat does not list are refused here: the agent would only be asked in vain, and
// the caller's reply would not tell.
asio::awaitable<Value> session_set_mode(Call& call) {
    const auto& p = call.params<K::SessionSetMode>();
    auto chat = call.app->store.require<dom::AgentSession>(Table::Sessions, p.sessionId);
    if (auto refused = agents::session::unlisted_mode(chat, p.modeId))
        throw RequestError(*refused);
    call.app->sessions.send(*call.app, p.sessionId, cmd::SetMode{p.modeId});
    co_return none();
}

asio::awaitable<Value> session_set_config(Call& call) {
    const auto& p = call.params<K::SessionSetConfig>();
    auto chat = call.app->store.require<dom::AgentSession>(Table::Sessions, p.sessionId);
    if (auto refused = agents::session::unlisted_option(chat, p.configId, p.value))
        throw RequestError(*refused);
    call.app->sessions.send(*call.app, p.sessionId, cmd::SetConfigOption{p.configId, p.value});
    co_return none();
}

asio::awaitable<Value> session_cancel_subagent(Call& call) {
    const auto& p = call.params<K::SessionCancelSubagent>();
    call.app->sessions.send(*call.app, p.sessionId, cmd::CancelSubagent{p.subagentSessionId});
    co_return none();
}

asio::awaitable<Value> session_stop_background_task(Call& call) {
    const auto& p = call.params<K::SessionStopBackgroundTask>();
    call.app->sessions.send(*call.app, p.sessionId, cmd::StopBackgroundTask{p.taskId});
    co_return none();
}

asio::awaitable<Value> session_archive(Call& call) {
    call.app->sessions.archive(*call.app, call.params<K::SessionArchive>().sessionId);
    co_return none();
}

asio::awaitable<Value> session_remove(Call& call) {
    std::string id = call.params<K::SessionRemove>().sessionId;
    co_await call.app->sessions.remove(*call.app, std::move(id));
    co_return none();
}

asio::awaitable<Value> session_commands(Call& call) {
    co_return ok(call.app->sessions.commands(*call.app, call.params<K::SessionCommands>().sessionId));
}

asio::awaitable<Value> agent_commands(Call& call) {
    const auto& p = call.params<K::AgentCommands>();
    co_return ok(call.app->sessions.agent_commands(*call.app, p.agentId, p.projectId));
}

asio::awaitable<Value> session_journal(Call& call) {
    const auto& p = call.params<K::SessionJournal>();
    co_return ok(call.app->store.journal_page(p.sessionId, p.beforeSeq, store::journal_page_budget,
                                              dom::subagent_marker));
}

asio::awaitable<Value> session_answer(Call& call) {
    const auto& p = call.params<K::SessionAnswer>();
    // A wrong option is refused here, where the client still hears why.
    agents::session::check_answer(*call.app, p.sessionId, p.promptId, p.answer);
    call.app->sessions.send(*call.app, p.sessionId, cmd::Answer{p.promptId, p.answer});
    co_return none();
}

asio::awaitable<Value> session_set_limit_retry(Call& call) {
    const auto& p = call.params<K::SessionSetLimitRetry>();
    co_return ok(agents::limit_retry::set_enabled(*call.app, p.sessionId, p.enabled));
}

asio::awaitable<Value> session_alarm_cancel(Call& call) {
    const auto& p = call.params<K::SessionAlarmCancel>();
    agents::alarms::cancel(*call.app, p.sessionId, p.alarmId);
    co_return none();
}

asio::awaitable<Value> session_set_orchestrator(Call& call) {
    const auto& p = call.params<K::SessionSetOrchestrator>();
    co_return ok(orchestrator_roles::set_orchestrator(*call.app, p.sessionId, p.enabled));
}

asio::awaitable<Value> session_set_account(Call& call) {
    const auto& p = call.params<K::SessionSetAccount>();
    co_return ok(mgd::claude_accounts::set_session_account(*call.app, p.sessionId, p.accountId));
}

asio::awaitable<Value> session_share_media(Call& call) {
    const auto& p = call.params<K::SessionShareMedia>();
    call.app->store.require<dom::AgentSession>(Table::Sessions, p.sessionId);
    if (p.paths.empty())
        throw RequestError("no file to share");
    // Every path is checked before anything is copied, so a bad one leaves no stray copies.
    auto files = mgd::attachments::media_shares::checked_all(p.paths);

    auto app = call.app;
    auto import = [app, files = std::move(files)]() mutable { return mgd::attachments::media_shares::share(*app, files); };
    auto stored = co_await os::offload::run(std::move(import));

    if (p.caption)
        call.app->append_journal(p.sessionId, mgd::attachments::media_shares::update(mgd::attachments::media_shares::caption_block(*p.caption)));
    for (const auto& attachment : stored)
        call.app->append_journal(p.sessionId, mgd::attachments::media_shares::update(mgd::attachments::media_shares::media_block(attachment)));
    co_return ok(stored);
}

asio::awaitable<Value> sessions_viewing(Call& call) {
    const auto& p = call.params<K::SessionsViewing>();
    auto& connection = *call.connection;
    call.app->sleeper.set_viewing(connection.id, p.sessionIds);
    // A connection that ended while this request ran has had its entry cleared already; the one
    // just set would outlive it.
    if (connection.ended())
        call.app->sleeper.set_viewing(connection.id, {});
    co_return none();
}

} // namespace mgd::rpc::sessions
