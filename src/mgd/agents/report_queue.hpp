#pragma once
// Orchestration reports held while a chat is at its session limit, one record per chat, until the
// limit resets; then delivered together, oldest first, as one prompt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mg_proto/domain/session.hpp"
#include "mg_proto/json.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::report_queue {

// The document of "queued_reports", keyed by the chat's id. Each group is the texts of one report.
struct QueuedReports {
    std::string sessionId;
    std::int64_t resetsAt = 0;
    std::vector<std::vector<std::string>> reports;

    static constexpr std::string_view json_name = "QueuedReports";
    static auto json_fields() {
        using namespace mg_proto::json::fields;
        return std::tuple{required("sessionId", &QueuedReports::sessionId),
                          required("resetsAt", &QueuedReports::resetsAt),
                          required("reports", &QueuedReports::reports)};
    }
    friend bool operator==(const QueuedReports&, const QueuedReports&) = default;
};

inline constexpr std::string_view delivery_heading =
    "[The host held these reports while this chat was at its Claude session limit and delivers them together now, "
    "oldest first.]";

// Orchestration reports as one prompt turn of the chat: `texts` are its parts, `groups` the reports
// it carries (held again when the turn meets the session limit), `summary` what the journal shows.
void send_reports(app::App& app, std::string_view chat_id, const std::vector<std::string>& texts,
                  std::vector<std::vector<std::string>> groups, std::string summary);

// "Delivered 3 reports held at the session limit".
std::string delivery_summary(std::size_t groups);

// Until when reports for the chat wait: the held record's reset (even a past one, so later reports
// line up behind the held ones), else a future reset of the chat's limit retry, else none.
std::optional<std::int64_t> held_until(app::App& app, const mg_proto::domain::AgentSession& chat);

// A chat's held reports and the reset they wait for.
struct Held {
    std::string chat_id;
    std::int64_t resets_at = 0;
};
// Every chat's reports held for a reset, in store order, for the sleep planner. Reports kept after
// a failed delivery are not among them: they go with the chat's next turn (or, after a restart of
// the host, are tried once more at their reset).
std::vector<Held> held(app::App& app);

// Why the chat's held reports wait when it is not a session limit: the error their delivery met.
std::optional<std::string> delivery_error(app::App& app, std::string_view chat_id);

// Appends the groups to the chat's record (made when missing), keeping the later reset, and wakes
// the sleeper.
void queue(app::App& app, std::string_view chat_id, const std::vector<std::vector<std::string>>& reports,
           std::int64_t resets_at);
// Keeps reports whose delivery failed with `error` (the chat's agent could not take them) until the
// chat's next turn ends, and says so in the chat and in the log.
void keep(app::App& app, std::string_view chat_id, const std::vector<std::vector<std::string>>& reports,
          const std::string& error);
// "Holding 2 reports until this chat runs again: {error}".
std::string kept_notice(std::size_t groups, std::string_view error);
// Sends the chat's held reports as one report prompt; nothing without a record. The record is
// removed only once the prompt is in the chat's channel, so a failed send keeps the reports.
void deliver(app::App& app, std::string_view chat_id);
// Moves the old chat's held reports to the new chat, merged after what it holds.
void hand_over(app::App& app, std::string_view old_id, std::string_view new_id);

} // namespace mgd::agents::report_queue
