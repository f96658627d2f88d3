// Prompts that never reached the agent when its session ended with an error, and their way back
// into the chat's draft.
#include "mgd/agents/session/context.hpp"

#include "mgd/app/app.hpp"
#include "mgd/logging.hpp"
#include "mgd/panels/events.hpp"

namespace mgd::agents::session {

std::vector<dom::QueuedPrompt> SessionContext::unsent_prompts(CommandReceiver& receiver) {
    std::vector<dom::QueuedPrompt> out;
    {
        std::lock_guard lock(shared->turns_mutex);
        // The front turn is the one the agent worked on (or whose send failed): not given back.
        bool front = true;
        for (auto& turn : shared->turns) {
            if (!std::exchange(front, false) && turn.is_user())
                out.push_back(dom::QueuedPrompt{std::move(turn.id), std::move(turn.content)});
        }
        shared->turns.clear();
    }
    std::deque<SessionCommand> waiting;
    receiver.drain(waiting);
    for (auto& command : waiting)
        if (auto* prompt = std::get_if<command::Prompt>(&command))
            out.push_back(dom::QueuedPrompt{std::move(prompt->id), std::move(prompt->content)});
    return out;
}

void SessionContext::restore_unsent(const std::vector<dom::QueuedPrompt>& prompts) {
    Contents events, rest;
    for (const auto& p : prompts)
        for (const auto& c : p.content)
            (std::holds_alternative<dom::prompt::PanelEvent>(c) ? events : rest).push_back(c);
    panels::requeue(*app, events);
    if (rest.empty())
        return;

    std::vector<std::string> texts;
    std::vector<dom::Attachment> attachments;
    std::optional<dom::ForkContext> fork;
    for (const auto& c : rest) {
        if (const auto* text = std::get_if<dom::prompt::Text>(&c))
            texts.push_back(text->text);
        else if (const auto* image = std::get_if<dom::prompt::Image>(&c))
            attachments.push_back(app->store.require<dom::Attachment>(store::Table::Attachments, image->attachmentId));
        else if (const auto* file = std::get_if<dom::prompt::File>(&c))
            attachments.push_back(app->store.require<dom::Attachment>(store::Table::Attachments, file->attachmentId));
        else if (const auto* f = std::get_if<dom::prompt::Fork>(&c); f && !fork)
            fork = f->fork;
    }
    update([&](dom::AgentSession& chat) {
        chat.draft = dom::restored_draft(texts, attachments, chat.draft);
        if (fork)
            chat.pendingFork = fork;
    });
}

} // namespace mgd::agents::session
