/*
 * Deletes uploads past their age limit, in two passes that differ in directory, limit and the
 * exemption for listed files. A coroutine runs both passes through the offload helper, then sleeps
 * and starts over. Failures are caught at two levels: per record, so the rest of the pass goes on,
 * and per round, so the loop does.
 */
#include "mgd/attachments/cleanup.hpp"

#include <chrono>
#include <filesystem>
#include <set>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/schedule/schedule.hpp"
#include "mgd/app/app.hpp"
#include "mgd/attachments/upload_files.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/os/offload.hpp"

namespace mgd::attachments {

namespace fs = std::filesystem;
namespace dom = mg_proto::domain;
using store::Table;

namespace {

auto log() { return logging::get("mgd::attachments"); }

// Removes one record and its file; false (logged) when that failed, so the pass goes on.
bool remove_logged(app::App& app, const dom::Attachment& a) {
    try {
        remove(app, a.id);
        return true;
    } catch (const std::exception& e) {
        log()->warn("upload cleanup failed id={} error={}", a.id, e.what());
        return false;
    }
}

} // namespace

void remove_expired_uploads(app::App& app, std::int64_t now) {
    // With now at 2,592,005,000 the limit is 5,000: a record created at 4,999 goes, one created at
    // 5,000 stays.
    const std::int64_t limit = now - upload_expiry_ms;
    for (const auto& a : app.store.all<dom::Attachment>(Table::Attachments)) {
        if (a.createdAt >= limit || !lies_inside(a.path, app.paths.uploads()))
            continue;
        if (!remove_logged(app, a))
            continue;
        std::error_code ec;
        // This remove is not recursive, so a directory that still holds files stays, and the error
        // code keeps that from throwing.
        fs::remove(fs::path(a.path).parent_path(), ec); // only when empty
        log()->debug("expired upload removed id={}", a.id);
    }
}

void remove_abandoned_schedule_uploads(app::App& app, std::int64_t now) {
    // Ids of the attachments that schedules still name; these are kept whatever their age.
    std::set<std::string> listed;
    for (const auto& s : app.store.all<mg_proto::schedule::Schedule>(Table::Schedules))
        for (const auto& a : s.attachments)
            listed.insert(a.id);
    const std::int64_t limit = now - abandoned_schedule_upload_ms;
    for (const auto& a : app.store.all<dom::Attachment>(Table::Attachments)) {
        if (a.createdAt >= limit || !lies_inside(a.path, app.paths.schedule_uploads()) || listed.count(a.id))
            continue;
        if (remove_logged(app, a))
            log()->debug("abandoned schedule upload removed id={}", a.id);
    }
}

boost::asio::awaitable<void> run_cleanup(std::shared_ptr<app::App> app) {
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    for (;;) {
        // The pass holds its own shared pointer, which keeps the app alive while it runs.
        auto pass = [app] {
            const auto now = store::now();
            remove_expired_uploads(*app, now);
            remove_abandoned_schedule_uploads(*app, now);
        };
        try {
            co_await os::offload::run(std::move(pass));
        } catch (const std::exception& e) {
            log()->warn("upload cleanup failed error={}", e.what());
        }
        // The hour counts from the end of a pass, so two passes of this loop never overlap.
        timer.expires_after(std::chrono::seconds(3600));
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
}

} // namespace mgd::attachments
