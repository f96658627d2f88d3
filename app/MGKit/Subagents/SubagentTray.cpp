#include "MGKit/Subagents/SubagentTray.hpp"

#include <QDateTime>

#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Transcript/EntryTexts.hpp"

namespace mgkit {

namespace {

// The first line of a text, trimmed, cut at 300 characters.
QString firstLine(const std::string& text) {
    auto s = qs(text).trimmed();
    if (auto nl = s.indexOf(QLatin1Char('\n')); nl >= 0) s = s.left(nl).trimmed() + QStringLiteral(" \u2026");
    if (s.size() > 300) s = s.left(300) + QStringLiteral("\u2026");
    return s;
}

QString promptLine(const std::vector<PromptContent>& content) {
    std::string out;
    for (const auto& part : content)
        if (const auto* t = std::get_if<mg_proto::domain::prompt::Text>(&part)) out += (out.empty() ? "" : " ") + t->text;
    return firstLine(out);
}

} // namespace

SubagentLine subagentLine(const ChatEntry& entry) {
    return std::visit(
        [](const auto& e) -> SubagentLine {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, entry::User> || std::is_same_v<T, entry::DeclinedPrompt>)
                return {QStringLiteral("user"), promptLine(e.content)};
            else if constexpr (std::is_same_v<T, entry::Assistant>)
                return {QStringLiteral("assistant"), firstLine(e.text)};
            else if constexpr (std::is_same_v<T, ThoughtEntry>)
                return {QStringLiteral("thought"), firstLine(e.text)};
            else if constexpr (std::is_same_v<T, ToolCallEntry>)
                return {QStringLiteral("tool"), ToolCallText::title(e, std::nullopt)};
            else if constexpr (std::is_same_v<T, entry::ToolGroup>)
                return {QStringLiteral("tool"), ToolRunText::headline(std::span<const ToolCallEntry>(e.calls))};
            else if constexpr (std::is_same_v<T, SubagentEntry>)
                return {QStringLiteral("subagent"), qs(e.title)};
            else if constexpr (std::is_same_v<T, MediaEntry>)
                return {QStringLiteral("media"), qs(e.mimeType)};
            else if constexpr (std::is_same_v<T, entry::Plan>)
                return {QStringLiteral("plan"), e.steps.empty() ? QString() : firstLine(e.steps.front().content)};
            else if constexpr (std::is_same_v<T, PermissionEntry>)
                return {QStringLiteral("card"), qs(e.toolTitle)};
            else if constexpr (std::is_same_v<T, QuestionEntry>)
                return {QStringLiteral("card"), firstLine(e.message)};
            else if constexpr (std::is_same_v<T, TerminalAskEntry>)
                return {QStringLiteral("card"), qs(e.title)};
            else
                return {QStringLiteral("notice"), firstLine(e.text)};
        },
        entry.value());
}

SubagentTray::SubagentTray(QObject* parent)
    : SessionBoundModel(parent),
      chips_(new ViewRows({QStringLiteral("subagentId"), QStringLiteral("title"), QStringLiteral("summary"),
                           QStringLiteral("stateText"), QStringLiteral("stateMark"), QStringLiteral("isRunning"),
                           QStringLiteral("elapsed"), QStringLiteral("expanded")},
                          this)),
      detailRows_(new ViewRows({QStringLiteral("entryId"), QStringLiteral("kind"), QStringLiteral("text")}, this)) {
    connect(this, &SessionBoundModel::inputsChanged, this, [this] {
        disconnect(journalWatch_);
        if (host()) {
            journalWatch_ = connect(host(), &HostModel::journalsChanged, this, &SubagentTray::refresh);
            connect(host(), &HostModel::journalsWithEarlierChanged, this, &SubagentTray::changed, Qt::UniqueConnection);
            connect(host(), &HostModel::journalStartsChanged, this, &SubagentTray::changed, Qt::UniqueConnection);
        }
        refresh();
    });
}

void SubagentTray::refresh() {
    // Another chat starts from nothing.
    if (trayChat_ != sessionId()) {
        trayChat_ = sessionId();
        tray_.reset();
        lastUserId_.reset();
        loadingFor_.reset();
        loadFailed_ = false;
    }
    entries_ = {};
    if (host()) {
        const auto& journals = host()->journals();
        if (auto it = journals.find(sessionId()); it != journals.end()) entries_ = folding_.entries(it->second);
    }
    // A new prompt of the person begins a turn.
    std::optional<std::string> lastUser;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->isUser()) {
            lastUser = it->id();
            break;
        }
    if (!entries_.empty() && entries_.back().isUser() && lastUser != lastUserId_) tray_.startTurn(entries_);
    lastUserId_ = lastUser;
    rebuild();
}

void SubagentTray::rebuild() {
    shown_ = tray_.shown(entries_);
    detail_ = nullptr;
    if (const auto& expanded = tray_.expandedId())
        for (const auto& s : shown_)
            if (s.id == *expanded) {
                detail_ = &s;
                break;
            }
    const auto now = nowMs();
    std::vector<ViewRows::Item> chips;
    bool ticking = false;
    for (const auto& s : shown_) {
        chips.push_back({qs(s.id),
                         {qs(s.id), qs(s.title), qs(s.summary()), stateText(s), stateMark(s), s.isRunning(),
                          elapsedText(s, now), tray_.expandedId() == s.id}});
        ticking = ticking || !s.finishedAt;
    }
    chips_->sync(std::move(chips));
    std::vector<ViewRows::Item> rows;
    if (detail_)
        for (const auto& e : detail_->entries) {
            auto line = subagentLine(e);
            rows.push_back({qs(e.id()), {qs(e.id()), line.kind, line.text}});
        }
    detailRows_->sync(std::move(rows));
    if (detail_ && loadingFor_ != detail_->id) loadStart();
    emit changed();
    // Elapsed times of running sub-agents move on every second.
    timer_ = ticking ? clock().after(std::chrono::seconds(1), [this] { rebuild(); }) : nullptr;
}

QString SubagentTray::expandedIdText() const { return tray_.expandedId() ? qs(*tray_.expandedId()) : QString(); }
QString SubagentTray::detailTitle() const { return detail_ ? qs(detail_->title) : QString(); }
QString SubagentTray::detailDescription() const {
    return detail_ && detail_->description ? qs(*detail_->description) : QString();
}

QString SubagentTray::detailEmptyText() const {
    if (!detail_ || !detail_->entries.empty()) return {};
    return detail_->isRunning() ? QStringLiteral("Starting\u2026") : QStringLiteral("No activity");
}

bool SubagentTray::showsEarlier() const {
    return detail_ && host() && !loadFailed_ && !host()->holdsJournal(sessionId(), detail_->startSeq);
}

void SubagentTray::loadStart() {
    if (!detail_ || !host()) return;
    loadingFor_ = detail_->id;
    loadFailed_ = false;
    const auto generation = ++loadGeneration_;
    QPointer<SubagentTray> self(this);
    auto task = host()->loadJournal(sessionId(), detail_->startSeq);
    finishLoad(self, std::move(task), generation);
}

QCoro::Task<void> SubagentTray::finishLoad(QPointer<SubagentTray> self, QCoro::Task<void> load, std::uint64_t generation) {
    bool failed = false;
    try {
        co_await std::move(load);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self || self->loadGeneration_ != generation) co_return;
    if (failed != self->loadFailed_) {
        self->loadFailed_ = failed;
        emit self->changed();
    }
}

void SubagentTray::retryLoad() {
    loadingFor_.reset();
    rebuild();
}

void SubagentTray::toggle(const QString& id) {
    tray_.toggle(id.toStdString());
    rebuild();
}

void SubagentTray::dismiss(const QString& id) {
    for (const auto& s : shown_)
        if (qs(s.id) == id) {
            tray_.dismiss(s);
            break;
        }
    rebuild();
}

void SubagentTray::open(const QString& id) {
    tray_.open(id.toStdString());
    rebuild();
}

void SubagentTray::collapse() {
    tray_.setExpandedId(std::nullopt);
    rebuild();
}

void SubagentTray::stopExpanded() {
    if (!detail_) return;
    perform([id = detail_->id](HostModel& h, std::string s) { return h.cancelSubagent(std::move(s), id); }, false);
}

} // namespace mgkit
