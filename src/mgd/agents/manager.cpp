#include "mgd/agents/manager.hpp"

#include <stdexcept>

#include "mgd/app/app.hpp"

// Placeholder bodies until the session manager is built.
namespace mgd::agents {

namespace {
[[noreturn]] void unbuilt(const char* what) { throw std::logic_error(std::string(what) + " is not built yet"); }
} // namespace

void SessionManager::set_executor(boost::asio::any_io_executor executor) { executor_ = std::move(executor); }
session::SessionHandle SessionManager::handle(app::App&, std::string_view) { unbuilt("handle"); }
void SessionManager::send(app::App&, std::string_view, session::SessionCommand) { unbuilt("send"); }
void SessionManager::cancel(app::App&, std::string_view) { unbuilt("cancel"); }
void SessionManager::restart(std::string_view) { unbuilt("restart"); }
void SessionManager::sleep(std::string_view) { unbuilt("sleep"); }
bool SessionManager::fall_asleep(app::App&, std::string_view, session::CommandReceiver&) { unbuilt("fall_asleep"); }
std::set<std::string> SessionManager::awake() { unbuilt("awake"); }
bool SessionManager::is_awake(std::string_view) { unbuilt("is_awake"); }
std::set<std::string> SessionManager::unresumable() { unbuilt("unresumable"); }
std::vector<dom::AgentDefinition> SessionManager::definitions(app::App&) const { unbuilt("definitions"); }
std::optional<dom::RateLimits> SessionManager::rate_limits() const { unbuilt("rate_limits"); }
void SessionManager::merge_rate_limits(app::App&, const mg_proto::json::Value&) { unbuilt("merge_rate_limits"); }
std::vector<dom::AvailableCommand> SessionManager::commands(app::App&, std::string_view) { unbuilt("commands"); }
void SessionManager::set_commands(app::App&, std::string_view, const std::vector<dom::AvailableCommand>&) {
    unbuilt("set_commands");
}
std::vector<dom::AvailableCommand> SessionManager::agent_commands(app::App&, std::string_view, std::string_view) {
    unbuilt("agent_commands");
}
void SessionManager::notice(app::App&, std::string_view, const std::string&) { unbuilt("notice"); }
dom::AgentSession SessionManager::create(app::App&, const std::optional<std::string>&, const std::string&) {
    unbuilt("create");
}
dom::AgentSession SessionManager::create_on(app::App&, const std::optional<std::string>&, const std::string&,
                                            const AccountChoice&) {
    unbuilt("create_on");
}
dom::AgentSession SessionManager::create_orchestrator(app::App&, const std::string&, const std::string&,
                                                      const std::optional<std::string>&) {
    unbuilt("create_orchestrator");
}
dom::AgentSession SessionManager::continue_in_new_chat(app::App&, std::string_view, const std::string&, bool) {
    unbuilt("continue_in_new_chat");
}
dom::AgentSession SessionManager::fork(app::App&, std::string_view, std::int64_t) { unbuilt("fork"); }
void SessionManager::clear_fork(app::App&, std::string_view) { unbuilt("clear_fork"); }
dom::AgentSession SessionManager::move_to(app::App&, std::string_view, std::string_view) { unbuilt("move_to"); }
void SessionManager::archive(app::App&, std::string_view) { unbuilt("archive"); }
void SessionManager::remove(app::App&, std::string_view) { unbuilt("remove"); }
void SessionManager::delete_chat(app::App&, std::string_view) { unbuilt("delete_chat"); }
void SessionManager::set_draft(app::App&, std::string_view, const std::optional<dom::ChatDraft>&) {
    unbuilt("set_draft");
}
void SessionManager::prompt(app::App&, std::string_view, std::vector<dom::PromptContent>) { unbuilt("prompt"); }
session::SessionHandle SessionManager::running(Table&, app::App&, std::string_view) { unbuilt("running"); }
void SessionManager::stop(std::string_view) { unbuilt("stop"); }

} // namespace mgd::agents
