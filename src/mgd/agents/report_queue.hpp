#pragma once
// Orchestration reports held while a chat is at its session limit. Orchestration is not built
// yet: no reports are ever held, so there is nothing to deliver.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mgd::app {
class App;
}

namespace mgd::agents::report_queue {

// A chat's held reports and the reset they wait for.
struct Held {
    std::string chat_id;
    std::int64_t resets_at = 0;
};
// Every chat's held reports, for the sleep planner.
std::vector<Held> held(app::App& app);

void queue(app::App& app, std::string_view chat_id, const std::vector<std::vector<std::string>>& reports,
           std::int64_t resets_at);
// Sends the reports held for the chat as one report prompt.
void deliver(app::App& app, std::string_view chat_id);

} // namespace mgd::agents::report_queue
