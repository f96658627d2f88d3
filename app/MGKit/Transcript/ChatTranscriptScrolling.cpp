// What the transcript view reports about its scrolling, and how the model answers: bottom
// tracking, parking around the viewport, and keeping the viewport in place as content changes.
#include <cmath>
#include <utility>

#include "MGKit/Transcript/ChatTranscriptModel.hpp"

namespace mgkit {

void ChatTranscriptModel::setScrollPhase(int phase) {
    const auto p = phase == PhaseInteracting ? ScrollPhase::interacting
                   : phase == PhaseDecelerating ? ScrollPhase::decelerating
                                                : ScrollPhase::idle;
    const bool wasBuilding = state_.builtScreenfuls.has_value();
    state_.phaseChanged(p);
    pacer_->setPaused(state_.isUserScrolling);
    if (p == ScrollPhase::interacting) {
        settleTimer_.reset();
        anchorTimer_.reset();
        if (wasBuilding) buildTimer_.reset();
    }
    refresh();
}

void ChatTranscriptModel::scrollGeometry(qreal contentY, qreal viewportHeight, qreal contentHeight, qreal topInset,
                                         qreal bottomInset) {
    if (!std::isfinite(contentY) || !std::isfinite(viewportHeight) || !std::isfinite(contentHeight)) return;
    bool parkingChanged = false;
    const auto before = state_;
    const bool resized = parking_.viewportHeight != viewportHeight || contentHeight_ != contentHeight;
    // Bottom tracking.
    const auto spot = ScrollSpot::of(contentY, contentY + viewportHeight - bottomInset, contentHeight);
    if (spot_) state_.spotChanged(*spot_, spot);
    spot_ = spot;
    // The view laid out an earlier page (its height changed) and then told where that left it.
    // Its height alone does not tell: a new width changes it before the page is laid out, and
    // parking then judged the rows in view, below the page in its places, as far below.
    const bool pagePlaced = rowsLaidOut_ < 0 || std::size_t(rowsLaidOut_) >= rows_.size();
    if (heightBeforePage_ && pagePlaced && contentHeight != *heightBeforePage_) {
        if (std::exchange(pageLaidOut_, true)) heightBeforePage_.reset();
        holdParking();
    }
    // Visible top.
    const double top = contentY + topInset;
    if (visibleTop_ != top) {
        visibleTop_ = top;
        state_.isNearTop = top < TranscriptScrollState::nearTopDistance;
        parkingChanged = parking_.scrolled(top) || parkingChanged;
    }
    // Visible height.
    parking_.viewportHeight = viewportHeight;
    // Whether everything fits, and holding the viewport as the content changes.
    state_.contentFits = contentHeight <= viewportHeight;
    if (contentHeight_ != contentHeight) {
        contentHeight_ = contentHeight;
        if (state_.earlierAnchorId) {
            // The view keeps the rows it shows where they stand itself, following its top row in
            // the layout that brought the page: nothing moves it here. A scroll asked a report
            // later put back a place taken when the page was asked for, moving the rows by what
            // the rows above them did meanwhile.
        } else if (state_.isRevealSettling && state_.revealedRowId) {
            emit scrollRequested(QString::fromStdString(*state_.revealedRowId), AnchorCenter, 0);
        } else if ((state_.isSettling || state_.isAtBottom) && !state_.isPinnedToBottom()) {
            emit scrollRequested(QString::fromLatin1(bottomId), AnchorBottom, 0);
        }
    }
    if (parkingChanged) {
        ++parkingChanges_;
        restartRelease();
    }
    settleParkingLater();
    // A scroll that moved no rule leaves the rows as they are: rebuilding every row's flags on
    // each step of a long chat cost more than the frame.
    if (!parkingChanged && !resized && state_ == before && !mediaGate_.isDue(top, viewportHeight)) return;
    refresh();
}

void ChatTranscriptModel::setViewportWidth(qreal width) {
    if (viewportWidth_ == width) return;
    viewportWidth_ = width;
    // Row heights depend on the width.
    gateHeightsStale_ = true;
    if (parking_.reset()) {
        ++parkingChanges_;
        restartRelease();
    }
    refresh();
}

void ChatTranscriptModel::rowMeasured(const QString& rowId, qreal height) {
    const auto id = rowId.toStdString();
    parking_.measured(id, height);
    settleParkingLater();
    const auto& heights = parking_.heights();
    const auto h = heights.find(id);
    mediaGate_.measured(id, h != heights.end() ? &h->second : nullptr);
}

void ChatTranscriptModel::setRowsLaidOut(int rows) {
    if (rowsLaidOut_ == rows) return;
    rowsLaidOut_ = rows;
    emit rowsLaidOutChanged();
}

void ChatTranscriptModel::setRowsTop(qreal top) {
    if (parking_.rowsTop() == top) return;
    parking_.setRowsTop(top);
    emit rowsTopChanged();
    settleParkingLater();
}

void ChatTranscriptModel::holdParking() {
    using Hold = TranscriptParking::Hold;
    parking_.hold(heightBeforePage_ ? Hold::all : state_.earlierAnchorId ? Hold::above : Hold::none);
}

// Not restarted by each new cause: a long wheel burst is judged along the way, not only after.
void ChatTranscriptModel::settleParkingLater() {
    if (parkingSettleTimer_ || !parking_.isSettleDue()) return;
    parkingSettleTimer_ = after(TranscriptParking::settleDelay, [this] {
        parkingSettleTimer_.reset();
        if (parking_.settle()) noteParkingChange();
        settleParkingLater();
    });
}

// A page still held above no longer holds the view, nor does the top it leaves ask for another:
// held, the view was not pinned, and a turn streaming meanwhile grew the end away from it before
// the hold ended.
void ChatTranscriptModel::pinToEnd() {
    state_.isAtBottom = true;
    state_.isNearTop = false;
    state_.earlierAnchorId.reset();
    anchorTimer_.reset();
}

// The person's own move to the end, as a prompt's.
void ChatTranscriptModel::jumpToLatest() {
    pinToEnd();
    refresh();
    emit scrollRequested(QString::fromLatin1(bottomId), AnchorBottom, 0);
}

void ChatTranscriptModel::unpin() {
    state_.isAtBottom = false;
    refresh();
}

void ChatTranscriptModel::mediaOpened(const QString& sourceId) {
    state_.isAtBottom = false;
    if (!sourceId.isEmpty()) openedMediaSources_.insert(sourceId.toStdString());
    refresh();
}

bool ChatTranscriptModel::isMediaOpened(const QString& sourceId) const {
    return openedMediaSources_.contains(sourceId.toStdString());
}

QStringList ChatTranscriptModel::openedMediaSources() const {
    QStringList out;
    for (const auto& s : openedMediaSources_) out << QString::fromStdString(s);
    return out;
}

void ChatTranscriptModel::setToolCallExpanded(const QString& callId, bool expanded) {
    const auto before = userExpandedCalls_;
    if (expanded)
        userExpandedCalls_.insert(callId.toStdString());
    else
        userExpandedCalls_.erase(callId.toStdString());
    if (before != userExpandedCalls_) pacer_->setUserExpanded(userExpandedCalls_);
}

void ChatTranscriptModel::toolGroupCollapsed(const QStringList& callIds) {
    const auto before = userExpandedCalls_;
    for (const auto& id : callIds) userExpandedCalls_.erase(id.toStdString());
    if (before != userExpandedCalls_) pacer_->setUserExpanded(userExpandedCalls_);
}

} // namespace mgkit
