#pragma once
// What a chat's alarms become when its agent process goes away (sleep, a move): only durable
// alarms stay with the agent, and no cancel is in flight any more.

#include "mg_proto/domain/session.hpp"

namespace mgd::agents::alarms {

inline void release_all(mg_proto::domain::AgentSession& chat) {
    for (auto& alarm : chat.alarms) {
        alarm.heldByAgent = alarm.heldByAgent && alarm.durable;
        alarm.cancelling = false;
    }
}

// The chat whose agent process ended asleep: it wakes with the next command that reaches it.
inline void fall_asleep(mg_proto::domain::AgentSession& chat) {
    chat.sleeping = true;
    release_all(chat);
}

} // namespace mgd::agents::alarms
