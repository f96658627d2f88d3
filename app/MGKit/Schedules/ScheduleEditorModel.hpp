#pragma once
// The draft of one schedule: new with its defaults, or read from a stored schedule. It keeps the
// fields of both targets and both timings at once, so switching back and forth loses nothing;
// only the chosen ones reach the settings. The first problem is told in the person's words; a
// saved new schedule keeps the id the host gave it, so saving again updates it.
//
// The setters run the cascades (another host picks its first project and agent and drops the
// prompt's attachments; another project resets the target; another agent drops the option
// values; another check command drops the report) and notify; writing a field directly does
// neither. Every list is read from the chosen host's live state on each call.
//
// Once activated by the form, the model loads the agent's slash commands and, while a new worktree
// is chosen, the project's branches, each time what they depend on changes. Every reply (branches,
// commands, a check test) is tagged with the key it was asked for and dropped once the draft has
// moved on from that key.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include "MGKit/Chat/ComposerChipsModel.hpp"
#include "MGKit/Chat/ComposerModel.hpp"
#include "MGKit/Chat/SuggestionListModel.hpp"
#include "MGKit/Directory/CrossHostItems.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Schedules/ScheduleText.hpp"
#include "MGKit/Schedules/ScheduleTexts.hpp"

namespace mgkit {

class HostDirectory;

class ScheduleEditorModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString saveTitle READ saveTitle CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    Q_PROPERTY(mgkit::ComposerModel* composer READ composer NOTIFY composerChanged)
    Q_PROPERTY(mgkit::ComposerChipsModel* chips READ chips CONSTANT)
    Q_PROPERTY(mgkit::SuggestionListModel* suggestions READ suggestions CONSTANT)

    Q_PROPERTY(QString name READ nameText WRITE setName NOTIFY changed)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(QString hostId READ hostIdText WRITE setHostId NOTIFY changed)
    Q_PROPERTY(bool showsHostPicker READ showsHostPicker NOTIFY choicesChanged)
    Q_PROPERTY(QVariantList hostChoices READ hostChoices NOTIFY choicesChanged)
    Q_PROPERTY(QString projectId READ projectIdText WRITE setProjectId NOTIFY changed)
    Q_PROPERTY(QVariantList projectChoices READ projectChoices NOTIFY choicesChanged)
    Q_PROPERTY(bool canTargetNewWorktree READ canTargetNewWorktree NOTIFY choicesChanged)
    Q_PROPERTY(QString targetKind READ targetKindText WRITE setTargetKind NOTIFY changed)
    Q_PROPERTY(QVariantList targetChoices READ targetChoices CONSTANT)
    Q_PROPERTY(QString workspaceId READ workspaceIdText WRITE setWorkspaceId NOTIFY changed)
    Q_PROPERTY(QVariantList workspaceChoices READ workspaceChoices NOTIFY choicesChanged)
    Q_PROPERTY(QString baseRef READ baseRefText WRITE setBaseRef NOTIFY changed)
    Q_PROPERTY(QVariantList branchChoices READ branchChoices NOTIFY choicesChanged)
    Q_PROPERTY(QString agentId READ agentIdText WRITE setAgentId NOTIFY changed)
    Q_PROPERTY(QVariantList agentChoices READ agentChoices NOTIFY choicesChanged)
    Q_PROPERTY(bool showsAccountPicker READ showsAccountPicker NOTIFY choicesChanged)
    Q_PROPERTY(QString accountId READ accountIdText WRITE setAccountId NOTIFY changed)
    Q_PROPERTY(QVariantList accountChoices READ accountChoices NOTIFY choicesChanged)
    Q_PROPERTY(QVariantList configPickers READ configPickers NOTIFY choicesChanged)
    Q_PROPERTY(QString frequencyKind READ frequencyKindText WRITE setFrequencyKind NOTIFY changed)
    Q_PROPERTY(QVariantList frequencyChoices READ frequencyChoices CONSTANT)
    Q_PROPERTY(QVariantMap times READ times NOTIFY changed)
    Q_PROPERTY(QString intervalLabel READ intervalLabel NOTIFY changed)
    Q_PROPERTY(QString intervalUnit READ intervalUnitText WRITE setIntervalUnit NOTIFY changed)
    Q_PROPERTY(QVariantList unitChoices READ unitChoices CONSTANT)
    Q_PROPERTY(bool limitsToWindow READ limitsWindow WRITE setLimitsToWindow NOTIFY changed)
    Q_PROPERTY(bool picksWeekdays READ picksWeekdays NOTIFY changed)
    Q_PROPERTY(QVariantList weekdayToggles READ weekdayToggles CONSTANT)
    Q_PROPERTY(QVariantList weekdaysOn READ weekdaysOn NOTIFY changed)
    Q_PROPERTY(QString newRuns READ newRunsText WRITE setNewRuns NOTIFY changed)
    Q_PROPERTY(QVariantList newRunsChoices READ newRunsChoices CONSTANT)
    Q_PROPERTY(QString keepRunsText READ keepRunsText NOTIFY changed)
    Q_PROPERTY(bool checkEnabled READ isCheckEnabled WRITE setCheckEnabled NOTIFY changed)
    Q_PROPERTY(QString checkCommand READ checkCommandText WRITE setCheckCommand NOTIFY changed)
    Q_PROPERTY(QString checkTimeoutText READ checkTimeoutText NOTIFY changed)
    Q_PROPERTY(bool canTestCheck READ canTestCheck NOTIFY changed)
    Q_PROPERTY(bool isTestingCheck READ isTestingCheck NOTIFY changed)
    Q_PROPERTY(QVariantMap checkReport READ checkReportView NOTIFY changed)
    Q_PROPERTY(QString problem READ problemText NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)

public:
    enum class TargetKind { workspace, newWorktree };
    enum class FrequencyKind { every, daily };
    enum class IntervalUnit { minutes, hours };
    static constexpr std::int64_t minInterval = 1, maxInterval = 999;
    static constexpr std::uint32_t minCheckTimeout = 1, maxCheckTimeout = 3600, checkTimeoutStep = 10;
    // Output of a check test shown per stream.
    static constexpr int reportLines = 20;

    // A new schedule on the host (or the first host with a project) and project given.
    ScheduleEditorModel(HostDirectory& directory, std::optional<std::string> hostId,
                        std::optional<std::string> projectId, QObject* parent = nullptr);
    // The draft of a stored schedule. Times are read tolerantly ("7:5") and written as "07:05".
    ScheduleEditorModel(HostDirectory& directory, const ScheduleItem& item, QObject* parent = nullptr);
    ~ScheduleEditorModel() override;

    bool isNew() const { return !scheduleId_.has_value(); }
    const std::optional<std::string>& scheduleId() const { return scheduleId_; }
    HostModel* host() const;
    // "New Schedule" or "Edit Schedule"; "Create" or "Save".
    QString title() const;
    QString saveTitle() const;
    static QVariantMap texts();

    // The prompt: its text and attachments, which upload to the chosen host.
    ComposerModel* composer() const { return composer_; }
    const ComposerContent& prompt() const { return composer_->content(); }
    ComposerChipsModel* chips() const { return chips_; }
    SuggestionListModel* suggestions() const { return suggestions_; }

    // The draft, edited directly (no cascade, no notification) or through the setters.
    std::string hostId, projectId, agentId;
    QString name;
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

    // ---- choices, from the chosen host as it is now ----
    std::vector<HostModel*> hosts() const;
    bool showsHostPicker() const { return isNew() && hosts().size() > 1; }
    // By shown name, digits by value, case ignored; stable.
    std::vector<Project> projects() const;
    std::optional<Project> project() const;
    // Main workspaces first.
    std::vector<Workspace> workspaces() const;
    bool canTargetNewWorktree() const;
    std::vector<AgentDefinition> agents() const;
    std::vector<ConfigOption> configOptions() const;
    bool picksWeekdays() const { return frequencyKind == FrequencyKind::daily || limitsToWindow; }
    const std::vector<GitBranch>& branches() const { return branches_; }
    const std::vector<AvailableCommand>& availableCommands() const { return commands_; }

    // ---- setters with their cascades ----
    void setHostId(const QString& id);
    void setProjectId(const QString& id);
    void setAgentId(const QString& id);
    void setCheckCommand(const QString& command);
    void setName(const QString& text);
    void setEnabled(bool on);
    void setTargetKind(const QString& kind);
    void setWorkspaceId(const QString& id);
    void setBaseRef(const QString& ref); // "" for the default branch
    void setAccountId(const QString& tag);
    void setFrequencyKind(const QString& kind);
    void setIntervalUnit(const QString& unit);
    void setLimitsToWindow(bool on);
    void setNewRuns(const QString& value);
    void setCheckEnabled(bool on);
    void setConfigValue(const std::string& id, std::optional<std::string> value);
    // "daily", "windowStart" or "windowEnd"; hours and minutes are clamped to a day.
    Q_INVOKABLE void setTime(const QString& which, int hour, int minute);
    Q_INVOKABLE void setInterval(int value);
    Q_INVOKABLE void stepInterval(int by);
    Q_INVOKABLE void stepKeepRuns(int by);
    // By ten seconds, within 1 to 3600.
    Q_INVOKABLE void stepCheckTimeout(int direction);
    Q_INVOKABLE void toggle(const QString& day);
    void toggle(Weekday day);
    // The option picker's entry: 0 is "Default".
    Q_INVOKABLE void chooseConfig(const QString& optionId, int index);

    // ---- validation and the record ----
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
    // The sheet's save step: nothing unless the draft can be saved; `saved` once the host took it.
    Q_INVOKABLE void submit();

    // ---- loading and the check test ----
    // The form is on screen: load what it shows, and again whenever that changes.
    Q_INVOKABLE void activate();
    QCoro::Task<void> loadBranches();
    QCoro::Task<void> loadCommands();
    bool canTestCheck() const { return checkEnabled && !problem() && !testingCheck_; }
    bool isTestingCheck() const { return testingCheck_; }
    const std::optional<ScheduleCheckReport>& checkReport() const { return checkReport_; }
    QCoro::Task<void> testCheck();
    Q_INVOKABLE void startCheckTest();

    // ---- for the views ----
    QString nameText() const { return name; }
    bool isEnabled() const { return enabled; }
    QString hostIdText() const { return QString::fromStdString(hostId); }
    QString projectIdText() const { return QString::fromStdString(projectId); }
    QString agentIdText() const { return QString::fromStdString(agentId); }
    QString targetKindText() const;
    QString workspaceIdText() const { return QString::fromStdString(workspaceId.value_or(std::string())); }
    QString baseRefText() const { return QString::fromStdString(baseRef.value_or(std::string())); }
    QString accountIdText() const { return QString::fromStdString(accountId); }
    bool showsAccountPicker() const;
    QString frequencyKindText() const;
    QString intervalUnitText() const;
    // "Every 30 minutes"; the unit is never made singular.
    QString intervalLabel() const;
    bool limitsWindow() const { return limitsToWindow; }
    QString newRunsText() const;
    QString keepRunsText() const { return QString::number(keepRuns); }
    bool isCheckEnabled() const { return checkEnabled; }
    QString checkCommandText() const { return checkCommand; }
    QString checkTimeoutText() const { return ScheduleText::seconds(checkTimeoutSecs); }
    QString problemText() const { return problem().value_or(QString()); }
    QString errorText() const { return error_.value_or(QString()); }

    // Picker entries {value, title}; option pickers {id, name, objectName, choices, index}.
    QVariantList hostChoices() const;
    QVariantList projectChoices() const;
    static QVariantList targetChoices();
    QVariantList workspaceChoices() const;
    QVariantList branchChoices() const;
    QVariantList agentChoices() const;
    QVariantList accountChoices() const;
    QVariantList configPickers() const;
    static QVariantList frequencyChoices();
    static QVariantList unitChoices();
    static QVariantList newRunsChoices();
    // {daily, windowStart, windowEnd}, each {hour, minute}.
    QVariantMap times() const;
    // One per day, Monday first: {day, initial, shortName, objectName}; and whether each is on.
    static QVariantList weekdayToggles();
    QVariantList weekdaysOn() const;
    // Empty without a report; else {summary, isFailure, stdout, stderr}, each stream cut to
    // reportLines lines.
    QVariantMap checkReportView() const;
    // "monday" … "sunday", as the records write them.
    static QString dayName(Weekday day);
    static QString cutOutput(const QString& text, int lines = reportLines);

signals:
    void changed();
    // What the pickers offer may have changed (another host, project or agent, new branches,
    // a change on a host).
    void choicesChanged();
    void composerChanged();
    void saved();

private:
    void watchHosts();
    // Resets the target after a project change: the first workspace, the default branch, no
    // branches, and a workspace target for a project that is no git repository.
    void resetTarget();
    void makeComposer(const QString& text, ComposerModel::Uploads attachments);
    void setError(QString message);
    // Starts the loads whose key has changed since they were asked, while the form is shown.
    void reload();
    std::string branchesKey() const { return hostId + '\n' + projectId; }
    std::string commandsKey() const { return hostId + '\n' + projectId + '\n' + agentId; }
    std::string checkKey() const;

    HostDirectory& directory_;
    std::optional<std::string> scheduleId_;
    ComposerModel* composer_ = nullptr;
    ComposerChipsModel* chips_;
    SuggestionListModel* suggestions_;
    std::vector<GitBranch> branches_;
    std::vector<AvailableCommand> commands_;
    std::optional<ScheduleCheckReport> checkReport_;
    bool testingCheck_ = false;
    bool isSaving_ = false;
    std::optional<QString> error_;
    bool active_ = false;
    // The keys the latest loads were asked for; a reply for another key is dropped.
    std::optional<std::string> branchesAsked_, commandsAsked_;
    std::uint64_t branchesAsk_ = 0, commandsAsk_ = 0;
    std::vector<QMetaObject::Connection> hostWatches_;
};

} // namespace mgkit
