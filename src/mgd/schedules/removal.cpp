#include "mgd/schedules/removal.hpp"

#include <filesystem>

#include <fmt/format.h>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mg_proto/messages/event.hpp"
#include "mgd/app/app.hpp"
#include "mgd/app/status.hpp"
#include "mgd/core/events.hpp"
#include "mgd/inbox/inbox.hpp"
#include "mgd/rpc/workspace_removal.hpp" // workspace and schedule removal call each other
#include "mgd/schedule_checks/checks.hpp"
#include "mgd/schedules/operations.hpp"

namespace mgd::schedules {

namespace dom = mg_proto::domain;
namespace fs = std::filesystem;
using store::Table;

boost::asio::awaitable<void> delete_schedule(app::App& app, std::string id) {
    auto schedule = app.store.require<sch::Schedule>(Table::Schedules, id);
    if (!schedule.archivedAt)
        throw std::runtime_error(
            fmt::format("{} is not archived; archive it before deleting it", schedule.settings.name));
    for (const auto& w : app.store.all<dom::Workspace>(Table::Workspaces))
        if (w.scheduleId == schedule.id)
            co_await rpc::remove_workspace(app, w.id, true);
    for (const auto& c : app.store.all<dom::AgentSession>(Table::Sessions))
        if (c.scheduleId == schedule.id)
            co_await app.sessions.delete_chat(app, c.id);
    forget(app, schedule.id);
}

void forget(app::App& app, std::string_view id) {
    auto schedule = app.store.require<sch::Schedule>(Table::Schedules, id);
    inbox::forget_where(app, [&](const inbox::InboxMessage& m) { return m.scheduleId == schedule.id; });
    app.store.remove(Table::Schedules, schedule.id);
    // A check of a schedule that is gone has no run left to decide.
    schedule_checks::stop_for_schedule(schedule.id);
    // Announced as soon as the record is gone, so that no client keeps showing a schedule that a
    // later clean-up step failed for.
    app.emit(core::events::make("scheduleRemoved", mg_proto::messages::events::ScheduleRemoved{schedule.id}));
    for (const auto& a : schedule.attachments)
        if (app.store.get_text(Table::Attachments, a.id))
            delete_attachment(app, a.id);
    auto state = app.paths.schedule_state(schedule.id);
    if (fs::exists(state))
        fs::remove_all(state);
}

void forget_where(app::App& app, const std::function<bool(const sch::Schedule&)>& holds) {
    for (const auto& s : list(app))
        if (holds(s))
            forget(app, s.id);
}

void promote(app::App& app, std::string_view chat_id) {
    auto chat = app.edit_session(chat_id, [](dom::AgentSession& c) { c.scheduleId.reset(); });
    auto workspace = app.session_workspace(chat);
    if (workspace.scheduleId) {
        workspace.scheduleId.reset();
        app.save_workspace(workspace);
    }
    app::status::refresh_workspace(app, workspace.id);
}

void mark_runs_read(app::App& app, const std::optional<std::string>& schedule_id) {
    // No id names every schedule's runs; a chat of no schedule is never a run.
    for (const auto& c : app.store.all<dom::AgentSession>(Table::Sessions))
        if (c.unread && c.scheduleId && (!schedule_id || c.scheduleId == schedule_id))
            app.edit_session(c.id, [](dom::AgentSession& x) { x.unread = false; });
}

} // namespace mgd::schedules
