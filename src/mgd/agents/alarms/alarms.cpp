#include "mgd/agents/alarms/alarms.hpp"

namespace mgd::agents::alarms {

bool keep(mg_proto::domain::AgentSession& chat, std::string_view alarm_id) {
    bool kept = false;
    for (auto& alarm : chat.alarms)
        if (alarm.id == alarm_id && alarm.cancelling) {
            alarm.cancelling = false;
            kept = true;
        }
    return kept;
}

void record(app::App&, std::string_view, const AlarmChange&) {}

} // namespace mgd::agents::alarms
