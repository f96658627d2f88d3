/*
 * Marks busy chats in the store with the time of the stop, which recover later reads as the moment
 * of interruption.
 */
#include "mgd/agents/resume/record.hpp"

#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::resume {

namespace dom = mg_proto::domain;

void record(app::App& app) {
    // Read once, so all chats of one stop tie and recover orders them by id.
    std::int64_t now = store::now();
    for (const auto& chat : app.store.all<dom::AgentSession>(store::Table::Sessions))
        if (chat.activity == dom::AgentActivity::Working || chat.activity == dom::AgentActivity::Monitoring)
            app.edit_session(chat.id, [now](dom::AgentSession& c) { c.interruptedAt = now; });
    logging::get("mgd::agents::resume")->info("recorded interrupted chats");
}

} // namespace mgd::agents::resume
