#include "mgd/agents/report_queue.hpp"

#include <algorithm>
#include <mutex>

#include "mgd/agents/session/turn.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::report_queue {

namespace dom = mg_proto::domain;
using store::Table;

namespace {

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::agents::report_queue"); }

// Reports for one chat arrive from several tasks (the end of its own turn, reports of other chats):
// each read and its write happen under this lock, so no call loses another's groups.
std::mutex queue_mutex;

void queue_locked(app::App& app, std::string_view chat_id, const std::vector<std::vector<std::string>>& reports,
                  std::int64_t resets_at) {
    auto record = app.store.get<QueuedReports>(Table::QueuedReports, chat_id);
    if (!record) {
        record = QueuedReports{std::string(chat_id), resets_at, reports};
    } else {
        record->reports.insert(record->reports.end(), reports.begin(), reports.end());
        record->resetsAt = std::max(record->resetsAt, resets_at);
    }
    app.store.put(Table::QueuedReports, chat_id, *record);
    log()->info("holding reports until the session limit resets session={} count={}", chat_id,
                record->reports.size());
}

} // namespace

void send_reports(app::App& app, std::string_view chat_id, const std::vector<std::string>& texts,
                  std::vector<std::vector<std::string>> groups, std::string summary) {
    app.sessions.send(app, chat_id,
                      session::command::Report{session::text_blocks(texts), std::move(groups), std::move(summary)});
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
    for (auto& record : app.store.all<QueuedReports>(Table::QueuedReports))
        out.push_back(Held{std::move(record.sessionId), record.resetsAt});
    return out;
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
