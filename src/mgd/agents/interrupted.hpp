#pragma once
// Closing what a chat's journal still shows as running once its agent is gone.

#include <string_view>

namespace mgd::app {
class App;
}

namespace mgd::agents::interrupted {

// Journals a "failed" tool_call_update for every tool call still pending or in progress, then
// an idle, cancelled subagent_update for every subagent still running; each group in id order.
// Throws the first store error; what was appended before it stays.
void end_running(app::App& app, std::string_view chat_id);

} // namespace mgd::agents::interrupted
