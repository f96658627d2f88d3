/*
 * Steps the row out through timers: with motion, `spaceKept` passes before the space goes and
 * `collapse` before the row goes. Showing it again restores both at once.
 */
#include "MGKit/Transcript/WorkingRowState.hpp"

namespace mgkit {

void WorkingRowState::setMotion(bool on) {
    if (hasMotion_ == on) return;
    hasMotion_ = on;
    emit changed();
}

void WorkingRowState::setShown(bool shown) {
    if (isShown_ == shown) return;
    isShown_ = shown;
    timer_.reset();
    if (shown) {
        // Set while shown, so the getters stay true after `isShown_` falls, until the steps clear
        // them.
        keepsSpace_ = keepsRow_ = true;
        emit changed();
        return;
    }
    auto leave = [this] {
        timer_ = clock_.after(collapse, [this] {
            timer_.reset();
            keepsRow_ = false;
            emit changed();
        });
    };
    if (hasMotion_) {
        timer_ = clock_.after(spaceKept, [this, leave] {
            keepsSpace_ = false;
            emit changed();
            leave();
        });
    } else {
        keepsSpace_ = false;
        leave();
    }
    emit changed();
}

} // namespace mgkit
