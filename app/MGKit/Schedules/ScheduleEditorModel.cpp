#include "MGKit/Schedules/ScheduleEditorModel.hpp"

#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Directory/HostDirectory.hpp"

namespace mgkit {

namespace sch = mg_proto::schedule;

ScheduleEditorModel::ScheduleEditorModel(HostDirectory& directory, std::optional<std::string> host,
                                         std::optional<std::string> project)
    : directory_(directory) {
    HostModel* chosen = host ? directory.host(*host) : nullptr;
    if (!chosen)
        for (auto* h : directory.hosts())
            if (!h->projects().empty()) {
                chosen = h;
                break;
            }
    if (!chosen && !directory.hosts().empty()) chosen = directory.hosts().front();
    if (!chosen) return;
    hostId = chosen->id();
    if (project && chosen->projects().contains(*project)) setProject(*project);
    else if (!chosen->projects().empty()) setProject(chosen->projects().begin()->first);
    const auto agents = chosen->agents();
    if (!agents.empty()) agentId = agents.front().id;
}

ScheduleEditorModel::ScheduleEditorModel(HostDirectory& directory, const ScheduleItem& item)
    : directory_(directory), scheduleId_(item.schedule.id) {
    const auto& s = item.schedule.settings;
    hostId = item.host->id();
    projectId = s.projectId;
    agentId = s.agentId;
    name = QString::fromStdString(s.name);
    for (const auto& part : s.prompt)
        if (const auto* text = std::get_if<mg_proto::domain::prompt::Text>(&part)) {
            if (!promptText.isEmpty()) promptText += QLatin1Char('\n');
            promptText += QString::fromStdString(text->text);
        }
    for (const auto& c : s.config) configValues[c.configId] = c.value;
    if (const auto* ws = std::get_if<sch::WorkspaceTarget>(&s.target)) {
        targetKind = TargetKind::workspace;
        workspaceId = ws->workspaceId;
    } else {
        targetKind = TargetKind::newWorktree;
        baseRef = std::get<sch::NewWorktreeTarget>(s.target).baseRef;
    }
    const auto readDays = [this](const std::vector<Weekday>& days) {
        if (!days.empty()) weekdays = {days.begin(), days.end()};
    };
    if (const auto* daily = std::get_if<sch::DailyFrequency>(&s.frequency)) {
        frequencyKind = FrequencyKind::daily;
        dailyAt = ClockTime::read(QString::fromStdString(daily->at));
        readDays(daily->weekdays);
    } else {
        const auto& every = std::get<sch::EveryFrequency>(s.frequency);
        frequencyKind = FrequencyKind::every;
        if (every.minutes % 60 == 0 && every.minutes >= 60) {
            interval = every.minutes / 60;
            intervalUnit = IntervalUnit::hours;
        } else {
            interval = every.minutes;
        }
        if (every.window) {
            limitsToWindow = true;
            windowStart = ClockTime::read(QString::fromStdString(every.window->from));
            windowEnd = ClockTime::read(QString::fromStdString(every.window->to));
            readDays(every.window->weekdays);
        }
    }
    newRuns = s.newRuns;
    keepRuns = s.keepRuns;
    enabled = s.enabled;
    accountId = s.accountId.value_or(std::string());
    if (s.check) {
        checkEnabled = true;
        checkCommand = QString::fromStdString(s.check->command);
        checkTimeoutSecs = s.check->timeoutSecs;
    }
}

HostModel* ScheduleEditorModel::host() const { return directory_.host(hostId); }

void ScheduleEditorModel::setProject(const std::string& id) {
    if (id == projectId) return;
    projectId = id;
    workspaceId.reset();
    baseRef.reset();
    auto* h = host();
    if (!h) return;
    const auto workspaces = h->workspacesIn(id);
    if (!workspaces.empty()) workspaceId = workspaces.front().id;
    auto p = h->projects().find(id);
    if (targetKind == TargetKind::newWorktree && (p == h->projects().end() || !p->second.isGit))
        targetKind = TargetKind::workspace;
}

std::optional<QString> ScheduleEditorModel::problem() const {
    if (name.trimmed().isEmpty()) return QStringLiteral("Name the schedule.");
    if (promptText.trimmed().isEmpty()) return QStringLiteral("Write the prompt each run starts with.");
    if (agentId.empty()) return QStringLiteral("The host has no agent.");
    if (!target()) return QStringLiteral("Pick the workspace the runs start in.");
    const bool every = frequencyKind == FrequencyKind::every;
    if (every && (interval < minInterval || interval > maxInterval))
        return QStringLiteral("Runs need an interval of %1 to %2 %3.")
            .arg(minInterval)
            .arg(maxInterval)
            .arg(intervalUnit == IntervalUnit::hours ? QStringLiteral("hours") : QStringLiteral("minutes"));
    if (every && limitsToWindow && windowStart.text() == windowEnd.text())
        return QStringLiteral("Pick a window that ends at another time than it starts.");
    if ((!every || limitsToWindow) && weekdays.empty()) return QStringLiteral("Pick at least one day.");
    if (checkEnabled && checkCommand.trimmed().isEmpty())
        return QStringLiteral("Write the check's command, or turn the check off.");
    if (checkEnabled && checkTimeoutSecs == 0) return QStringLiteral("Give the check a timeout of at least a second.");
    return std::nullopt;
}

std::optional<sch::ScheduleTarget> ScheduleEditorModel::target() const {
    if (targetKind == TargetKind::newWorktree) return sch::NewWorktreeTarget{baseRef};
    if (!workspaceId) return std::nullopt;
    return sch::WorkspaceTarget{*workspaceId};
}

sch::ScheduleFrequency ScheduleEditorModel::frequency() const {
    std::vector<Weekday> days;
    if (weekdays.size() < 7) days.assign(weekdays.begin(), weekdays.end()); // the set runs Monday first
    if (frequencyKind == FrequencyKind::daily) return sch::DailyFrequency{dailyAt.text().toStdString(), days};
    const auto unit = intervalUnit == IntervalUnit::hours ? 60 : 1;
    // Out of range only for drafts with a problem, which are never sent.
    const auto minutes = static_cast<std::uint32_t>(std::clamp<std::int64_t>(interval * unit, 0, UINT32_MAX));
    std::optional<sch::ScheduleWindow> window;
    if (limitsToWindow) window = sch::ScheduleWindow{windowStart.text().toStdString(), windowEnd.text().toStdString(), days};
    return sch::EveryFrequency{minutes, window};
}

std::optional<sch::ScheduleCheck> ScheduleEditorModel::check() const {
    if (!checkEnabled) return std::nullopt;
    return sch::ScheduleCheck{checkCommand.toStdString(), checkTimeoutSecs};
}

ScheduleSettings ScheduleEditorModel::settings() const {
    ScheduleSettings s;
    s.name = name.trimmed().toStdString();
    s.projectId = projectId;
    s.agentId = agentId;
    if (const auto text = promptText.trimmed(); !text.isEmpty())
        s.prompt.push_back(mg_proto::domain::prompt::Text{text.toStdString()});
    for (const auto& [id, value] : configValues) s.config.push_back({id, value}); // the map runs by id
    s.target = target().value_or(sch::ScheduleTarget{sch::NewWorktreeTarget{}});
    s.frequency = frequency();
    s.newRuns = newRuns;
    s.keepRuns = keepRuns;
    s.check = check();
    s.enabled = enabled;
    if (!accountId.empty()) s.accountId = accountId;
    return s;
}

QCoro::Task<bool> ScheduleEditorModel::save() {
    std::weak_ptr<bool> alive = alive_;
    QPointer<HostModel> h(host());
    isSaving_ = true;
    const auto sent = settings();
    const auto id = scheduleId_;
    QString failure;
    std::optional<Schedule> saved;
    try {
        if (!h) throw HostConnectionError::closed();
        if (id) saved = co_await h->updateSchedule(*id, sent);
        else saved = co_await h->createSchedule(sent);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (alive.expired()) co_return saved.has_value();
    isSaving_ = false;
    if (!saved) {
        error_ = failure;
        co_return false;
    }
    scheduleId_ = saved->id;
    co_return true;
}

} // namespace mgkit
