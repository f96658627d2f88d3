/*
 * Holds one row's values for its view's bindings and signals layout decisions and measurements
 * separately.
 */
#include "MGKit/Transcript/TranscriptRowState.hpp"

namespace mgkit {

void TranscriptRowState::set(bool parked, double parkedHeight, double heldHeight, int mediaReach) {
    if (parked == isParked_ && parkedHeight == parkedHeight_ && heldHeight == heldHeight_ && mediaReach == mediaReach_)
        return;
    // All four are stored before the signal, so a slot never reads a mix of old and new.
    isParked_ = parked;
    parkedHeight_ = parkedHeight;
    heldHeight_ = heldHeight;
    mediaReach_ = mediaReach;
    emit changed();
}

void TranscriptRowState::setMeasuredHeight(double height) {
    measuredHeight_ = height;
    emit measured(height);
}

} // namespace mgkit
