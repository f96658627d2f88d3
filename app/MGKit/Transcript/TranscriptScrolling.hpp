#pragma once
// The transcript's scroll state and the rules drawn from it: when the view counts as at the
// bottom, when it is pinned there, when rows are paced, when the stack keeps its height, how
// rows are parked, and when earlier entries are loaded. Plain values, so every rule is a table.

#include <optional>
#include <string>

#include "MGKit/Transcript/TranscriptParking.hpp"

namespace mgkit {

enum class ScrollPhase { idle, interacting, decelerating };

struct ScrollSpot {
    static constexpr double nearBottomBand = 40;
    static constexpr double endTolerance = 0.5;

    double offset = 0;
    bool isNearBottom = false;
    bool isBeforeEnd = false;

    // `bottom` is the visible rectangle's bottom edge less the bottom inset.
    static ScrollSpot of(double offset, double bottom, double contentHeight) {
        return {offset, bottom >= contentHeight - nearBottomBand, bottom < contentHeight - endTolerance};
    }
    friend bool operator==(const ScrollSpot&, const ScrollSpot&) = default;
};

struct TranscriptScrollState {
    static constexpr double nearTopDistance = 600;

    bool isAtBottom = true;
    bool isUserScrolling = false;
    int pages = 1;
    std::optional<std::string> pageStartId;
    std::optional<int> builtScreenfuls;
    bool isNearTop = false;
    std::optional<std::string> earlierAnchorId;
    bool contentFits = false;
    int earlierAttempts = 0;
    bool isSettling = true;
    std::optional<std::string> revealedRowId;
    bool isRevealSettling = false;

    // Inputs from the platform.
    bool reduceMotion = false;
    bool screenReader = false;

    friend bool operator==(const TranscriptScrollState&, const TranscriptScrollState&) = default;

    bool isPinnedToBottom() const {
        return (isAtBottom || isSettling) && !isUserScrolling && !earlierAnchorId && !isRevealSettling;
    }
    bool pacesSteps() const {
        return !isSettling && !isRevealSettling && !builtScreenfuls && !earlierAnchorId && !reduceMotion;
    }
    bool keepsHeight(bool isWorking) const { return pacesSteps() && (isWorking || isAtBottom); }
    bool fadesStreamedText() const { return !isSettling && !isRevealSettling; }
    TranscriptParking::Mode parkingMode(bool showsWork, bool pacerSteps) const {
        if (screenReader) return TranscriptParking::Mode::off;
        if (pacesSteps() && isPinnedToBottom() && (showsWork || pacerSteps)) return TranscriptParking::Mode::end;
        return TranscriptParking::Mode::view;
    }
    bool loadsEarlier(bool hasEarlier) const {
        return hasEarlier && isNearTop && !earlierAnchorId && !builtScreenfuls && !isSettling && !isRevealSettling;
    }

    // The scroll phase changed; the user's first drag ends every automatic positioning, and
    // any scroll of theirs (a wheel's motion too) the hold on the row an earlier page came above.
    void phaseChanged(ScrollPhase phase) {
        isUserScrolling = phase != ScrollPhase::idle;
        if (isUserScrolling) earlierAnchorId.reset();
        if (phase == ScrollPhase::interacting) {
            isSettling = false;
            isRevealSettling = false;
            earlierAnchorId.reset();
            builtScreenfuls.reset();
        }
    }
    // Bottom tracking: an upward drag unpins at once, even inside the band; scrolling down
    // into the band pins again.
    void spotChanged(const ScrollSpot& before, const ScrollSpot& now) {
        if (before.offset == now.offset) return;
        isAtBottom = now.isNearBottom && !(now.isBeforeEnd && isUserScrolling && now.offset < before.offset);
    }
};

} // namespace mgkit
