// What the editor form shows: its fixed texts, the entries of its pickers and the rows of its
// weekday toggles and check report, all read from the draft and the chosen host as they are now.
#include "MGKit/Records/ClaudeAccounts.hpp"
#include "MGKit/Records/Projects.hpp"
#include "MGKit/Schedules/ScheduleEditorModel.hpp"
#include "MGKit/Schedules/ScheduleText.hpp"

namespace mgkit {

namespace {

// One picker entry. `value` is the text that the matching setter of the model takes back, and
// `title` is what the user reads, so a title can be reworded freely while a value cannot.
QVariantMap option_entry(const QString& value, const QString& title) {
    return {{QStringLiteral("value"), value}, {QStringLiteral("title"), title}};
}

QString text(const std::string& s) { return QString::fromStdString(s); }

} // namespace

QString ScheduleEditorModel::title() const {
    return isNew() ? QStringLiteral("New Schedule") : QStringLiteral("Edit Schedule");
}
QString ScheduleEditorModel::saveTitle() const { return isNew() ? QStringLiteral("Create") : QStringLiteral("Save"); }

// Reads no field of the draft, so the map stays the same while the form is edited. Two keys may
// carry the same words, as "on" and "dayOn" do; they are separate entries, and changing one leaves
// the other alone.
QVariantMap ScheduleEditorModel::texts() {
    namespace T = ScheduleText;
    return {{QStringLiteral("name"), QStringLiteral("Name")},
            {QStringLiteral("namePrompt"), QStringLiteral("Nightly dependency check")},
            {QStringLiteral("enabled"), QStringLiteral("Enabled")},
            {QStringLiteral("prompt"), QStringLiteral("Prompt")},
            {QStringLiteral("promptPlaceholder"), QStringLiteral("What each run asks the agent")},
            {QStringLiteral("attach"), QStringLiteral("Attach files")},
            {QStringLiteral("where"), QStringLiteral("Where")},
            {QStringLiteral("host"), QStringLiteral("Host")},
            {QStringLiteral("project"), QStringLiteral("Project")},
            {QStringLiteral("runsIn"), QStringLiteral("Runs in")},
            {QStringLiteral("basedOn"), QStringLiteral("Based on")},
            {QStringLiteral("workspace"), QStringLiteral("Workspace")},
            {QStringLiteral("agentSection"), QStringLiteral("Agent")},
            {QStringLiteral("agent"), QStringLiteral("Agent")},
            {QStringLiteral("account"), ClaudeAccountText::account},
            {QStringLiteral("when"), QStringLiteral("When")},
            {QStringLiteral("runs"), T::runs},
            {QStringLiteral("at"), QStringLiteral("At")},
            {QStringLiteral("unit"), QStringLiteral("Unit")},
            {QStringLiteral("onlyBetween"), T::onlyBetween},
            {QStringLiteral("from"), QStringLiteral("From")},
            {QStringLiteral("to"), QStringLiteral("To")},
            {QStringLiteral("on"), QStringLiteral("On")},
            {QStringLiteral("dayOn"), QStringLiteral("On")},
            {QStringLiteral("dayOff"), QStringLiteral("Off")},
            {QStringLiteral("check"), T::check},
            {QStringLiteral("checkToggle"), T::checkToggle},
            {QStringLiteral("checkCommand"), T::checkCommand},
            {QStringLiteral("checkCommandPrompt"), T::checkCommandPrompt},
            {QStringLiteral("checkTimeout"), T::checkTimeout},
            {QStringLiteral("testCheck"), T::testCheck},
            {QStringLiteral("checkFootnote"), T::checkFootnote},
            {QStringLiteral("newRuns"), T::newRuns},
            {QStringLiteral("keepRuns"), T::keepRuns},
            {QStringLiteral("runsFootnote"), T::newRunsFootnote + QLatin1Char(' ') + T::keepRunsFootnote},
            {QStringLiteral("stdout"), QStringLiteral("stdout")},
            {QStringLiteral("stderr"), QStringLiteral("stderr")},
            {QStringLiteral("cancel"), QStringLiteral("Cancel")},
            {QStringLiteral("increase"), QStringLiteral("Increase")},
            {QStringLiteral("decrease"), QStringLiteral("Decrease")},
            {QStringLiteral("hour"), QStringLiteral("Hour")},
            {QStringLiteral("minute"), QStringLiteral("Minute")}};
}

// Gives the same texts as the values in targetChoices(), and setTargetKind() compares with them
// too. The three must change together: the setter takes a text it does not know for "workspace".
QString ScheduleEditorModel::targetKindText() const {
    return targetKind == TargetKind::newWorktree ? QStringLiteral("newWorktree") : QStringLiteral("workspace");
}
// Pairs with frequencyChoices() and setFrequencyKind(), where a text other than "every" means
// daily.
QString ScheduleEditorModel::frequencyKindText() const {
    return frequencyKind == FrequencyKind::every ? QStringLiteral("every") : QStringLiteral("daily");
}
// Does two jobs: it is the value that unitChoices() and setIntervalUnit() use, and it is also put
// into sentences by intervalLabel() and problem(). Changing the words here therefore changes both.
QString ScheduleEditorModel::intervalUnitText() const {
    return intervalUnit == IntervalUnit::hours ? QStringLiteral("hours") : QStringLiteral("minutes");
}
// An interval of 90 in minutes reads "Every 90 minutes".
QString ScheduleEditorModel::intervalLabel() const {
    return QStringLiteral("Every ") + QString::number(interval) + QLatin1Char(' ') + intervalUnitText();
}
QString ScheduleEditorModel::newRunsText() const {
    return newRuns == ScheduleNewRuns::Read ? QStringLiteral("read") : QStringLiteral("unread");
}

// Hosts without a project are missing here, because hosts() leaves them out: a schedule needs a
// project to run in.
QVariantList ScheduleEditorModel::hostChoices() const {
    QVariantList out;
    for (auto* h : hosts()) out << option_entry(text(h->id()), h->hostNameText());
    return out;
}

// The order is that of projects(), by title. The id is the value, so two projects with the same
// label can still be told apart.
QVariantList ScheduleEditorModel::projectChoices() const {
    QVariantList out;
    for (const auto& p : projects()) out << option_entry(text(p.id), label(p));
    return out;
}

QVariantList ScheduleEditorModel::targetChoices() {
    return {option_entry(QStringLiteral("workspace"), QStringLiteral("A workspace")),
            option_entry(QStringLiteral("newWorktree"), ScheduleText::newWorktree)};
}

// The main workspace leads the list, as workspaces() puts it first; the first entry is also the
// one resetTarget() picks.
QVariantList ScheduleEditorModel::workspaceChoices() const {
    QVariantList out;
    for (const auto& w : workspaces()) out << option_entry(text(w.id), mgkit::title(w));
    return out;
}

QVariantList ScheduleEditorModel::branchChoices() const {
    // The empty value stands for no base ref, and setBaseRef() turns it back into nullopt. This
    // entry is there even while no branches are loaded, so the picker is not empty.
    QVariantList out{option_entry(QString(), QStringLiteral("Default branch"))};
    for (const auto& b : branches_) out << option_entry(text(b.name), text(b.name));
    return out;
}

QVariantList ScheduleEditorModel::agentChoices() const {
    QVariantList out;
    for (const auto& a : agents()) out << option_entry(text(a.id), text(a.name));
    return out;
}

// Empty without a host. The tag goes into the draft unchanged through setAccountId(), and
// settings() leaves the account out of the record when that text is empty.
QVariantList ScheduleEditorModel::accountChoices() const {
    QVariantList out;
    if (auto* h = host())
        for (const auto& c : choices(h->claudeAccounts()))
            out << option_entry(ClaudeAccountText::tag(c.accountId), c.title);
    return out;
}

// Builds one picker for each option of the chosen agent, with its entries and the selected row
// together. setConfigValue() therefore emits choicesChanged as well as changed: the selection is
// part of this list.
QVariantList ScheduleEditorModel::configPickers() const {
    QVariantList out;
    for (const auto& option : configOptions()) {
        QVariantList items{option_entry(QString(), QStringLiteral("Default"))};
        // Row 0 is "Default", so the option's own values start at row 1. With the values low,
        // medium and high and "medium" stored, the index is 2; chooseConfig() takes the one off
        // again. The index stays 0 when nothing is stored for the option or the stored value is
        // not among those offered.
        int index = 0;
        const auto chosen = configValues.find(option.id);
        for (std::size_t i = 0; i < option.options.size(); ++i) {
            items << option_entry(text(option.options[i].value), text(option.options[i].name));
            if (chosen != configValues.end() && chosen->second == option.options[i].value) index = int(i) + 1;
        }
        out << QVariantMap{{QStringLiteral("id"), text(option.id)},
                           {QStringLiteral("name"), text(option.name)},
                           {QStringLiteral("objectName"), QStringLiteral("schedule-config-") + text(option.id)},
                           {QStringLiteral("choices"), items},
                           {QStringLiteral("index"), index}};
    }
    return out;
}

QVariantList ScheduleEditorModel::frequencyChoices() {
    return {option_entry(QStringLiteral("daily"), QStringLiteral("Daily")),
            option_entry(QStringLiteral("every"), QStringLiteral("At an interval"))};
}

QVariantList ScheduleEditorModel::unitChoices() {
    return {option_entry(QStringLiteral("minutes"), QStringLiteral("minutes")),
            option_entry(QStringLiteral("hours"), QStringLiteral("hours"))};
}

QVariantList ScheduleEditorModel::newRunsChoices() {
    return {option_entry(QStringLiteral("unread"), mgkit::title(ScheduleNewRuns::Unread)),
            option_entry(QStringLiteral("read"), mgkit::title(ScheduleNewRuns::Read))};
}

// The keys "windowStart" and "windowEnd" are the names setTime() knows; it takes any other name
// for the daily time.
QVariantMap ScheduleEditorModel::times() const {
    const auto time = [](const ClockTime& t) {
        return QVariantMap{{QStringLiteral("hour"), t.hour}, {QStringLiteral("minute"), t.minute}};
    };
    return {{QStringLiteral("daily"), time(dailyAt)},
            {QStringLiteral("windowStart"), time(windowStart)},
            {QStringLiteral("windowEnd"), time(windowEnd)}};
}

// Holds only what does not change about a day. Whether it is on comes from weekdaysOn(), which
// walks allWeekdays() too, so entry i of both lists is the same day. The "day" text is the one
// that toggle() looks up.
QVariantList ScheduleEditorModel::weekdayToggles() {
    QVariantList out;
    for (auto d : allWeekdays())
        out << QVariantMap{{QStringLiteral("day"), dayName(d)},
                           {QStringLiteral("initial"), initial(d)},
                           {QStringLiteral("shortName"), shortName(d)},
                           {QStringLiteral("objectName"), QStringLiteral("schedule-weekday-") + dayName(d)}};
    return out;
}

QVariantList ScheduleEditorModel::weekdaysOn() const {
    QVariantList out;
    for (auto d : allWeekdays()) out << weekdays.contains(d);
    return out;
}

// Keeps the first `lines` lines and marks the cut: with a limit of 2, "a\nb\nc" becomes "a\nb…".
// Output within the limit comes back unchanged. The text after a final newline counts as a line,
// even when it is empty.
QString ScheduleEditorModel::cutOutput(const QString& output, int lines) {
    const auto all = output.split(QLatin1Char('\n'));
    if (all.size() <= lines) return output;
    return all.mid(0, lines).join(QLatin1Char('\n')) + QStringLiteral("\u2026");
}

// An empty map means there is no report to show. setHostId() and setCheckCommand() drop the
// report, so one made for an earlier host or command does not stay on the form.
QVariantMap ScheduleEditorModel::checkReportView() const {
    if (!checkReport_) return {};
    const auto& r = *checkReport_;
    // A missing exit code counts as a failure, just as 1 does; only 0 gives false.
    return {{QStringLiteral("summary"), reportSummary(r)},
            // Only a clean exit reads as success; a timeout does not enter the colour.
            {QStringLiteral("isFailure"), !(r.exitCode && *r.exitCode == 0)},
            {QStringLiteral("stdout"), cutOutput(QString::fromStdString(r.stdout_))},
            {QStringLiteral("stderr"), cutOutput(QString::fromStdString(r.stderr_))}};
}

} // namespace mgkit
