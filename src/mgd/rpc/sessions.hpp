#pragma once
// Arms of the chat kinds: listing and creating chats, forks, moves, archive and removal, drafts,
// prompts, the commands a running chat takes, usage-limit retry and the orchestrator flag, shared
// media, journal pages, agent commands and the chats a client views (the chat search is
// rpc/chat_search).

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::sessions {

boost::asio::awaitable<mg_proto::json::Value> sessions_list(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_create(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_move(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_fork(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_clear_fork(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_set_draft(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_prompt(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_cancel(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_set_mode(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_set_config(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_cancel_subagent(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_stop_background_task(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_archive(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_remove(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_commands(Call& call);
boost::asio::awaitable<mg_proto::json::Value> agent_commands(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_journal(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_answer(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_set_limit_retry(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_alarm_cancel(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_set_orchestrator(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_set_account(Call& call);
boost::asio::awaitable<mg_proto::json::Value> session_share_media(Call& call);
boost::asio::awaitable<mg_proto::json::Value> sessions_viewing(Call& call);

} // namespace mgd::rpc::sessions
