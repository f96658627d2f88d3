#include "mgd/rpc/schedules.hpp"

#include "mgd/app/app.hpp"
#include "mgd/inbox/inbox.hpp"
#include "mgd/schedule_checks/checks.hpp"
#include "mgd/schedules/operations.hpp"
#include "mgd/schedules/removal.hpp"
#include "mgd/schedules/runner.hpp"

namespace mgd::rpc::schedules {

namespace ops = mgd::schedules;
using K = RequestKind;

Reply schedules_list(Call& call) { co_return ok(ops::list(*call.app)); }

Reply schedule_create(Call& call) {
    const auto& settings = call.params<K::ScheduleCreate>().settings;
    co_await ops::validate_with_git(*call.app, settings);
    co_return ok(ops::create(*call.app, settings));
}

Reply schedule_update(Call& call) {
    const auto& p = call.params<K::ScheduleUpdate>();
    co_await ops::validate_with_git(*call.app, p.settings);
    co_return ok(co_await ops::update(*call.app, p.scheduleId, p.settings));
}

Reply schedule_archive(Call& call) {
    const auto& p = call.params<K::ScheduleArchive>();
    co_return ok(ops::archive(*call.app, p.scheduleId, p.bySessionId));
}

Reply schedule_check_seen(Call& call) {
    co_return ok(ops::check_seen(*call.app, call.params<K::ScheduleCheckSeen>().scheduleId));
}

Reply schedule_delete(Call& call) {
    co_await ops::delete_schedule(*call.app, call.params<K::ScheduleDelete>().scheduleId);
    co_return none();
}

Reply schedule_mark_runs_read(Call& call) {
    ops::mark_runs_read(*call.app, call.params<K::ScheduleMarkRunsRead>().scheduleId);
    co_return none();
}

Reply session_promote(Call& call) {
    ops::promote(*call.app, call.params<K::SessionPromote>().sessionId);
    co_return none();
}

Reply schedule_run_now(Call& call) {
    const auto& p = call.params<K::ScheduleRunNow>();
    auto chat = co_await ops::run_now(*call.app, p.scheduleId, p.skipCheck);
    co_return chat ? ok(*chat) : none();
}

Reply schedule_check_test(Call& call) {
    const auto& p = call.params<K::ScheduleCheckTest>();
    std::optional<std::uint64_t> connection;
    if (call.connection)
        connection = call.connection->id;
    co_return ok(co_await schedule_checks::test(*call.app, p.scheduleId, p.settings, connection));
}

Reply inbox_list(Call& call) { co_return ok(inbox::listed(*call.app)); }

Reply inbox_send(Call& call) {
    const auto& p = call.params<K::InboxSend>();
    co_return ok(inbox::send(*call.app, p.sessionId, p.title, p.body));
}

Reply inbox_mark_read(Call& call) {
    inbox::set_read(*call.app, call.params<K::InboxMarkRead>().messageId, true);
    co_return none();
}

Reply inbox_mark_unread(Call& call) {
    inbox::set_read(*call.app, call.params<K::InboxMarkUnread>().messageId, false);
    co_return none();
}

Reply inbox_mark_all_read(Call& call) {
    inbox::mark_all_read(*call.app);
    co_return none();
}

Reply inbox_remove(Call& call) {
    inbox::remove(*call.app, call.params<K::InboxRemove>().messageId);
    co_return none();
}

} // namespace mgd::rpc::schedules
