#include "mgd/orchestrator_roles/orchestrator_flag.hpp"

#include "mgd/app/app.hpp"

namespace mgd::orchestrator_roles {

namespace dom = mg_proto::domain;

dom::AgentSession set_orchestrator(app::App& app, std::string_view chat_id, bool enabled) {
    auto chat = app.store.require<dom::AgentSession>(store::Table::Sessions, chat_id);
    if (chat.orchestrator == enabled)
        return chat;
    chat = app.edit_session(chat_id, [enabled](dom::AgentSession& c) { c.orchestrator = enabled; });
    // A busy chat keeps its agent, which sees the flag from its next start on. So does an agent
    // that cannot reload its conversation: a restart would leave the chat unable to go on, and a
    // new agent session would lose what the chat has said so far.
    if (!dom::is_busy(chat) && !app.sessions.unresumable().contains(std::string(chat_id)))
        app.sessions.restart(chat_id);
    return chat;
}

} // namespace mgd::orchestrator_roles
