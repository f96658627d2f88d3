#pragma once
// The schedule and inbox request kinds.

#include <boost/asio/awaitable.hpp>

#include "mgd/rpc/call.hpp"

namespace mgd::rpc::schedules {

using Reply = boost::asio::awaitable<mg_proto::json::Value>;

Reply schedules_list(Call& call);
Reply schedule_create(Call& call);
Reply schedule_update(Call& call);
Reply schedule_archive(Call& call);
Reply schedule_check_seen(Call& call);
Reply schedule_delete(Call& call);
Reply schedule_mark_runs_read(Call& call);
Reply session_promote(Call& call);
Reply schedule_run_now(Call& call);
Reply schedule_check_test(Call& call);

Reply inbox_list(Call& call);
Reply inbox_send(Call& call);
Reply inbox_mark_read(Call& call);
Reply inbox_mark_unread(Call& call);
Reply inbox_mark_all_read(Call& call);
Reply inbox_remove(Call& call);

} // namespace mgd::rpc::schedules
