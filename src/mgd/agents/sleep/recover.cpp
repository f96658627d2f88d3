/*
 * Walks the stored sessions once and passes alarms::fall_asleep to edit_session for each chat that
 * is awake or still lists a non-durable alarm held by its agent.
 */
#include "mgd/agents/sleep/recover.hpp"

#include <algorithm>

#include "mgd/agents/alarms/release.hpp"
#include "mgd/app/app.hpp"

namespace mgd::agents::sleep {

namespace dom = mg_proto::domain;

void recover(app::App& app) {
    for (const auto& chat : app.store.all<dom::AgentSession>(store::Table::Sessions)) {
        bool held = std::any_of(chat.alarms.begin(), chat.alarms.end(),
                                [](const dom::AgentAlarm& a) { return a.heldByAgent && !a.durable; });
        // Being asleep is not enough to skip.
        if (chat.sleeping && !held)
            continue;
        app.edit_session(chat.id, alarms::fall_asleep);
    }
}

} // namespace mgd::agents::sleep
