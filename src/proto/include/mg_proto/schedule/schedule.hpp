#pragma once
// A stored schedule: the user's settings and what the daemon keeps about its runs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg_proto/domain/attachment.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/schedule/check.hpp"
#include "mg_proto/schedule/settings.hpp"

namespace mg_proto::schedule {

struct Schedule {
    std::string id;
    ScheduleSettings settings;
    std::int64_t createdAt = 0;
    std::optional<std::int64_t> lastRunAt;
    std::optional<std::int64_t> nextRunAt; // none while disabled or archived
    std::optional<std::string> lastRunSessionId;
    std::optional<std::string> lastError;
    std::optional<std::int64_t> archivedAt;
    std::optional<std::string> archivedByRun;
    std::vector<domain::Attachment> attachments; // of the prompt's image and file parts, in prompt order
    std::optional<ScheduleCheckResult> lastCheck;
    bool checkFailureUnseen = false;

    static constexpr std::string_view json_name = "Schedule";
    static auto json_fields() {
        using namespace json::fields;
        return std::tuple{required("id", &Schedule::id),
                          required("settings", &Schedule::settings),
                          required("createdAt", &Schedule::createdAt),
                          optional("lastRunAt", &Schedule::lastRunAt),
                          optional("nextRunAt", &Schedule::nextRunAt),
                          optional("lastRunSessionId", &Schedule::lastRunSessionId),
                          optional("lastError", &Schedule::lastError),
                          optional("archivedAt", &Schedule::archivedAt),
                          optional("archivedByRun", &Schedule::archivedByRun),
                          required("attachments", &Schedule::attachments),
                          optional("lastCheck", &Schedule::lastCheck),
                          required("checkFailureUnseen", &Schedule::checkFailureUnseen)};
    }
    friend bool operator==(const Schedule&, const Schedule&) = default;
};

} // namespace mg_proto::schedule
