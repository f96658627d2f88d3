#pragma once
// The draft of one schedule: new with its defaults, or read from a stored schedule. It keeps the
// fields of both targets and both timings at once, so switching back and forth loses nothing;
// only the chosen ones reach the settings. The first problem is told in the person's words; a
// saved new schedule keeps the id the host gave it, so saving again updates it.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Schedules/ScheduleTexts.hpp"
#include "mg_proto/domain/prompt.hpp"

namespace mgkit {

class HostDirectory;

class ScheduleEditorModel {
public:
    enum class TargetKind { workspace, newWorktree };
    enum class FrequencyKind { every, daily };
    enum class IntervalUnit { minutes, hours };
    static constexpr std::int64_t minInterval = 1, maxInterval = 999;

    // A new schedule on the host (or the first host with a project) and project given.
    ScheduleEditorModel(HostDirectory& directory, std::optional<std::string> hostId,
                        std::optional<std::string> projectId);
    // The draft of a stored schedule. Times are read tolerantly ("7:5") and written as "07:05".
    ScheduleEditorModel(HostDirectory& directory, const ScheduleItem& item);

    bool isNew() const { return !scheduleId_.has_value(); }
    const std::optional<std::string>& scheduleId() const { return scheduleId_; }
    HostModel* host() const;

    // The draft, edited directly.
    std::string hostId, projectId, agentId;
    QString name, promptText;
    std::map<std::string, std::string> configValues;
    TargetKind targetKind = TargetKind::workspace;
    std::optional<std::string> workspaceId, baseRef;
    FrequencyKind frequencyKind = FrequencyKind::daily;
    std::int64_t interval = 30;
    IntervalUnit intervalUnit = IntervalUnit::minutes;
    ClockTime dailyAt{9, 0}, windowStart{8, 0}, windowEnd{20, 0};
    bool limitsToWindow = false;
    std::set<Weekday> weekdays{allWeekdays().begin(), allWeekdays().end()};
    ScheduleNewRuns newRuns = ScheduleNewRuns::Unread;
    std::uint32_t keepRuns = defaultKeepRuns;
    bool enabled = true;
    std::string accountId; // empty: the host's main login
    bool checkEnabled = false;
    QString checkCommand;
    std::uint32_t checkTimeoutSecs = defaultCheckTimeoutSecs;

    // Picking another project drops the workspace; a project that is no git repository cannot
    // get new worktrees.
    void setProject(const std::string& id);

    std::optional<QString> problem() const;
    bool canSave() const { return !problem() && !isSaving_; }
    std::optional<mg_proto::schedule::ScheduleTarget> target() const;
    mg_proto::schedule::ScheduleFrequency frequency() const;
    std::optional<mg_proto::schedule::ScheduleCheck> check() const;
    ScheduleSettings settings() const;

    bool isSaving() const { return isSaving_; }
    const std::optional<QString>& error() const { return error_; }
    // True when the host took the draft; a failure goes to error() and leaves the draft as it is.
    QCoro::Task<bool> save();

private:
    HostDirectory& directory_;
    std::optional<std::string> scheduleId_;
    bool isSaving_ = false;
    std::optional<QString> error_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~ScheduleEditorModel() { *alive_ = false; }
    ScheduleEditorModel(const ScheduleEditorModel&) = delete;
    ScheduleEditorModel& operator=(const ScheduleEditorModel&) = delete;
};

} // namespace mgkit
