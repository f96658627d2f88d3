/*
 * Follows one chat's journal and turns it into two row lists: the chips and the expanded
 * sub-agent's transcript. A journal change runs refresh, which folds the journal into entries and
 * handles a new chat or turn. Toggling, opening, dismissing and the one-second timer go straight
 * to rebuild, which works from the entries already held. It filters them through the tray model,
 * syncs both lists, starts a journal load if needed and emits changed. Since detail_ points into
 * shown_, the two must be renewed together.
 */
#include "MGKit/Subagents/SubagentTray.hpp"

#include <QDateTime>

#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/Coding.hpp"
#include "MGKit/Transcript/EntryDetails.hpp"
#include "MGKit/Transcript/EntryRoute.hpp"
#include "MGKit/Transcript/EntryTexts.hpp"

namespace mgkit {

SubagentTray::SubagentTray(QObject* parent)
    : SessionBoundModel(parent),
      chips_(new ViewRows({QStringLiteral("subagentId"), QStringLiteral("title"), QStringLiteral("summary"),
                           QStringLiteral("stateText"), QStringLiteral("stateMark"), QStringLiteral("isRunning"),
                           QStringLiteral("elapsed"), QStringLiteral("expanded")},
                          this)),
      detailRows_(new ViewRows({QStringLiteral("entryId"), QStringLiteral("view"), QStringLiteral("details"),
                                QStringLiteral("isStreaming"), QStringLiteral("isThinking")},
                               this)) {
    connect(this, &SessionBoundModel::inputsChanged, this, [this] {
        // This connection is dropped by its handle before a new one is made; otherwise binding to
        // the same host again would run refresh twice per change. The two below rely on
        // UniqueConnection for that.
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
    if (trayChat_ != sessionId() || trayHost_ != host()) {
        trayChat_ = sessionId();
        trayHost_ = host();
        // Its stamps are another holder's.
        folding_.forget();
        tray_.reset();
        lastUserId_.reset();
        loadingFor_.reset();
        loadFailed_ = false;
    }
    // Emptied first, so that a missing host or journal shows nothing instead of the previous
    // entries.
    entries_ = {};
    if (host()) {
        const auto& journals = host()->journals();
        if (auto it = journals.find(sessionId()); it != journals.end()) entries_ = folding_.entries(it->second, host()->journalStamp(sessionId()));
    }
    // A new prompt of the person begins a turn.
    std::optional<std::string> lastUser;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (it->isUser()) {
            lastUser = it->id();
            break;
        }
    // A turn starts only when the prompt is the last entry and its id is new. After u1, entries
    // ending in u2 start one; a later refresh that ends in the reply to u2 doesn't, nor does a
    // second refresh still ending in u2.
    if (!entries_.empty() && entries_.back().isUser() && lastUser != lastUserId_) tray_.startTurn(entries_);
    lastUserId_ = lastUser;
    rebuild();
}

void SubagentTray::rebuild() {
    shown_ = tray_.shown(entries_);
    // Replacing shown_ leaves the old pointer dangling, so it is looked up again. It stays null
    // when the expanded id isn't among the shown sub-agents, even though the model still remembers
    // that id.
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
    if (detail_) {
        std::set<std::string> background;
        if (host())
            if (auto it = host()->sessions().find(sessionId()); it != host()->sessions().end())
                background = backgroundToolCalls(it->second);
        auto summaries = [this](const ToolCallEntry& c) {
            return host() ? host()->mgSummary(c, sessionId()) : std::optional<MGCallSummary>();
        };
        for (const auto& e : detail_->entries) {
            const auto r = route(e, EntryFlags{});
            if (r.view == EntryView::nothing) continue;
            auto details = EntryDetails::of(e, r, background, summaries);
            // The thought's header, which a transcript row asks its transcript for.
            if (const auto* t = e.as<ThoughtEntry>())
                details[QStringLiteral("label")] = ThoughtText::label(*t, r.isThinking, now);
            rows.push_back({qs(e.id()), {qs(e.id()), viewName(r.view), details, r.isStreaming, r.isThinking}});
        }
    }
    detailRows_->sync(std::move(rows));
    // loadingFor_ keeps the id last asked for, so the rebuild on every tick doesn't ask for the
    // same pages again.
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

// True while the host lacks part of the journal back to the sub-agent's first sequence number,
// unless the last load failed.
bool SubagentTray::showsEarlier() const {
    return detail_ && host() && !loadFailed_ && !host()->holdsJournal(sessionId(), detail_->startSeq);
}

void SubagentTray::loadStart() {
    if (!detail_ || !host()) return;
    loadingFor_ = detail_->id;
    loadFailed_ = false;
    // Numbers the load so that a late end of an older one is ignored. If expanding A starts load 1
    // and expanding B load 2, the end of load 1 finds 2 here and leaves B's failure flag alone.
    const auto generation = ++loadGeneration_;
    QPointer<SubagentTray> self(this);
    auto task = host()->loadJournal(sessionId(), detail_->startSeq);
    finishLoad(self, std::move(task), generation);
}

// Static with a guarded pointer, because the load can outlast the tray. Nothing of the tray may be
// touched after the await until `self` and the generation have been checked.
QCoro::Task<void> SubagentTray::finishLoad(QPointer<SubagentTray> self, QCoro::Task<void> load, std::uint64_t generation) {
    bool failed = false;
    try {
        co_await std::move(load);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self || self->loadGeneration_ != generation) co_return;
    // loadStart has already cleared the flag, so a successful load emits nothing here.
    if (failed != self->loadFailed_) {
        self->loadFailed_ = failed;
        emit self->changed();
    }
}

void SubagentTray::retryLoad() {
    // Forgetting the id lets rebuild pass its load check again. loadStart then clears the failure
    // before rebuild emits changed, so views see both in one update.
    loadingFor_.reset();
    rebuild();
}

void SubagentTray::toggle(const QString& id) {
    tray_.toggle(id.toStdString());
    rebuild();
}

void SubagentTray::dismiss(const QString& id) {
    // The model needs the run's start time as well as its id, so the entry is looked up; an id
    // that isn't shown dismisses nothing.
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
    // The id is copied into the call because detail_ is reassigned by every rebuild.
    perform([id = detail_->id](HostModel& h, std::string s) { return h.cancelSubagent(std::move(s), id); }, false);
}

} // namespace mgkit
