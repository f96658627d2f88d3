/*
 * Splits a state by kind: Agents keeps everything except glances, while any other kind keeps
 * nothing but glances.
 */
#include "mg_proto/live_activity/state.hpp"

namespace mg_proto::live_activity {

LiveActivityState LiveActivityState::content(LiveActivityKind kind) const {
    LiveActivityState out;
    if (kind == LiveActivityKind::Agents) {
        out = *this;
        out.glances.clear();
    } else {
        out.glances = glances;
    }
    return out;
}

} // namespace mg_proto::live_activity
