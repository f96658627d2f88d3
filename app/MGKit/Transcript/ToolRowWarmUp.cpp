/*
 * Shows the warm-up group once per process: the constructor checks a shared flag, and a timer
 * hides the group again.
 */
#include "MGKit/Transcript/ToolRowWarmUp.hpp"

#include "MGKit/Transcript/EntryDetails.hpp"
#include "MGKit/Transcript/EntryRoute.hpp"

namespace mgkit {

bool& ToolRowWarmUpState::processWarmth() {
    static bool warm = false;
    return warm;
}

ToolRowWarmUpState::ToolRowWarmUpState(Clock& clock, bool& warm, QObject* parent) : QObject(parent), isShown_(!warm) {
    if (!isShown_) return;
    // Set when showing starts, not when it ends, so a second state made before the timer fires
    // stays hidden.
    warm = true;
    timer_ = clock.after(lifetime, [this] {
        timer_.reset();
        isShown_ = false;
        emit changed();
    });
}

QVariantMap ToolRowWarmUpState::details() {
    EntryRoute route;
    route.view = EntryView::toolRun;
    route.run = ToolRun{"warm-up", ToolStates::warmUpCalls(), ToolRunHeader::shown, true};
    auto out = EntryDetails::of(entry::ToolGroup{"warm-up", route.run->calls}, route, {});
    out[QStringLiteral("identifier")] = QStringLiteral("tool-group-warm-up");
    return out;
}

} // namespace mgkit
