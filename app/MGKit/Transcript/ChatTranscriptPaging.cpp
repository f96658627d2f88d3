// The transcript model in time: taking up the host's journal without disturbing a scroll,
// building a long first page a screenful per frame, settling at the bottom when a chat opens,
// revealing a journal position on request, and loading earlier history near the top.
#include <algorithm>

#include <QTimer>

#include "MGKit/Chat/ChatTranscript.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Transcript/ChatTranscriptModel.hpp"
#include "MGKit/Transcript/TranscriptWindow.hpp"

namespace mgkit {

// ---- session lifetime ----

void ChatTranscriptModel::begin() {
    if (begun_ || !host_ || sessionId_.empty()) return;
    begun_ = true;
    const bool createdHere = host_->isCreatedHere(sessionId_);
    const auto reduce = state_.reduceMotion;
    const auto reader = state_.screenReader;
    state_ = {};
    state_.reduceMotion = reduce;
    state_.screenReader = reader;
    state_.isSettling = !createdHere;
    state_.builtScreenfuls = createdHere ? std::nullopt : std::optional<int>(1);
    folding_ = std::make_unique<ChatTranscriptFolding>();
    // Where the rows stand is the view's, not the chat's.
    const double rowsTop = parking_.rowsTop();
    parking_ = {};
    parking_.setRowsTop(rowsTop);
    parkingSettleTimer_.reset();
    stack_.reset();
    catchUp_ = {};
    mediaPreload_ = {};
    mediaGate_.reset();
    if (createdHere) {
        pacer_->start(sessionId_);
        catchUp_.start(host_->connections());
    }
    userExpandedCalls_.clear();
    openedMediaSources_.clear();
    pacingInput_.reset();
    pacedVersion_.reset();
    spot_.reset();
    visibleTop_.reset();
    contentHeight_.reset();
    earlierKey_.reset();
    releaseKey_.reset();
    shownJournal_.reset();
    queuedCount_.reset();

    attachHost();
    if (!host_->friendChat(sessionId_)) {
        host_->beginShowing(sessionId_);
        showing_ = true;
    }
    showHostJournal();
    // A chat not held yet shows "Loading chat…" until its newest page arrives.
    if (!host_->journals().contains(sessionId_)) host_->loadJournal(sessionId_);
    if (state_.isSettling) {
        emit scrollRequested(QString::fromLatin1(bottomId), AnchorBottom, 0);
        settleTimer_ = after(settleDuration, [this] {
            settleTimer_.reset();
            state_.isSettling = false;
            refresh();
        });
    }
    if (state_.builtScreenfuls) buildTimer_ = after(buildStep, [this] { buildStepDone(); });
    refresh();
    consumeReveal();
}

void ChatTranscriptModel::end() {
    // Later, so that it reaches the view that replaces this one rather than this one.
    if (auto seq = std::exchange(revealingSeq_, std::nullopt); seq && reveal_ && !sessionId_.empty())
        QTimer::singleShot(0, reveal_.data(), [reveal = reveal_, id = sessionId_, at = *seq] {
            if (reveal) reveal->request(id, at);
        });
    for (auto& c : hostConnections_) disconnect(c);
    hostConnections_.clear();
    revealWaitsForJournal_ = false;
    takeUpTimer_.reset();
    buildTimer_.reset();
    settleTimer_.reset();
    revealTimer_.reset();
    releaseTimer_.reset();
    anchorTimer_.reset();
    retryTimer_.reset();
    ++earlierGeneration_;
    ++revealGeneration_;
    if (begun_ && host_) {
        if (showing_) host_->endShowing(sessionId_);
        // A later view of the chat settles at the bottom instead of pacing it from the start.
        host_->closedTranscript(sessionId_);
    }
    showing_ = false;
    begun_ = false;
    if (!rows_.empty()) {
        beginResetModel();
        rows_.clear();
        endResetModel();
    }
    for (auto& [id, state] : rowStates_) state->deleteLater();
    rowStates_.clear();
    pacedCache_ = {};
}

void ChatTranscriptModel::attachHost() {
    auto refreshing = [this] { refresh(); };
    hostConnections_.push_back(connect(host_, &HostModel::journalsChanged, this, [this] { journalChanged(); }));
    hostConnections_.push_back(connect(host_, &HostModel::sessionsChanged, this, refreshing));
    hostConnections_.push_back(connect(host_, &HostModel::connectionsChanged, this, refreshing));
    // A chat opened before its host connected asks for its journal once it can.
    hostConnections_.push_back(connect(host_, &HostModel::stateChanged, this, [this] {
        if (host_ && host_->isConnected() && !shownJournal_ && !host_->journals().contains(sessionId_))
            host_->loadJournal(sessionId_);
    }));
    hostConnections_.push_back(connect(host_, &HostModel::journalsWithEarlierChanged, this, refreshing));
    hostConnections_.push_back(connect(host_, &QObject::destroyed, this, [this] {
        begun_ = false;
        end();
    }));
}

// ---- journal take-up ----

// The host's journal is taken in at most ten times a second and never while the user drags.
void ChatTranscriptModel::journalChanged() {
    takeUpWaiting_ = true;
    if (!takeUpTimer_) takeUpJournal();
    if (revealWaitsForJournal_ && revealingSeq_ && host_ && host_->journals().contains(sessionId_)) show(*revealingSeq_);
}

void ChatTranscriptModel::takeUpJournal() {
    takeUpTimer_.reset();
    if (!takeUpWaiting_) return;
    if (state_.isUserScrolling) {
        takeUpTimer_ = after(journalPoll, [this] { takeUpJournal(); });
        return;
    }
    takeUpWaiting_ = false;
    const auto before = journal();
    const std::optional<std::int64_t> lastBefore = before.empty() ? std::nullopt : std::optional(before.back().seq);
    showHostJournal();
    const auto nowJ = journal();
    // A new prompt at the end scrolls to the bottom, also when the user had scrolled up, and
    // pins the view there: its rows grow the content after the scroll, and a page still coming
    // in above held the view on its row (nor does the top the view leaves ask for another).
    if (!nowJ.empty() && std::optional(nowJ.back().seq) != lastBefore &&
        std::holds_alternative<mg_proto::domain::journal::UserPrompt>(nowJ.back().body)) {
        pinToEnd();
        emit scrollRequested(QString::fromLatin1(bottomId), AnchorBottom, 0);
    }
    refresh();
    takeUpTimer_ = after(journalPoll, [this] { takeUpJournal(); });
}

void ChatTranscriptModel::showHostJournal() {
    if (!host_ || !host_->journals().contains(sessionId_)) {
        shownJournal_.reset();
        return;
    }
    const auto& latest = host_->journals().at(sessionId_);
    const auto stamp = host_->journalStamp(sessionId_);
    if (shownJournal_ && shownStamp_.version == stamp.version) return;
    const bool grewOnly = shownJournal_ && shownStamp_.version >= stamp.rewrittenAt;
    shownStamp_ = stamp;
    // A journal that only grew at its end takes the new items; copying a long chat's journal
    // whole on every take-up cost a frame while the agent streamed.
    if (grewOnly && latest.size() >= shownJournal_->size()) {
        shownJournal_->insert(shownJournal_->end(), latest.begin() + std::ptrdiff_t(shownJournal_->size()), latest.end());
        return;
    }
    shownJournal_ = latest;
}

// ---- the first page, a screenful per frame ----

void ChatTranscriptModel::buildStepDone() {
    buildTimer_.reset();
    if (!state_.builtScreenfuls) return;
    const auto& all = folding_->entries(journal(), journalStamp());
    const auto page = TranscriptWindow::page(all, state_.pages, state_.pageStartId);
    const int b = *state_.builtScreenfuls + 1;
    const auto rows = TranscriptWindow::screenfulRows(page, b);
    if (rows < page.size()) {
        state_.builtScreenfuls = b;
        buildTimer_ = after(buildStep, [this] { buildStepDone(); });
    } else {
        state_.builtScreenfuls.reset();
    }
    refresh();
}

// ---- reveal requests ----

void ChatTranscriptModel::consumeReveal() {
    if (!begun_ || !reveal_) return;
    if (auto seq = reveal_->take(sessionId_)) show(*seq);
    if (auto sub = reveal_->takeSubagent(sessionId_)) emit openSubagentRequested(QString::fromStdString(*sub));
}

void ChatTranscriptModel::show(std::int64_t seq) {
    if (!begun_ || !host_) return;
    revealingSeq_ = seq;
    revealWaitsForJournal_ = !host_->journals().contains(sessionId_);
    if (revealWaitsForJournal_) return;
    if (host_->holdsJournal(sessionId_, seq)) {
        const auto entries = ChatTranscript::entries(hostJournal());
        showIn(seq, entries);
        return;
    }
    loadThrough(seq);
}

QCoro::Task<void> ChatTranscriptModel::loadThrough(std::int64_t seq) {
    QPointer<ChatTranscriptModel> self(this);
    QPointer<HostModel> host(host_);
    const int generation = revealGeneration_;
    try {
        co_await host->loadJournal(sessionId_, seq);
    } catch (const std::exception&) {
        // The reveal goes on with the journal the host holds.
    }
    if (!self || !host || generation != revealGeneration_) co_return;
    const auto entries = ChatTranscript::entries(hostJournal());
    showIn(seq, entries);
}

void ChatTranscriptModel::showIn(std::int64_t seq, std::span<const ChatEntry> entries) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const ChatEntry& e) { return e.shows(seq); });
    // A position no entry shows is dropped: there is nothing to bring into view.
    if (it == entries.end()) {
        revealingSeq_.reset();
        return;
    }
    const auto at = static_cast<std::size_t>(it - entries.begin());
    state_.builtScreenfuls.reset();
    while (true) {
        const auto page = TranscriptWindow::page(entries, state_.pages, state_.pageStartId);
        if (at >= entries.size() - page.size()) break;
        ++state_.pages;
    }
    const auto rowId = it->rowId();
    state_.isSettling = false;
    settleTimer_.reset();
    buildTimer_.reset();
    state_.isAtBottom = false;
    state_.revealedRowId = rowId;
    state_.isRevealSettling = true;
    refresh();
    emit scrollRequested(QString::fromStdString(rowId), AnchorCenter, 0);
    const int generation = ++revealGeneration_;
    revealTimer_ = after(revealSettleDuration, [this, generation] {
        if (generation != revealGeneration_) return;
        state_.isRevealSettling = false;
        revealingSeq_.reset();
        refresh();
        revealTimer_ = after(revealHighlightDuration - revealSettleDuration, [this, generation] {
            if (generation != revealGeneration_) return;
            state_.revealedRowId.reset();
            refresh();
        });
    });
}

// ---- earlier history ----

void ChatTranscriptModel::evaluateEarlierLoad() {
    std::optional<std::pair<std::optional<std::string>, int>> key;
    if (loadsEarlier()) key = std::pair(shownFirstId_, state_.earlierAttempts);
    if (key == earlierKey_) return;
    earlierKey_ = key;
    ++earlierGeneration_;
    retryTimer_.reset();
    if (key) showEarlier();
}

void ChatTranscriptModel::showEarlier() {
    const int generation = earlierGeneration_;
    if (shownCount_ == allCount_) {
        loadEarlier(generation);
        return;
    }
    continueEarlier(shownCount_, shownFirstId_);
}

QCoro::Task<void> ChatTranscriptModel::loadEarlier(int generation) {
    QPointer<ChatTranscriptModel> self(this);
    QPointer<HostModel> host(host_);
    const auto oldCount = shownCount_;
    const auto oldFirst = shownFirstId_;
    bool failed = false;
    try {
        co_await host->loadEarlierJournal(sessionId_);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self || !host || generation != earlierGeneration_) co_return;
    if (failed) {
        // Tried again after a pause; the trigger decides whether to ask again.
        retryTimer_ = after(earlierRetry, [this, generation] {
            retryTimer_.reset();
            if (generation != earlierGeneration_) return;
            ++state_.earlierAttempts;
            refresh();
        });
        co_return;
    }
    showHostJournal();
    continueEarlier(oldCount, oldFirst);
}

void ChatTranscriptModel::continueEarlier(std::size_t oldCount, std::optional<std::string> oldFirstId) {
    ++state_.pages;
    const auto& all = folding_->entries(journal(), journalStamp());
    const auto page = TranscriptWindow::page(all, state_.pages, state_.pageStartId);
    if (page.size() > oldCount) {
        state_.earlierAnchorId = std::move(oldFirstId);
        anchorTimer_ = after(anchorHold, [this] {
            anchorTimer_.reset();
            state_.earlierAnchorId.reset();
            refresh();
        });
    } else {
        ++state_.earlierAttempts; // nothing new to show
    }
    refresh();
}

} // namespace mgkit
