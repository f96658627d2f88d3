/*
 * Replays a chat's prompt entries from the journal into a map: an ask adds its id, a resolution
 * removes it, and what remains is open.
 */
#include "mgd/agents/resume/open_prompts.hpp"

#include "mgd/app/app.hpp"

namespace mgd::agents::resume {

namespace dom = mg_proto::domain;

std::map<std::string, dom::JournalBody> open_prompts(app::App& app, std::string_view chat_id) {
    std::map<std::string, dom::JournalBody> open;
    // Order matters: ask p1, ask p2, resolve p1 leaves p2. Resolving an id that is not in the map
    // changes nothing.
    for (auto& body : app.store.journal_prompts(chat_id)) {
        if (const auto* p = std::get_if<dom::journal::Permission>(&body))
            open.insert_or_assign(p->promptId, body);
        else if (const auto* q = std::get_if<dom::journal::Question>(&body))
            open.insert_or_assign(q->promptId, body);
        else if (const auto* t = std::get_if<dom::journal::TerminalAsk>(&body))
            open.insert_or_assign(t->promptId, body);
        else if (const auto* r = std::get_if<dom::journal::PromptResolved>(&body))
            open.erase(r->promptId);
    }
    return open;
}

} // namespace mgd::agents::resume
