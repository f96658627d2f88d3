/*
 * Holds the draft of a schedule while it is edited and turns it into the settings record that a
 * host stores. The draft starts from defaults or from an existing schedule; setters change it and
 * emit `changed`, and a new host, project or agent also moves the choices below it. problem()
 * names the first thing that keeps the draft from being sent, settings() builds the record, and
 * save() creates or updates the schedule with it. Hosts, projects, workspaces and agents are
 * looked up by id on each call, and the watches on the hosts tell the form when to ask again.
 */
#include "MGKit/Schedules/ScheduleEditorModel.hpp"

#include <algorithm>

#include "MGKit/Client/HostConnectionError.hpp"
#include "MGKit/Directory/HostDirectory.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Records/StandardCompare.hpp"

namespace mgkit {

namespace sch = mg_proto::schedule;

// Starts a new schedule. The host asked for wins; without it, the first host that has projects is
// taken, and failing that the first host at all, so the draft has no host only when the directory
// is empty.
ScheduleEditorModel::ScheduleEditorModel(HostDirectory& directory, std::optional<std::string> host,
                                         std::optional<std::string> project, QObject* parent)
    : QObject(parent), directory_(directory), chips_(new ComposerChipsModel(this)),
      suggestions_(new SuggestionListModel(this)) {
    HostModel* chosen = host ? directory.host(*host) : nullptr;
    if (!chosen)
        for (auto* h : directory.hosts())
            if (!h->projects().empty()) {
                chosen = h;
                break;
            }
    if (!chosen && !directory.hosts().empty()) chosen = directory.hosts().front();
    if (chosen) {
        // projects() finds the host through `hostId`, so this must be set before the project is
        // chosen. A project id the host does not have falls back to the first project by title.
        hostId = chosen->id();
        if (project && chosen->projects().contains(*project)) projectId = *project;
        else if (const auto all = projects(); !all.empty()) projectId = all.front().id;
        const auto agents = chosen->agents();
        if (!agents.empty()) agentId = agents.front().id;
    }
    resetTarget();
    makeComposer({}, {});
    watchHosts();
}

// Fills the draft from a stored schedule. The ids are taken over without checking that the host
// still has them, so the lookups by id must cope with a project or workspace that is gone. The
// item's host must not be null.
ScheduleEditorModel::ScheduleEditorModel(HostDirectory& directory, const ScheduleItem& item, QObject* parent)
    : QObject(parent), directory_(directory), scheduleId_(item.schedule.id), chips_(new ComposerChipsModel(this)),
      suggestions_(new SuggestionListModel(this)) {
    const auto& s = item.schedule.settings;
    hostId = item.host->id();
    projectId = s.projectId;
    agentId = s.agentId;
    name = QString::fromStdString(s.name);
    const auto content = ComposerContent::fromPrompt(s.prompt, item.schedule.attachments);
    for (const auto& c : s.config) configValues[c.configId] = c.value;
    if (const auto* ws = std::get_if<sch::WorkspaceTarget>(&s.target)) {
        targetKind = TargetKind::workspace;
        workspaceId = ws->workspaceId;
    } else {
        targetKind = TargetKind::newWorktree;
        baseRef = std::get<sch::NewWorktreeTarget>(s.target).baseRef;
    }
    // An empty day list in the record stands for every day, so the initial set is left alone;
    // frequency() writes the same form back.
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
        // Whole hours are shown as hours: 120 minutes become 2 hours, while 90 stay 90 minutes. A
        // schedule saved as 60 minutes therefore opens as 1 hour.
        if (every.minutes % 60 == 0) {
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
    // The draft uses an empty string for "no account"; settings() turns it back into an absent
    // field.
    accountId = s.accountId.value_or(std::string());
    if (s.check) {
        checkEnabled = true;
        checkCommand = QString::fromStdString(s.check->command);
        checkTimeoutSecs = s.check->timeoutSecs;
    }
    // Must follow the assignment of `hostId`, since the composer gets its upload host when it is
    // made.
    makeComposer(content->text(), content->attachments());
    watchHosts();
}

ScheduleEditorModel::~ScheduleEditorModel() {
    // QObject drops connections only in its own destructor, after the members of this class are
    // gone. Disconnecting here keeps a host's signal from running a lambda on a half-destroyed
    // model.
    for (auto& c : hostWatches_) disconnect(c);
}

// The lists follow the hosts' live tables: any change there may change what the form offers.
void ScheduleEditorModel::watchHosts() {
    // Starts over each time, because hosts may have come or gone. A handle whose host has been
    // deleted is merely invalid, and disconnecting it does nothing.
    for (auto& c : hostWatches_) disconnect(c);
    hostWatches_.clear();
    // The lambda disconnects its own connection through watchHosts(); Qt allows that while the
    // slot is running.
    hostWatches_.push_back(connect(&directory_, &HostDirectory::hostsChanged, this, [this] {
        watchHosts();
        emit choicesChanged();
        emit changed();
    }));
    for (auto* h : directory_.hosts())
        for (auto signal : {&HostModel::projectsChanged, &HostModel::workspacesChanged, &HostModel::infoChanged,
                            &HostModel::claudeAccountsChanged, &HostModel::sessionCommandsChanged})
            hostWatches_.push_back(connect(h, signal, this, [this] {
                emit choicesChanged();
                emit changed();
            }));
}

// Replaces the composer as a whole, because its upload destination is given at construction. Used
// for the first composer as well as after a change of host.
void ScheduleEditorModel::makeComposer(const QString& text, ComposerModel::Uploads attachments) {
    auto* old = composer_;
    composer_ = new ComposerModel(UploadDestination{host(), std::nullopt}, Clock::system(), this);
    composer_->setText(text);
    composer_->setAttachments(std::move(attachments));
    // Connected after the text and attachments are set, so filling the composer does not count as
    // an edit.
    for (auto signal : {&ComposerModel::textChanged, &ComposerModel::attachmentsChanged, &ComposerModel::uploadsChanged,
                        &ComposerModel::stateChanged})
        connect(composer_, signal, this, &ScheduleEditorModel::changed);
    chips_->bind(composer_, nullptr);
    suggestions_->bind(composer_, host());
    suggestions_->setCommands(commands_);
    if (old) {
        // Uploads belong to the host they went to; what is still on its way there is stopped.
        for (const auto& u : old->attachments())
            if (u->state() == AttachmentUpload::State::uploading)
                if (auto* h = old->host()) h->cancelUpload(u);
        // Deletion waits for the event loop, which lets whoever still shows the old composer
        // switch over on composerChanged first.
        old->deleteLater();
        emit composerChanged();
    }
}

// Can be null, when there is no host or the chosen one has left the directory, so callers have to
// check. Looking it up each time avoids keeping a pointer to a host that may be deleted.
HostModel* ScheduleEditorModel::host() const { return directory_.host(hostId); }

// ---- choices ----

std::vector<HostModel*> ScheduleEditorModel::hosts() const {
    std::vector<HostModel*> out;
    for (auto* h : directory_.hosts())
        if (!h->projects().empty()) out.push_back(h);
    return out;
}

std::vector<Project> ScheduleEditorModel::projects() const {
    std::vector<Project> out;
    if (auto* h = host())
        for (const auto& [id, p] : h->projects()) out.push_back(p);
    // Projects whose titles compare equal keep the order of the host's table, so the list does not
    // shuffle between calls.
    std::stable_sort(out.begin(), out.end(),
                     [](const Project& a, const Project& b) { return standardCompare(mgkit::title(a), mgkit::title(b)) < 0; });
    return out;
}

std::optional<Project> ScheduleEditorModel::project() const {
    auto* h = host();
    if (!h) return std::nullopt;
    auto p = h->projects().find(projectId);
    if (p == h->projects().end()) return std::nullopt;
    return p->second;
}

std::vector<Workspace> ScheduleEditorModel::workspaces() const {
    auto* h = host();
    if (!h) return {};
    auto out = h->workspacesIn(projectId);
    // Moves the main workspace to the front and keeps the others in order: [a, main, b] becomes
    // [main, a, b].
    std::stable_partition(out.begin(), out.end(), [](const Workspace& w) { return w.isMain; });
    return out;
}

// A new worktree needs a git project; a project that cannot be found counts as none.
bool ScheduleEditorModel::canTargetNewWorktree() const {
    const auto p = project();
    return p && p->isGit;
}

std::vector<AgentDefinition> ScheduleEditorModel::agents() const {
    auto* h = host();
    return h ? h->agents() : std::vector<AgentDefinition>{};
}

std::vector<ConfigOption> ScheduleEditorModel::configOptions() const {
    auto* h = host();
    return h ? h->configOptions(agentId) : std::vector<ConfigOption>{};
}

bool ScheduleEditorModel::showsAccountPicker() const {
    auto* h = host();
    return h && !h->claudeAccounts().accounts.empty();
}

// ---- cascades ----

void ScheduleEditorModel::resetTarget() {
    // Reads the workspaces through `projectId`, so the new project must be set before this runs.
    // The base ref and the branches belonged to the former project and are dropped.
    const auto list = workspaces();
    workspaceId = list.empty() ? std::nullopt : std::optional(list.front().id);
    baseRef.reset();
    branches_.clear();
    branchesAsked_.reset();
    // A git project keeps the kind of target the user chose; any other can only run in a
    // workspace.
    if (!canTargetNewWorktree()) targetKind = TargetKind::workspace;
}

// Moves the draft to another host and picks its first project and first agent. `hostId` changes
// first, because projects() and agents() read it. A host without agents leaves an empty agent id,
// which problem() reports.
void ScheduleEditorModel::setHostId(const QString& id) {
    const auto next = id.toStdString();
    if (next == hostId) return;
    hostId = next;
    checkReport_.reset();
    const auto list = projects();
    setProjectId(list.empty() ? QString() : QString::fromStdString(list.front().id));
    const auto agentList = agents();
    setAgentId(agentList.empty() ? QString() : QString::fromStdString(agentList.front().id));
    // The text stays; attachments went to the other host and cannot move with the draft.
    makeComposer(composer_->text(), {});
    reload();
    emit choicesChanged();
    emit changed();
}

void ScheduleEditorModel::setProjectId(const QString& id) {
    const auto next = id.toStdString();
    // Picking the same project again must not reset the workspace or base ref already chosen.
    if (next == projectId) return;
    projectId = next;
    resetTarget();
    reload();
    emit choicesChanged();
    emit changed();
}

void ScheduleEditorModel::setAgentId(const QString& id) {
    const auto next = id.toStdString();
    if (next == agentId) return;
    agentId = next;
    // The values are keyed by the options of the former agent; left in place, settings() would
    // send them along with the new one.
    configValues.clear();
    reload();
    emit choicesChanged();
    emit changed();
}

void ScheduleEditorModel::setCheckCommand(const QString& command) {
    if (command == checkCommand) return;
    checkCommand = command;
    // The report tells how the former command ran, so any edit to the text discards it.
    checkReport_.reset();
    emit changed();
}

// The length is passed along because a string view need not end in a null character.
QString ScheduleEditorModel::dayName(Weekday day) {
    const auto text = mg_proto::json::enum_text(day);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Tells whether the field really changed, so a form that writes back the value it has just been
// given causes no further signal. Both arguments must have exactly the same type, hence the casts
// and explicit optionals at the calls.
template <typename T>
static bool assign(T& field, T value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

void ScheduleEditorModel::setName(const QString& text) {
    if (assign(name, text)) emit changed();
}
void ScheduleEditorModel::setEnabled(bool on) {
    if (assign(enabled, on)) emit changed();
}
void ScheduleEditorModel::setTargetKind(const QString& kind) {
    const auto next = kind == QLatin1String("newWorktree") ? TargetKind::newWorktree : TargetKind::workspace;
    if (!assign(targetKind, next)) return;
    // Runs before `changed` is emitted, as in the other setters that reload.
    reload();
    emit changed();
}
void ScheduleEditorModel::setWorkspaceId(const QString& id) {
    // An empty id leaves no workspace, and target() then has no value while runs go to a
    // workspace.
    if (assign(workspaceId, id.isEmpty() ? std::nullopt : std::optional(id.toStdString()))) emit changed();
}
void ScheduleEditorModel::setBaseRef(const QString& ref) {
    if (assign(baseRef, ref.isEmpty() ? std::nullopt : std::optional(ref.toStdString()))) emit changed();
}
void ScheduleEditorModel::setAccountId(const QString& tag) {
    if (assign(accountId, tag.toStdString())) emit changed();
}
void ScheduleEditorModel::setFrequencyKind(const QString& kind) {
    if (assign(frequencyKind, kind == QLatin1String("every") ? FrequencyKind::every : FrequencyKind::daily)) emit changed();
}
void ScheduleEditorModel::setIntervalUnit(const QString& unit) {
    // Only the unit changes, not the number: 2 hours become 2 minutes.
    if (assign(intervalUnit, unit == QLatin1String("hours") ? IntervalUnit::hours : IntervalUnit::minutes)) emit changed();
}
void ScheduleEditorModel::setLimitsToWindow(bool on) {
    if (assign(limitsToWindow, on)) emit changed();
}
void ScheduleEditorModel::setNewRuns(const QString& value) {
    if (assign(newRuns, value == QLatin1String("read") ? ScheduleNewRuns::Read : ScheduleNewRuns::Unread)) emit changed();
}
void ScheduleEditorModel::setCheckEnabled(bool on) {
    if (assign(checkEnabled, on)) emit changed();
}

void ScheduleEditorModel::setConfigValue(const std::string& id, std::optional<std::string> value) {
    // Removing the entry is how an option returns to its default: settings() then sends nothing
    // for it.
    if (value) configValues[id] = *value;
    else configValues.erase(id);
    emit choicesChanged();
    emit changed();
}

// Takes the row of a picker from configPickers(): row 0 is "Default" and row 1 the first value. A
// row outside the list also means the default, and an unknown option id changes nothing.
void ScheduleEditorModel::chooseConfig(const QString& optionId, int index) {
    const auto id = optionId.toStdString();
    for (const auto& option : configOptions()) {
        if (option.id != id) continue;
        if (index <= 0 || index > int(option.options.size())) setConfigValue(id, std::nullopt);
        else setConfigValue(id, option.options[std::size_t(index - 1)].value);
        return;
    }
}

void ScheduleEditorModel::setTime(const QString& which, int hour, int minute) {
    // Keeps the time on the clock: 24 and 75 become 23:59.
    const ClockTime t{std::clamp(hour, 0, 23), std::clamp(minute, 0, 59)};
    ClockTime* field = which == QLatin1String("windowStart") ? &windowStart
                       : which == QLatin1String("windowEnd") ? &windowEnd
                                                              : &dailyAt;
    if (assign(*field, t)) emit changed();
}

void ScheduleEditorModel::setInterval(int value) {
    if (assign(interval, std::clamp<std::int64_t>(value, minInterval, maxInterval))) emit changed();
}
// Clamped before the cast, so that only a number within the limits is narrowed to int.
void ScheduleEditorModel::stepInterval(int by) { setInterval(int(std::clamp<std::int64_t>(interval + by, minInterval, maxInterval))); }

void ScheduleEditorModel::stepKeepRuns(int by) {
    // Added in 64 bits, since unsigned arithmetic would wrap: 1 and a step of -2 give -1, which is
    // raised to 1, not about four billion. At least one run is kept.
    const auto next = std::clamp<std::int64_t>(std::int64_t(keepRuns) + by, 1, UINT32_MAX);
    if (assign(keepRuns, std::uint32_t(next))) emit changed();
}

void ScheduleEditorModel::stepCheckTimeout(int direction) {
    // Only the sign of `direction` counts, and 0 steps up. The sum is signed, so stepping down
    // from a small timeout cannot wrap.
    const auto step = std::int64_t(checkTimeoutStep) * (direction < 0 ? -1 : 1);
    const auto next = std::clamp<std::int64_t>(std::int64_t(checkTimeoutSecs) + step, minCheckTimeout, maxCheckTimeout);
    if (assign(checkTimeoutSecs, std::uint32_t(next))) emit changed();
}

void ScheduleEditorModel::toggle(Weekday day) {
    // erase() returns how many it removed, so 0 means the day was off and is now added. The last
    // day can be turned off too; problem() objects to that where days matter.
    if (!weekdays.erase(day)) weekdays.insert(day);
    emit changed();
}

void ScheduleEditorModel::toggle(const QString& day) {
    for (auto d : allWeekdays())
        if (dayName(d) == day) return toggle(d);
}

// ---- validation and the record ----

std::optional<QString> ScheduleEditorModel::problem() const {
    // The checks run in a fixed order and the first that fails is the one shown; nullopt means
    // nothing stands in the way.
    if (name.trimmed().isEmpty()) return QStringLiteral("Name the schedule.");
    if (prompt().isEmpty()) return QStringLiteral("Write the prompt each run starts with.");
    if (!prompt().isUploaded()) return QStringLiteral("Wait for the attachments to upload, or remove those that failed.");
    if (agentId.empty()) return QStringLiteral("The host has no agent.");
    // Can only fail for a workspace target, as a new worktree always gives a value.
    if (!target()) return QStringLiteral("Pick the workspace the runs start in.");
    const bool every = frequencyKind == FrequencyKind::every;
    // The limits apply to the number in the chosen unit, not to minutes. Checked here as well as
    // in setInterval(), because a stored schedule is loaded without clamping.
    if (every && (interval < minInterval || interval > maxInterval))
        return QStringLiteral("Runs need an interval of %1 to %2 %3.")
            .arg(minInterval)
            .arg(maxInterval)
            .arg(intervalUnitText());
    // Only equal ends are refused; a window from 22:00 to 06:00 passes.
    if (every && limitsToWindow && windowStart == windowEnd)
        return QStringLiteral("Pick a window that ends at another time than it starts.");
    // An interval without a window does not use the days, so an empty set is accepted there.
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
    // All seven days are written as an empty list. An empty set would give the same list and so
    // mean every day, which is why problem() must refuse it first.
    if (weekdays.size() < 7) days.assign(weekdays.begin(), weekdays.end()); // the set runs Monday first
    if (frequencyKind == FrequencyKind::daily) return sch::DailyFrequency{dailyAt.text().toStdString(), days};
    // The record counts in minutes: 2 hours are sent as 120.
    const auto unit = intervalUnit == IntervalUnit::hours ? 60 : 1;
    // Out of range only for drafts with a problem, which are never sent.
    const auto minutes = static_cast<std::uint32_t>(std::clamp<std::int64_t>(interval * unit, 0, UINT32_MAX));
    std::optional<sch::ScheduleWindow> window;
    if (limitsToWindow) window = sch::ScheduleWindow{windowStart.text().toStdString(), windowEnd.text().toStdString(), days};
    return sch::EveryFrequency{minutes, window};
}

std::optional<sch::ScheduleCheck> ScheduleEditorModel::check() const {
    // Turning the check off leaves it out of the record, while the draft keeps the command and
    // timeout in case it is turned on again.
    if (!checkEnabled) return std::nullopt;
    return sch::ScheduleCheck{checkCommand.toStdString(), checkTimeoutSecs};
}

ScheduleSettings ScheduleEditorModel::settings() const {
    ScheduleSettings s;
    s.name = name.trimmed().toStdString();
    s.projectId = projectId;
    s.agentId = agentId;
    s.prompt = prompt().promptContent();
    for (const auto& [id, value] : configValues) s.config.push_back({id, value}); // the map runs by id
    // Lets the record be built from an unfinished draft too: with no workspace picked, the target
    // is a plain new worktree. problem() reports such a draft.
    s.target = target().value_or(sch::ScheduleTarget{sch::NewWorktreeTarget{}});
    s.frequency = frequency();
    s.newRuns = newRuns;
    s.keepRuns = keepRuns;
    s.check = check();
    s.enabled = enabled;
    if (!accountId.empty()) s.accountId = accountId;
    return s;
}

void ScheduleEditorModel::setError(QString message) {
    error_ = std::move(message);
    emit changed();
}

QCoro::Task<bool> ScheduleEditorModel::save() {
    // The model and the host can both be deleted while the request is under way, so both are held
    // by pointers that turn null.
    QPointer<ScheduleEditorModel> self(this);
    QPointer<HostModel> h(host());
    isSaving_ = true;
    emit changed();
    // Settings and id are copied before the wait, so edits made meanwhile do not alter what is
    // sent.
    const auto sent = settings();
    const auto id = scheduleId_;
    QString failure;
    std::optional<Schedule> saved;
    try {
        // Thrown inside the try so that a missing host is reported the same way as a failed
        // request.
        if (!h) throw HostConnectionError::closed();
        if (id) saved = co_await h->updateSchedule(*id, sent);
        else saved = co_await h->createSchedule(sent);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Once the model is gone no member may be touched; the result still goes to the caller.
    if (!self) co_return saved.has_value();
    isSaving_ = false;
    if (!saved) {
        setError(failure);
        co_return false;
    }
    // From now on the draft belongs to a stored schedule, so saving again updates it instead of
    // creating a second one.
    scheduleId_ = saved->id;
    emit changed();
    co_return true;
}

void ScheduleEditorModel::submit() {
    if (!canSave()) return;
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine and
    // outlive the wait, whereas captures would vanish with the temporary lambda. A failed save
    // emits no `saved`; its message is set by save() itself.
    [](QPointer<ScheduleEditorModel> self) -> QCoro::Task<void> {
        const bool ok = co_await self->save();
        if (ok && self) emit self->saved();
    }(this);
}

} // namespace mgkit
