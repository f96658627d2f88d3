// The transcript model's inputs, its rows and the build that turns the shown journal into them.
#include "MGKit/Transcript/ChatTranscriptModel.hpp"

#include <algorithm>
#include <cmath>

#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/EntryDetails.hpp"
#include "MGKit/Transcript/FreedMemory.hpp"
#include "MGKit/Transcript/TranscriptWindow.hpp"

namespace mgkit {

ChatTranscriptModel::ChatTranscriptModel(QObject* parent) : ChatTranscriptModel(Clock::system(), parent) {}

ChatTranscriptModel::ChatTranscriptModel(Clock& clock, QObject* parent)
    : QAbstractListModel(parent), clock_(clock), pacer_(new TranscriptPacer(clock, this)) {
    auto changed = [this] { refresh(); };
    connect(pacer_, &TranscriptPacer::pacingChanged, this, changed);
    connect(pacer_, &TranscriptPacer::isSteppingChanged, this, changed);
    connect(pacer_, &TranscriptPacer::shrinkStepChanged, this, changed);
}

ChatTranscriptModel::~ChatTranscriptModel() {
    end();
    // The chat closed: what its rows, documents and views held goes back to the system.
    FreedMemory::returnSoon(FreedMemory::Freed::Closed);
}

double ChatTranscriptModel::now() const { return static_cast<double>(clock_.now().count()) / 1000.0; }

std::shared_ptr<void> ChatTranscriptModel::after(double seconds, std::function<void()> fire) {
    return clock_.after(Clock::Duration(static_cast<Clock::Duration::rep>(seconds * 1000.0 + 0.5)), std::move(fire));
}

// ---- inputs ----

void ChatTranscriptModel::setHost(HostModel* host) {
    if (host_ == host) return;
    end();
    host_ = host;
    emit inputsChanged();
    begin();
}

void ChatTranscriptModel::setSessionId(const QString& id) {
    auto s = id.toStdString();
    if (s == sessionId_) return;
    end();
    sessionId_ = std::move(s);
    emit inputsChanged();
    begin();
}

void ChatTranscriptModel::setReveal(TranscriptReveal* reveal) {
    if (reveal_ == reveal) return;
    if (reveal_) disconnect(reveal_, nullptr, this, nullptr);
    reveal_ = reveal;
    if (reveal_) connect(reveal_, &TranscriptReveal::changed, this, [this] { consumeReveal(); });
    emit inputsChanged();
    consumeReveal();
}

void ChatTranscriptModel::setReduceMotion(bool on) {
    if (state_.reduceMotion == on) return;
    state_.reduceMotion = on;
    emit inputsChanged();
    refresh();
}

void ChatTranscriptModel::setScreenReader(bool on) {
    if (state_.screenReader == on) return;
    state_.screenReader = on;
    emit inputsChanged();
    refresh();
}

void ChatTranscriptModel::setNaturalHeight(qreal height) {
    if (naturalHeight_ == height) return;
    naturalHeight_ = height;
    refresh();
}

// ---- derived values ----

const AgentSession* ChatTranscriptModel::session() const {
    if (!host_) return nullptr;
    auto it = host_->sessions().find(sessionId_);
    return it == host_->sessions().end() ? nullptr : &it->second;
}

std::span<const JournalItem> ChatTranscriptModel::hostJournal() const {
    if (!host_) return {};
    auto it = host_->journals().find(sessionId_);
    return it == host_->journals().end() ? std::span<const JournalItem>{} : std::span<const JournalItem>(it->second);
}

std::span<const JournalItem> ChatTranscriptModel::journal() const {
    if (shownJournal_) return *shownJournal_;
    return hostJournal();
}

JournalStamp ChatTranscriptModel::journalStamp() const {
    if (shownJournal_) return shownStamp_;
    return host_ ? host_->journalStamp(sessionId_) : JournalStamp{};
}

bool ChatTranscriptModel::isPacing() const { return state_.pacesSteps() && !state_.isUserScrolling; }

double ChatTranscriptModel::stepDuration() const { return pacer_->stepDuration(); }

bool ChatTranscriptModel::isLoading() const {
    return !shownJournal_ && (!host_ || !host_->journals().contains(sessionId_));
}

bool ChatTranscriptModel::showsWork() const {
    const auto* s = session();
    if (s && s->activity == AgentActivity::Working) return true;
    if (!pacer_->pacing().showsWorking()) return false;
    auto lastSeq = [](std::span<const JournalItem> j) {
        return j.empty() ? std::nullopt : std::optional<std::int64_t>(j.back().seq);
    };
    return lastSeq(journal()) != lastSeq(hostJournal());
}

bool ChatTranscriptModel::keepsHeight() const {
    const auto* s = session();
    return state_.keepsHeight(s && s->activity == AgentActivity::Working);
}

TranscriptParking::Mode ChatTranscriptModel::parkingMode() const {
    return state_.parkingMode(showsWork(), pacer_->isStepping());
}

bool ChatTranscriptModel::showsAsleepBadge() const {
    const auto* s = session();
    return s && s->sleeping && s->activity == AgentActivity::Idle;
}

int ChatTranscriptModel::queuedPromptCount() const {
    const auto* s = session();
    return s ? static_cast<int>(s->queuedPrompts.size()) : 0;
}

bool ChatTranscriptModel::hasBackgroundTasks() const {
    const auto* s = session();
    return s && !s->backgroundTasks.empty();
}

bool ChatTranscriptModel::hasAlarms() const {
    const auto* s = session();
    return s && !s->alarms.empty();
}

QVariantList ChatTranscriptModel::workingActivities() const {
    // Only sub-agents, calls and groups run; the other rows are not copied.
    std::vector<ChatEntry> shown;
    for (const auto& r : rows_)
        if (r.entry.subagent() || r.entry.is<ToolCallEntry>() || r.entry.is<entry::ToolGroup>()) shown.push_back(r.entry);
    QVariantList out;
    for (const auto& a : ChatTranscript::workingActivities(shown)) {
        QVariantMap m{{QStringLiteral("id"), QString::fromStdString(a.id)}, {QStringLiteral("title"), QString::fromStdString(a.title)}};
        if (a.startedAt) m[QStringLiteral("startedAt")] = qlonglong(*a.startedAt);
        out.push_back(m);
    }
    return out;
}

// ---- rows ----

int ChatTranscriptModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> ChatTranscriptModel::roleNames() const {
    return {
        {RowIdRole, "rowId"},         {EntryIdRole, "entryId"},           {ViewRole, "view"},
        {IsLatestRole, "isLatest"},   {IsWorkingRole, "isWorking"},       {CanForkRole, "canFork"},
        {IsGroupOpenRole, "isGroupOpen"}, {IsGroupSpacedRole, "isGroupSpaced"}, {IsStreamingRole, "isStreaming"},
        {IsThinkingRole, "isThinking"}, {ForkSeqRole, "forkSeq"},         {AppearsRole, "appears"},
        {IsRevealedRole, "isRevealed"}, {DetailsRole, "details"}, {EstimatedHeightRole, "estimatedHeight"},
        {RowStateRole, "rowState"},
    };
}

QVariant ChatTranscriptModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const auto& r = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case RowIdRole: return QString::fromStdString(r.entry.rowId());
    case EntryIdRole: return QString::fromStdString(r.entry.id());
    case ViewRole: return viewName(r.route.view);
    case IsLatestRole: return r.isLatest;
    case IsWorkingRole: return r.isWorking;
    case CanForkRole: return r.canFork;
    case IsGroupOpenRole: return r.isGroupOpen;
    case IsGroupSpacedRole: return r.isGroupSpaced;
    case IsStreamingRole: return r.route.isStreaming;
    case IsThinkingRole: return r.route.isThinking;
    case ForkSeqRole: return r.route.forkSeq ? QVariant(qlonglong(*r.route.forkSeq)) : QVariant();
    case AppearsRole: return r.appears;
    case IsRevealedRole: return r.isRevealed;
    case EstimatedHeightRole: return r.estimatedHeight;
    case RowStateRole: {
        auto& state = rowStates_[r.entry.rowId()];
        if (!state) {
            auto* self = const_cast<ChatTranscriptModel*>(this);
            state = new TranscriptRowState(self);
            connect(state, &TranscriptRowState::measured, self,
                    [self, id = QString::fromStdString(r.entry.rowId())](double height) { self->rowMeasured(id, height); });
        }
        if (r.state != state) {
            r.state = state;
            writeState(*state, r);
        }
        return QVariant::fromValue(state);
    }
    case DetailsRole: {
        const auto* s = session();
        auto summaries = [this](const ToolCallEntry& c) {
            return host_ ? host_->mgSummary(c, sessionId_) : std::optional<MGCallSummary>();
        };
        return EntryDetails::of(r.entry, r.route, s ? backgroundToolCalls(*s) : std::set<std::string>{}, summaries);
    }
    default: return {};
    }
}

QString ChatTranscriptModel::thoughtLabel(const QString& rowId, qint64 nowMs) const {
    // By id rather than place: rows keep no place of their own, which every insert above them
    // would change. The thinking one is near the end.
    const auto id = rowId.toStdString();
    for (auto it = rows_.rbegin(); it != rows_.rend(); ++it)
        if (it->entry.rowId() == id) {
            const auto* t = it->entry.as<ThoughtEntry>();
            return t ? ThoughtText::label(*t, it->route.isThinking, nowMs) : QString();
        }
    return {};
}

namespace {

// Changes of neighbouring rows that name the same roles go out as one: the view's delegate model
// walks every row it holds for each change it hears, which a long chat's scroll step paid once
// per parked or unparked row.
class ChangedRuns {
public:
    explicit ChangedRuns(QAbstractListModel& model) : model_(model) {}
    ~ChangedRuns() { flush(); }
    void add(std::size_t row, QList<int> roles) {
        if (roles.empty()) return;
        if (count_ > 0 && row == first_ + count_ && roles == roles_) {
            ++count_;
            return;
        }
        flush();
        first_ = row;
        count_ = 1;
        roles_ = std::move(roles);
    }
    // Before rows are inserted or removed, which moves the places of those after them.
    void flush() {
        if (count_ == 0) return;
        emit model_.dataChanged(model_.index(int(first_)), model_.index(int(first_ + count_ - 1)), roles_);
        count_ = 0;
    }

private:
    QAbstractListModel& model_;
    std::size_t first_ = 0, count_ = 0;
    QList<int> roles_;
};

} // namespace

// Rows keep their place: a shared head and tail by row id are changed in place, the middle is
// replaced, so paging earlier entries in inserts rows at the top and streaming changes the last.
void ChatTranscriptModel::applyRows(std::span<const ChatEntry> entries, const std::uint64_t* versions,
                                    const std::function<RowFlags(const ChatEntry&, std::size_t)>& flagsOf, bool estimatesInserted) {
    const std::size_t oldN = rows_.size(), newN = entries.size();
    std::size_t head = 0;
    while (head < oldN && head < newN && rows_[head].entry.rowId() == entries[head].rowId()) ++head;
    std::size_t tail = 0;
    while (tail < oldN - head && tail < newN - head &&
           rows_[oldN - 1 - tail].entry.rowId() == entries[newN - 1 - tail].rowId())
        ++tail;
    auto versionAt = [versions](std::size_t i) { return versions ? versions[i] : std::uint64_t(0); };
    ChangedRuns changed(*this);
    auto update = [&](std::size_t i) { changed.add(i, updateRow(rows_[i], entries[i], versionAt(i), flagsOf(entries[i], i))); };
    for (std::size_t i = 0; i < head; ++i) update(i);
    changed.flush();
    const std::size_t oldMid = oldN - head - tail, newMid = newN - head - tail;
    if (oldMid > 0) {
        std::vector<std::string> gone;
        gone.reserve(oldMid);
        for (std::size_t i = head; i < head + oldMid; ++i) gone.push_back(rows_[i].entry.rowId());
        beginRemoveRows({}, int(head), int(head + oldMid - 1));
        rows_.erase(rows_.begin() + std::ptrdiff_t(head), rows_.begin() + std::ptrdiff_t(head + oldMid));
        endRemoveRows();
        for (const auto& id : gone) dropState(id);
    }
    if (newMid > 0) {
        // Only rows going in above rows already shown: those at the end are what the reader
        // looks at.
        std::optional<std::map<EntryView, double>> estimates;
        if (estimatesInserted && head == 0 && tail > 0) estimates = rowHeightEstimates();
        insertRows(entries, head, newMid, versions, flagsOf, estimates);
    }
    // The tail now starts at head + newMid in both lists.
    for (std::size_t i = head + newMid; i < newN; ++i) update(i);
}

void ChatTranscriptModel::insertRows(std::span<const ChatEntry> entries, std::size_t from, std::size_t count,
                                     const std::uint64_t* versions,
                                     const std::function<RowFlags(const ChatEntry&, std::size_t)>& flagsOf,
                                     const std::optional<std::map<EntryView, double>>& estimates) {
    std::vector<Row> fresh;
    fresh.reserve(count);
    for (std::size_t i = from; i < from + count; ++i) {
        Row r(entries[i]);
        r.version = versions ? versions[i] : 0;
        updateRow(r, entries[i], r.version, flagsOf(entries[i], i));
        if (estimates) {
            auto e = estimates->find(r.route.view);
            if (e == estimates->end()) e = estimates->find(EntryView::nothing);
            if (e != estimates->end()) {
                r.estimatedHeight = e->second;
                parking_.estimated(r.entry.rowId(), r.estimatedHeight);
            }
        }
        fresh.push_back(std::move(r));
    }
    beginInsertRows({}, int(from), int(from + count - 1));
    rows_.insert(rows_.begin() + std::ptrdiff_t(from), std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
    endInsertRows();
}

// The median, not the mean: most rows of a kind stand at one height, and one long reply (the
// turn just streamed) stood every reply of the page hundreds of pixels too tall, each moving the
// rows as it took its height in view.
std::map<EntryView, double> ChatTranscriptModel::rowHeightEstimates(std::optional<std::size_t> placedFrom) const {
    std::map<EntryView, std::vector<double>> heightsOf;
    const auto& heights = parking_.heights();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto& r = rows_[i];
        double height;
        if (placedFrom) {
            height = parking_.heightAt(*placedFrom + i);
            if (std::isnan(height)) continue;
        } else {
            auto h = heights.find(r.entry.rowId());
            if (h == heights.end()) continue;
            height = h->second;
        }
        for (auto view : {r.route.view, EntryView::nothing}) heightsOf[view].push_back(height);
    }
    std::map<EntryView, double> out;
    for (auto& [view, hs] : heightsOf) {
        const auto mid = hs.begin() + std::ptrdiff_t((hs.size() - 1) / 2);
        std::nth_element(hs.begin(), mid, hs.end());
        out[view] = *mid;
    }
    return out;
}

// The roles whose values changed. A row whose entry kept its folding number skips comparing the
// entry itself; a row whose flags alone changed names only those, so its entry view keeps its
// details (and its laid-out text) untouched.
QList<int> ChatTranscriptModel::updateRow(Row& row, const ChatEntry& entry, std::uint64_t version, const RowFlags& f) {
    const bool entryChanged = !(version != 0 && row.version == version) && !(row.entry == entry);
    if (entryChanged) row.entry = entry;
    row.version = version;
    const RowFlags old{row.isLatest, row.isWorking, row.canFork,      row.isGroupOpen,       row.isGroupSpaced,
                       row.isParked, row.appears,   row.isRevealed,   row.fadesStreamedText, row.parkedHeight,
                       row.heldHeight,  row.mediaReach};
    EntryRoute newRoute = row.route;
    const bool wasRouted = row.route.view != EntryView::nothing;
    if (entryChanged || !(old == f) || !wasRouted)
        newRoute = route(row.entry, EntryFlags{f.isLatest, f.isWorking, f.canFork, f.isGroupOpen, f.isGroupSpaced,
                                               f.fadesStreamedText});
    QList<int> roles;
    if (entryChanged || !(newRoute == row.route))
        roles = {EntryIdRole, ViewRole, IsStreamingRole, IsThinkingRole, ForkSeqRole, DetailsRole};
    auto flag = [&](bool changed, int role) {
        if (changed) roles.push_back(role);
    };
    flag(old.isLatest != f.isLatest, IsLatestRole);
    flag(old.isWorking != f.isWorking, IsWorkingRole);
    flag(old.canFork != f.canFork, CanForkRole);
    flag(old.isGroupOpen != f.isGroupOpen, IsGroupOpenRole);
    flag(old.isGroupSpaced != f.isGroupSpaced, IsGroupSpacedRole);
    flag(old.appears != f.appears, AppearsRole);
    flag(old.isRevealed != f.isRevealed, IsRevealedRole);
    // Parking and the media reach reach the view through the row's state object.
    // The streamed-text fade shows through the route, named above when it changed.
    row.isLatest = f.isLatest;
    row.isWorking = f.isWorking;
    row.canFork = f.canFork;
    row.isGroupOpen = f.isGroupOpen;
    row.isGroupSpaced = f.isGroupSpaced;
    row.isParked = f.isParked;
    row.appears = f.appears;
    row.isRevealed = f.isRevealed;
    row.fadesStreamedText = f.fadesStreamedText;
    row.parkedHeight = f.parkedHeight;
    row.heldHeight = f.heldHeight;
    row.mediaReach = f.mediaReach;
    row.route = std::move(newRoute);
    if (row.state) writeState(*row.state, row);
    return roles;
}

void ChatTranscriptModel::writeState(TranscriptRowState& state, const Row& row) {
    state.set(row.isParked, row.parkedHeight, row.heldHeight ? *row.heldHeight : -1.0, static_cast<int>(row.mediaReach));
}

// After the row's view is gone: the view is destroyed later, so the state is too.
void ChatTranscriptModel::dropState(const std::string& rowId) {
    auto it = rowStates_.find(rowId);
    if (it == rowStates_.end()) return;
    it->second->deleteLater();
    rowStates_.erase(it);
}

// ---- the build ----

void ChatTranscriptModel::refresh() {
    if (!begun_) return;
    if (refreshing_) {
        dirty_ = true;
        return;
    }
    refreshing_ = true;
    // A prompt queued or taken in moves the view to the bottom, where the queue shows.
    const int queued = queuedPromptCount();
    if (queuedCount_ && *queuedCount_ != queued) emit scrollRequested(QString::fromLatin1(bottomId), AnchorBottom, 0);
    queuedCount_ = queued;
    int guard = 0;
    do {
        dirty_ = false;
        pacingChanged();
        build();
        evaluateEarlierLoad();
    } while (dirty_ && ++guard < 8);
    refreshing_ = false;
    emit stateChanged();
    if (auto motion = std::pair(isPacing(), stepDuration()); motion != motion_) {
        motion_ = motion;
        emit motionChanged();
    }
}

void ChatTranscriptModel::pacingChanged() {
    const auto j = journal();
    PacingInput in{sessionId_,
                   j.size(),
                   j.empty() ? std::nullopt : std::optional<std::int64_t>(j.front().seq),
                   j.empty() ? std::nullopt : std::optional<std::int64_t>(j.back().seq),
                   state_.pages,
                   state_.pacesSteps(),
                   host_ ? host_->connections() : 0,
                   showsWork()};
    const auto stamp = journalStamp();
    if (pacingInput_ == in && pacedVersion_ == stamp.version) return;
    pacingInput_ = in;
    pacedVersion_ = stamp.version;
    const auto& all = folding_->entries(j, stamp);
    auto page = TranscriptWindow::page(all, state_.pages, state_.pageStartId);
    if (state_.pacesSteps()) {
        if (!state_.pageStartId && !page.empty()) state_.pageStartId = page.front().rowId();
    } else {
        state_.pageStartId.reset();
    }
    const int connection = host_ ? host_->connections() : 0;
    if (host_ && host_->isCreatedHere(sessionId_) && pacer_->pacing().key() != sessionId_) {
        pacer_->start(sessionId_);
        catchUp_.start(connection);
    }
    // Media rows near the screen get their pictures ready before the pacer reveals them; rows
    // after the last one the gate placed are new ones at the end, in view when pinned there.
    // Before the view has its height (a chat just opened) nothing is new.
    if (host_) {
        std::size_t fresh = page.size();
        if (parking_.viewportHeight > 0 && state_.isPinnedToBottom())
            while (fresh > 0 && !mediaGate_.judged(page[fresh - 1].rowId())) --fresh;
        const ChatEntry* firstFresh = page.data() + fresh;
        auto near = [this, firstFresh](const ChatEntry& e) {
            return &e >= firstFresh || mediaGate_.reach(e.rowId()) == MediaReach::bytes;
        };
        mediaPreload_.preload(page, TranscriptMediaPreload::of(host_), pacer_, near);
    }
    const bool caughtUp = catchUp_.paces(connection);
    const bool animated = caughtUp && state_.pacesSteps();
    std::span<const std::uint64_t> numbers;
    if (folding_->versions().size() == all.size() && !page.empty())
        numbers = std::span(folding_->versions()).subspan(std::size_t(page.data() - all.data()), page.size());
    pacer_->update(page, numbers, sessionId_, animated, in.isWorking);
}

void ChatTranscriptModel::build() {
    const auto& all = folding_->entries(journal(), journalStamp());
    const auto page = TranscriptWindow::page(all, state_.pages, state_.pageStartId);
    const auto shown = TranscriptWindow::shown(page, state_.builtScreenfuls);
    const bool work = showsWork();
    // Unpaced, the rows show the folded entries themselves, with their numbers; paced, the
    // pacer's copies of them, with the numbers of those it shows unchanged (0 for the others,
    // which are compared).
    std::span<const ChatEntry> entries = shown;
    const std::uint64_t* versions = nullptr;
    std::vector<std::uint64_t> pacedVersions;
    std::set<std::string> wholeOpen;
    const std::set<std::string>* openGroups = &wholeOpen;
    const std::set<std::string>* spacedGroups = &wholeOpen;
    if (state_.pacesSteps()) {
        const auto& paced = pacedShown(shown, all);
        entries = paced.entries;
        openGroups = &paced.openGroups;
        spacedGroups = &paced.spacedGroups;
        showsWorking_ = paced.showsWorking;
        if (folding_->versions().size() == all.size() && paced.sources.size() == entries.size() && !shown.empty()) {
            const auto* numbers = folding_->versions().data() + (shown.data() - all.data());
            pacedVersions.reserve(entries.size());
            for (auto from : paced.sources)
                pacedVersions.push_back(from >= 0 && std::size_t(from) < shown.size() ? numbers[from] : 0);
            versions = pacedVersions.data();
        }
    } else {
        if (auto latest = TranscriptPacing::latestGroup(shown)) wholeOpen.insert(*latest);
        static const std::set<std::string> none;
        spacedGroups = &none;
        showsWorking_ = work;
        if (folding_->versions().size() == all.size() && !shown.empty())
            versions = folding_->versions().data() + (shown.data() - all.data());
    }
    const auto latestId = ChatTranscript::latestId(entries);

    const auto mode = parkingMode();
    // Most builds show the rows of the last one: no copy of every row id then.
    const auto& known = parking_.rowIds();
    const bool sameRows = std::equal(known.begin(), known.end(), entries.begin(), entries.end(),
                                     [](const std::string& id, const ChatEntry& e) { return id == e.rowId(); });
    // Rows put in before the last build's (an earlier page): parking's rows were the model's.
    std::size_t prepended = 0;
    if (sameRows) {
        parking_.update(mode);
    } else {
        std::vector<std::string> rowIds;
        rowIds.reserve(entries.size());
        for (const auto& e : entries) rowIds.push_back(e.rowId());
        const auto before = parking_.update(std::move(rowIds), mode);
        if (before && *before > 0 && !rows_.empty() && rows_.size() + *before == entries.size() &&
            rows_.front().entry.rowId() == entries[*before].rowId() && rows_.back().entry.rowId() == entries.back().rowId())
            prepended = *before;
        if (before && *before > 0) {
            heightBeforePage_ = contentHeight_.value_or(-1);
            pageLaidOut_ = false;
        }
    }
    // Parking waits while the page comes in: its rows move every row below them at once here,
    // the view's scroll position only once it has laid them out and kept its place.
    holdParking();
    if (!releaseKey_ || releaseKey_->first != mode) restartRelease();
    settleParkingLater();

    allCount_ = all.size();
    shownCount_ = shown.size();
    auto firstId = shown.empty() ? std::nullopt : std::optional<std::string>(shown.front().rowId());
    // Nothing to hold in place when everything fits.
    if (firstId != shownFirstId_ && state_.earlierAnchorId && state_.contentFits) {
        state_.earlierAnchorId.reset();
        anchorTimer_.reset();
    }
    shownFirstId_ = std::move(firstId);
    hasEarlier_ = shown.size() < all.size() || (host_ && host_->journalsWithEarlier().contains(sessionId_));

    const auto* s = session();
    const bool working = s && s->activity == AgentActivity::Working;
    const bool canFork = !(s && s->friend_);
    const auto& parked = parking_.parked();
    const auto& heights = parking_.heights();
    const auto& stepped = pacer_->steppedRows();
    const auto& wereParked = parking_.wereParked();
    const bool fades = state_.fadesStreamedText();
    if (prepended > 0 && !gateHeightsStale_ && mediaGate_.hasRows()) {
        // Only the page's rows are new to the gate; those below keep their heights and reach.
        if (!mediaGate_.putBefore(parking_.rowIds(), heights)) prepended = 0;
    } else if (!sameRows || gateHeightsStale_ || !mediaGate_.hasRows()) {
        mediaGate_.setRows(parking_.rowIds(), heights);
        gateHeightsStale_ = false;
        prepended = 0;
    }
    const auto reachMoved = placeMedia(entries);
    // `at` is the entry's place in `entries`, which is its place in the media gate's rows too.
    auto flagsOf = [&](const ChatEntry& e, std::size_t at) {
        RowFlags f;
        const auto& rowId = e.rowId();
        f.isLatest = latestId && *latestId == e.id();
        f.isWorking = f.isLatest && working;
        f.canFork = canFork;
        f.isGroupOpen = !openGroups->empty() && openGroups->contains(e.id());
        f.isGroupSpaced = !spacedGroups->empty() && spacedGroups->contains(e.id());
        // Parking's rows are these entries, in this order: its state is read by place.
        f.isParked = !parked.empty() && parking_.isParkedAt(at);
        if (f.isParked)
            if (const double h = parking_.heightAt(at); !std::isnan(h)) f.parkedHeight = h;
        if (!parking_.holding().empty())
            if (const double* held = parking_.heldHeight(rowId)) f.heldHeight = *held;
        f.appears = !stepped.empty() && stepped.contains(rowId) && !wereParked.contains(rowId);
        f.isRevealed = state_.revealedRowId == rowId;
        f.fadesStreamedText = fades;
        f.mediaReach = mediaGate_.reachAt(at);
        return f;
    };
    // When only parking moved (a scroll step), only the rows it parked or unparked are looked
    // at: working every row's flags out again cost a long chat's scroll most of a frame.
    const auto parkingChanged = parking_.takeChangedRows();
    RowInputs inputs{latestId, working, canFork, fades, state_.revealedRowId, *openGroups, *spacedGroups, stepped.size()};
    const bool sameInputs = lastInputs_ == inputs;
    if (!sameInputs) lastInputs_ = std::move(inputs);
    // The model's rows are the entries after the `prepended` new ones, unchanged. A row whose
    // number differs (the pacer's copy of the latest entry has none) is compared, and is due for
    // its number.
    std::vector<std::size_t> renumbered;
    auto sameEntries = [&] {
        if (!versions || rows_.size() + prepended != entries.size()) return false;
        const auto* later = versions + prepended;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (later[i] != 0 && rows_[i].version == later[i]) continue;
            if (!(rows_[i].entry == entries[prepended + i])) return false;
            if (rows_[i].version != later[i]) renumbered.push_back(prepended + i);
        }
        return true;
    };
    if (parkingChanged && sameInputs && reachMoved && (sameRows || prepended > 0) && sameEntries()) {
        // An earlier page goes in above rows whose flags hold but where parking or the media's
        // reach moved: looking at every row below it again was much of the frame that showed it.
        if (prepended > 0) {
            std::optional<std::map<EntryView, double>> estimates;
            if (state_.earlierAnchorId) estimates = rowHeightEstimates(prepended);
            insertRows(entries, 0, prepended, versions, flagsOf, estimates);
        }
        auto changedRows = *parkingChanged;
        changedRows.insert(changedRows.end(), reachMoved->begin(), reachMoved->end());
        changedRows.insert(changedRows.end(), renumbered.begin(), renumbered.end());
        std::sort(changedRows.begin(), changedRows.end());
        changedRows.erase(std::unique(changedRows.begin(), changedRows.end()), changedRows.end());
        ChangedRuns changed(*this);
        for (auto i : changedRows)
            if (i >= prepended && i < rows_.size())
                changed.add(i, updateRow(rows_[i], entries[i], versions[i], flagsOf(entries[i], i)));
    } else {
        // Rows of an earlier page go in above the reader's place: building them all in the
        // frame that inserts them was the longest hitch of a scroll back through a long chat.
        applyRows(entries, versions, flagsOf, state_.earlierAnchorId.has_value());
    }
    stackHeight_ = stack_.height(viewportWidth_.value_or(0), naturalHeight_, keepsHeight(), pacer_->shrinkStep(), now());
}

// The pacer's copies of the shown entries stay what they were while neither the pacer nor the
// entries changed (a scroll step): copying every entry of a long chat took a good part of a step.
// Entries are known unchanged only by the folding's numbers.
const PacedTranscript& ChatTranscriptModel::pacedShown(std::span<const ChatEntry> shown, std::span<const ChatEntry> all) {
    const auto& numbers = folding_->versions();
    std::span<const std::uint64_t> shownNumbers;
    if (numbers.size() == all.size() && !shown.empty())
        shownNumbers = std::span(numbers).subspan(std::size_t(shown.data() - all.data()), shown.size());
    const bool numbered = !shownNumbers.empty() &&
                          std::none_of(shownNumbers.begin(), shownNumbers.end(), [](std::uint64_t v) { return v == 0; });
    auto& c = pacedCache_;
    // The cached copies are of the end of these entries: the same ones, or a page less.
    std::optional<std::size_t> added;
    if (numbered && c.valid && c.key == sessionId_ && c.numbers.size() <= shownNumbers.size() &&
        std::equal(c.numbers.begin(), c.numbers.end(), shownNumbers.end() - std::ptrdiff_t(c.numbers.size())))
        added = shownNumbers.size() - c.numbers.size();
    if (added == 0 && c.revision == pacer_->revision()) return c.paced;
    // Earlier entries came and the pacer took only those: the view of the others is kept whole.
    // The pacer moved on: what it still shows whole is moved over.
    if (added && *added > 0 && c.laterRevision == pacer_->laterRevision())
        c.paced = pacer_->pacing().shownBefore(shown, sessionId_, std::move(c.paced), *added);
    else
        c.paced = added ? pacer_->pacing().shown(shown, sessionId_, std::move(c.paced), *added)
                        : pacer_->pacing().shown(shown, sessionId_);
    c.valid = numbered;
    c.revision = pacer_->revision();
    c.laterRevision = pacer_->laterRevision();
    c.key = sessionId_;
    c.numbers.assign(shownNumbers.begin(), shownNumbers.end());
    return c.paced;
}

// Each row's reach for its media, from where the rows stand now; rows that came near get their
// media ready (the ones the pacer waits for were started before it was asked). The places of the
// rows whose reach moved, so their flags are due; none when every row's may have.
std::optional<std::vector<std::size_t>> ChatTranscriptModel::placeMedia(std::span<const ChatEntry> entries) {
    const double top = visibleTop_.value_or(0);
    // The rows stand from the content's end up: rows built at the top (a long chat opening, an
    // earlier page) move none of the rows below, which the viewport follows.
    const double entriesTop = contentHeight_.value_or(0) - mediaGate_.rowsHeight();
    auto moved = mediaGate_.place(entriesTop, top, parking_.viewportHeight);
    if (!host_ || (moved && moved->empty())) return moved;
    auto near = [this](const ChatEntry& e) { return mediaGate_.reach(e.rowId()) == MediaReach::bytes; };
    std::vector<ChatEntry> media;
    auto add = [&](const ChatEntry& e) {
        if (e.isMedia() && near(e)) media.push_back(e);
    };
    if (moved) {
        for (auto i : *moved)
            if (i < entries.size()) add(entries[i]);
    } else {
        for (const auto& e : entries) add(e);
    }
    mediaPreload_.preload(media, TranscriptMediaPreload::of(host_), nullptr, near);
    return moved;
}

void ChatTranscriptModel::noteParkingChange() {
    ++parkingChanges_;
    restartRelease();
    refresh();
}

void ChatTranscriptModel::restartRelease() {
    const auto mode = parking_.mode();
    releaseKey_ = std::pair(mode, parkingChanges_);
    releaseTimer_.reset();
    if (parking_.holding().empty()) return;
    releaseTimer_ = after(TranscriptParking::releaseDelay, [this] {
        releaseTimer_.reset();
        if (parking_.releaseHeld()) noteParkingChange();
    });
}

} // namespace mgkit
