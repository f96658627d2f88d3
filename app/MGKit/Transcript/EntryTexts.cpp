/*
 * Works out the words, symbol names, states and expansion of transcript rows from the entries
 * alone, keeping nothing between calls. A call's status string is first reduced to a ToolState, a
 * run's state is folded from those of its calls, and the set of background call ids is then laid
 * over either one. Durations go from milliseconds to seconds and through one shared formatter. An
 * empty optional means that the row has nothing to show in that place.
 */
#include "MGKit/Transcript/EntryTexts.hpp"

#include <algorithm>
#include <cmath>

#include <QJsonDocument>

#include "MGKit/Records/Coding.hpp"
#include "MGKit/Transcript/DurationText.hpp"

namespace mgkit {

namespace {

// The one test for a call still under way; the states, the spinner and a run's headline all rest
// on it, so a new active status has to be added here.
bool isActiveCall(const ToolCallEntry& call) { return call.status == "pending" || call.status == "in_progress"; }
} // namespace

ToolState ToolStates::of(const ToolCallEntry& call) {
    if (isActiveCall(call)) return ToolState::running;
    if (call.status == "failed") return ToolState::failed;
    // Any other status counts as completed, also one this code doesn't know.
    return ToolState::completed;
}

// A running call decides at once, but a failure only counts when no call is running: failed and
// in_progress give running, failed and completed give failed. An empty run is completed.
ToolState ToolStates::of(std::span<const ToolCallEntry> calls) {
    bool failed = false;
    for (const auto& c : calls) {
        const auto s = of(c);
        if (s == ToolState::running) return ToolState::running;
        failed = failed || s == ToolState::failed;
    }
    return failed ? ToolState::failed : ToolState::completed;
}

std::vector<ToolCallEntry> ToolStates::warmUpCalls() {
    std::vector<ToolCallEntry> out;
    int i = 0;
    // The last kind, "other", is not in the symbol table below, so the fallback symbol is covered
    // as well. The counter keeps the ids apart, from "warm-up-0" to "warm-up-8".
    for (const char* kind : {"read", "edit", "delete", "move", "search", "execute", "think", "fetch", "other"})
        out.push_back(ToolCallEntry::running("warm-up-" + std::to_string(i++), kind, kind));
    return out;
}

QString ToolStates::name(ToolState state) {
    switch (state) {
    case ToolState::running: return QStringLiteral("running");
    case ToolState::completed: return QStringLiteral("completed");
    case ToolState::failed: return QStringLiteral("failed");
    }
    return {};
}

QString ToolCallText::symbol(const ToolCallEntry& call) {
    static const std::pair<const char*, const char*> table[] = {
        {"read", "doc.text"},   {"edit", "pencil"},       {"delete", "trash"}, {"move", "arrow.right.doc.on.clipboard"},
        {"search", "magnifyingglass"}, {"execute", "terminal"}, {"think", "brain"}, {"fetch", "globe"},
    };
    for (const auto& [kind, name] : table)
        if (call.kind == kind) return QString::fromLatin1(name);
    // Only a kind missing from the table gets here, so an MCP tool of kind "read" keeps the
    // document symbol.
    return call.mcpTool() ? QStringLiteral("puzzlepiece.extension") : QStringLiteral("wrench.and.screwdriver");
}

QString ToolCallText::title(const ToolCallEntry& call, const std::optional<MGCallSummary>& summary) {
    return qs(summary ? summary->text : call.title);
}

// Built from the same text as the title, with the prefix telling a recognised call from the
// others; a changed summary text therefore changes the identifier too.
QString ToolCallText::identifier(const ToolCallEntry& call, const std::optional<MGCallSummary>& summary) {
    return summary ? QStringLiteral("mg-tool-") + qs(summary->text) : QStringLiteral("tool-call-") + qs(call.title);
}

QString ToolCallText::openIdentifier(const MGCallSummary& summary) { return QStringLiteral("mg-tool-open-") + qs(summary.text); }

std::optional<QString> ToolCallText::duration(const ToolCallEntry& call) {
    if (!call.finishedAt) return std::nullopt;
    const double seconds = static_cast<double>(*call.finishedAt - call.startedAt) / 1000.0;
    // Drops zero and also negative spans, as when the end is stamped before the start. A call from
    // 1000 to 3500 ms gives 2.5 seconds.
    if (!(seconds > 0)) return std::nullopt;
    return DurationText::format(seconds);
}

std::optional<QString> ToolCallText::commandLine(const ToolCallEntry& call) {
    // The input's kind is checked before it is indexed by key below.
    if (call.toolName != ToolCallEntry::bashTool || call.rawInput.kind() != JSONValue::Case::Object) return std::nullopt;
    auto command = call.rawInput["command"].string();
    if (!command) return std::nullopt;
    return QStringLiteral("$ ") + qs(*command);
}

std::optional<QString> ToolCallText::rawInput(const ToolCallEntry& call) {
    if (!call.contents.empty() || call.rawInput.kind() != JSONValue::Case::Object) return std::nullopt;
    return prettyJSON(call.rawInput);
}

QString ToolCallText::prettyJSON(const JSONValue& value) {
    // Qt's documents keep object keys sorted and leave slashes as they are.
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(value.text()), &error);
    // Text that doesn't parse gives an empty string rather than an error.
    if (error.error != QJsonParseError::NoError || doc.isNull()) return {};
    // The indented form ends in a line break, which would show as an empty last line without the
    // trim.
    return QString::fromUtf8(doc.toJson(QJsonDocument::Indented)).trimmed();
}

ToolState ToolCallText::state(const ToolCallEntry& call, const std::set<std::string>& backgroundCalls) {
    return backgroundCalls.contains(call.id) ? ToolState::running : ToolStates::of(call);
}

// The active check comes first, so a call that is both active and in the background shows the
// spinner; the background label waits until the call's own status is no longer active.
ToolCallText::Status ToolCallText::status(const ToolCallEntry& call, const std::set<std::string>& backgroundCalls) {
    if (isActiveCall(call)) return Status::spinner;
    if (backgroundCalls.contains(call.id)) return Status::background;
    return Status::none;
}

bool ToolRunText::isRunning(std::span<const ToolCallEntry> calls) {
    return std::any_of(calls.begin(), calls.end(), isActiveCall);
}

bool ToolRunText::hasBackgroundTask(std::span<const ToolCallEntry> calls, const std::set<std::string>& backgroundCalls) {
    return std::any_of(calls.begin(), calls.end(), [&](const ToolCallEntry& c) { return backgroundCalls.contains(c.id); });
}

// Adds up each call's own time, not the time passed on the clock: two calls of 2 seconds that ran
// side by side give 4. Calls still running add nothing, so the sum grows as they finish.
double ToolRunText::totalSeconds(std::span<const ToolCallEntry> calls) {
    double sum = 0;
    for (const auto& c : calls)
        if (c.finishedAt) sum += static_cast<double>(*c.finishedAt - c.startedAt) / 1000.0;
    return sum;
}

// Counts all calls, finished or not: with one of three still active it reads "Running 3 tools".
// Background tasks play no part in the wording.
QString ToolRunText::headline(std::span<const ToolCallEntry> calls) {
    const auto n = static_cast<qlonglong>(calls.size());
    return isRunning(calls) ? QStringLiteral("Running %1 tools").arg(n) : QStringLiteral("Used %1 tools").arg(n);
}

std::optional<QString> ToolRunText::duration(std::span<const ToolCallEntry> calls) {
    const double total = totalSeconds(calls);
    if (!(total > 0)) return std::nullopt;
    return DurationText::format(total);
}

ToolState ToolRunText::state(std::span<const ToolCallEntry> calls, const std::set<std::string>& backgroundCalls) {
    // A background task outweighs even a failed call in the run.
    return hasBackgroundTask(calls, backgroundCalls) ? ToolState::running : ToolStates::of(calls);
}

bool Expansion::toolCall(std::optional<bool> byUser, bool expandsEntries) { return byUser.value_or(expandsEntries); }

bool Expansion::toolRun(ToolRunHeader header, std::optional<bool> byUser, bool isOpen, bool expandsEntries) {
    // A run without a header has nothing to fold it by, so it is open whatever the user's choice
    // or the other flags say.
    if (header == ToolRunHeader::alone) return true;
    return byUser.value_or(isOpen || expandsEntries);
}

bool Expansion::thought(std::optional<bool> byUser, bool expandsEntries) { return byUser.value_or(expandsEntries); }

QString ThoughtText::label(const ThoughtEntry& thought, bool isThinking, std::int64_t nowMs) {
    if (isThinking) {
        // Held at zero in case nowMs lies before the start. With a start of 1000 and nowMs of 4100
        // this is 3.1 seconds.
        const double seconds = std::max(0.0, static_cast<double>(nowMs - thought.startedAt) / 1000.0);
        return QStringLiteral("Thinking ") + DurationText::format(seconds);
    }
    const double seconds = thought.seconds();
    if (seconds > 0) return QStringLiteral("Thought for ") + DurationText::format(seconds);
    return QStringLiteral("Thought");
}

QString PlanText::symbol(const std::string& status) {
    if (status == "completed") return QStringLiteral("checkmark.circle.fill");
    if (status == "in_progress") return QStringLiteral("circle.dotted.circle");
    // Any status other than the two above gets the empty circle.
    return QStringLiteral("circle");
}

QString NoticeText::symbol(NoticeKind kind) {
    switch (kind) {
    case NoticeKind::info: return QStringLiteral("info.circle");
    case NoticeKind::stopped: return QStringLiteral("stop.circle");
    case NoticeKind::error: return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

} // namespace mgkit
