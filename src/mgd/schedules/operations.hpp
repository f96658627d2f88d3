#pragma once
// Checking, creating, changing, listing, archiving and acknowledging schedules. Every change is
// announced with "scheduleChanged"; saving also wakes the runner.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/domain/prompt.hpp"
#include "mg_proto/schedule/schedule.hpp"

namespace mgd::app {
class App;
}

namespace mgd::schedules {

namespace sch = mg_proto::schedule;

// Throws the first broken rule.
void validate(app::App& app, const sch::ScheduleSettings& settings);
// validate, then a new-worktree target's base ref must name a commit of the project (so that an
// option-like or unknown ref is refused when saved, not at the first run).
boost::asio::awaitable<void> validate_with_git(app::App& app, sch::ScheduleSettings settings);
sch::Schedule create(app::App& app, const sch::ScheduleSettings& settings);
// Upsert, then "scheduleChanged" and a wake-up of the runner.
void save(app::App& app, const sch::Schedule& schedule);
// Oldest first by createdAt; equal times keep the store's order.
std::vector<sch::Schedule> list(app::App& app);
// One locked read-modify-write, so a runner edit at the same moment is not lost; then the
// removed attachments go and the runs are pruned to the new keepRuns.
boost::asio::awaitable<sch::Schedule> update(app::App& app, std::string id, sch::ScheduleSettings settings);
sch::Schedule archive(app::App& app, std::string_view id, const std::optional<std::string>& by_chat);
sch::Schedule check_seen(app::App& app, std::string_view id);

std::vector<mg_proto::domain::Attachment> prompt_attachments(app::App& app,
                                                             const std::vector<mg_proto::domain::PromptContent>& prompt);
// Lower case, runs of ASCII letters and digits joined with "-"; "run" when none is left.
std::string slug(std::string_view text);
// Appends "\n\n" + text to the last text part, or adds a text part at the end.
void append_text(std::vector<mg_proto::domain::PromptContent>& prompt, const std::string& text);

using Change = std::function<void(sch::Schedule&)>;
// Locked read-modify-write of one schedule, then "scheduleChanged"; no wake-up.
sch::Schedule edit(app::App& app, std::string_view id, const Change& change);
void ensure_active(const sch::Schedule& schedule);

// Deletes an attachment's file and record; a file already gone counts as deleted.
void delete_attachment(app::App& app, std::string_view attachment_id);

} // namespace mgd::schedules
