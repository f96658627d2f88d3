#pragma once
// Ending schedules and handling their run chats: deleting an archived schedule with its runs,
// forgetting a schedule's own data, promoting a run chat and marking run chats read.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/schedule/schedule.hpp"

namespace mgd::app {
class App;
}

namespace mgd::schedules {

boost::asio::awaitable<void> delete_schedule(app::App& app, std::string id);
// The record (then "scheduleRemoved"), its read inbox messages, attachments and state folder.
// Its runs stay.
void forget(app::App& app, std::string_view id);
void forget_where(app::App& app, const std::function<bool(const mg_proto::schedule::Schedule&)>& holds);
void promote(app::App& app, std::string_view chat_id);
void mark_runs_read(app::App& app, const std::optional<std::string>& schedule_id);

} // namespace mgd::schedules
