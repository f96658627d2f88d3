#include "mgd/agents/report_queue.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "mgd/agents/host_turns.hpp"
#include "mgd/app/app.hpp"
#include "mgd/core/beside_app.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::report_queue {

namespace dom = mg_proto::domain;
using store::Table;

namespace {

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::agents::report_queue"); }

// Reports for one chat arrive from several tasks (the end of its own turn, reports of other chats):
// each read and its write happen under this lock, so no call loses another's groups.
std::mutex queue_mutex;

// The chats whose held reports met an error when they were delivered, with that error; they wait
// for the chat's next turn instead of a reset. One table per App; under queue_mutex.
using FailedDeliveries = std::map<std::string, std::string, std::less<>>;
FailedDeliveries& failed_deliveries(app::App& app) { return core::beside_app<FailedDeliveries>(app); }

// Appends the groups to the chat's record, made when missing; the record as stored.
QueuedReports append_locked(app::App& app, std::string_view chat_id,
                            const std::vector<std::vector<std::string>>& reports, std::int64_t resets_at) {
    auto record = app.store.get<QueuedReports>(Table::QueuedReports, chat_id);
    if (!record) {
        record = QueuedReports{std::string(chat_id), resets_at, reports};
    } else {
        record->reports.insert(record->reports.end(), reports.begin(), reports.end());
        record->resetsAt = std::max(record->resetsAt, resets_at);
    }
    app.store.put(Table::QueuedReports, chat_id, *record);
    return *record;
}

void queue_locked(app::App& app, std::string_view chat_id, const std::vector<std::vector<std::string>>& reports,
                  std::int64_t resets_at) {
    auto record = append_locked(app, chat_id, reports, resets_at);
    // A chat at its session limit answered, so its agent runs: the reset is what they wait for.
    auto& failed = failed_deliveries(app);
    if (auto it = failed.find(chat_id); it != failed.end())
        failed.erase(it);
    log()->info("holding reports until the session limit resets session={} count={}", chat_id,
                record.reports.size());
}

} // namespace

void send_reports(app::App& app, std::string_view chat_id, const std::vector<std::string>& texts,
                  std::vector<std::vector<std::string>> groups, std::string summary) {
    host_turns::send_report(app, chat_id, texts, std::move(groups), std::move(summary));
}

std::string delivery_summary(std::size_t groups) {
    return "Delivered " + std::to_string(groups) + (groups == 1 ? " report" : " reports") +
           " held at the session limit";
}

std::optional<std::int64_t> held_until(app::App& app, const dom::AgentSession& chat) {
    if (auto record = app.store.get<QueuedReports>(Table::QueuedReports, chat.id))
        return record->resetsAt;
    if (chat.limitRetry && chat.limitRetry->resetsAt > store::now())
        return chat.limitRetry->resetsAt;
    return std::nullopt;
}

std::vector<Held> held(app::App& app) {
    std::vector<Held> out;
    auto records = app.store.all<QueuedReports>(Table::QueuedReports);
    std::lock_guard lock(queue_mutex);
    const auto& failed = failed_deliveries(app);
    for (auto& record : records)
        if (!failed.contains(record.sessionId))
            out.push_back(Held{std::move(record.sessionId), record.resetsAt});
    return out;
}

std::optional<std::string> delivery_error(app::App& app, std::string_view chat_id) {
    std::lock_guard lock(queue_mutex);
    auto& failed = failed_deliveries(app);
    auto it = failed.find(chat_id);
    if (it == failed.end())
        return std::nullopt;
    if (!app.store.get<QueuedReports>(Table::QueuedReports, chat_id)) {
        failed.erase(it);
        return std::nullopt;
    }
    return it->second;
}

std::string kept_notice(std::size_t groups, std::string_view error) {
    return "Holding " + std::to_string(groups) + (groups == 1 ? " report" : " reports") +
           " until this chat runs again: " + std::string(error);
}

void keep(app::App& app, std::string_view chat_id, const std::vector<std::vector<std::string>>& reports,
          const std::string& error) {
    QueuedReports record;
    {
        std::lock_guard lock(queue_mutex);
        record = append_locked(app, chat_id, reports, store::now());
        failed_deliveries(app).insert_or_assign(std::string(chat_id), error);
    }
    log()->warn("holding reports until the chat runs again session={} count={} error={}", chat_id,
                record.reports.size(), error);
    app.sessions.notice(app, chat_id, kept_notice(reports.size(), error));
}

void queue(app::App& app, std::string_view chat_id, const std::vector<std::vector<std::string>>& reports,
           std::int64_t resets_at) {
    {
        std::lock_guard lock(queue_mutex);
        queue_locked(app, chat_id, reports, resets_at);
    }
    app.sleeper.wake();
}

void deliver(app::App& app, std::string_view chat_id) {
    std::lock_guard lock(queue_mutex);
    auto record = app.store.get<QueuedReports>(Table::QueuedReports, chat_id);
    if (!record)
        return;
    log()->info("delivering reports held at the session limit session={} count={}", chat_id, record->reports.size());
    std::vector<std::string> texts{std::string(delivery_heading)};
    for (const auto& group : record->reports)
        texts.insert(texts.end(), group.begin(), group.end());
    send_reports(app, chat_id, texts, record->reports, delivery_summary(record->reports.size()));
    app.store.remove(Table::QueuedReports, chat_id);
    auto& failed = failed_deliveries(app);
    if (auto it = failed.find(chat_id); it != failed.end())
        failed.erase(it);
}

void hand_over(app::App& app, std::string_view old_id, std::string_view new_id) {
    {
        std::lock_guard lock(queue_mutex);
        auto record = app.store.get<QueuedReports>(Table::QueuedReports, old_id);
        if (!record)
            return;
        // The successor holds them before the old chat lets go, so a failure loses nothing.
        queue_locked(app, new_id, record->reports, record->resetsAt);
        app.store.remove(Table::QueuedReports, old_id);
    }
    app.sleeper.wake();
}

} // namespace mgd::agents::report_queue
