// Prompts that never reached the agent when its session ended with an error, and their way back
// into the chat's draft; commands a stopped task hands to the chat's next one.
#include "mgd/agents/session/context.hpp"
#include "mgd/agents/session/unsent.hpp"
#include "mgd/agents/session/untaken.hpp"

#include "mgd/agents/report_queue.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/panels/events.hpp"
#include "mgd/store/store.hpp"

namespace mgd::agents::session {

std::vector<dom::QueuedPrompt> SessionContext::unsent_prompts(CommandReceiver& receiver, const std::string& error) {
    std::vector<dom::QueuedPrompt> out;
    // Reports that never reached the agent wait in the report queue for the chat's next turn: offered
    // again on a clock they would only meet the same failure.
    std::vector<std::vector<std::string>> reports;
    {
        std::lock_guard lock(shared->turns_mutex);
        // The front turn is the one the agent worked on (or whose send failed): not given back.
        bool front = true;
        for (auto& turn : shared->turns) {
            // A resend after the session limit holds prompts of the user too.
            if (std::exchange(front, false))
                continue;
            if (turn.is_user() || turn.resent)
                out.push_back(dom::QueuedPrompt{std::move(turn.id), std::move(turn.content)});
            else if (turn.reports)
                reports.insert(reports.end(), turn.reports->begin(), turn.reports->end());
        }
        shared->turns.clear();
    }
    std::deque<SessionCommand> waiting;
    receiver.drain(waiting);
    for (auto& command : waiting) {
        // What is given back below no longer waits for a restart.
        forget_untaken(*app, command);
        if (auto* prompt = std::get_if<command::Prompt>(&command))
            out.push_back(dom::QueuedPrompt{std::move(prompt->id), std::move(prompt->content)});
        else if (auto* resend = std::get_if<command::ResendAfterLimit>(&command))
            out.push_back(dom::QueuedPrompt{std::move(resend->id), std::move(resend->content)});
        else if (auto* report = std::get_if<command::Report>(&command))
            reports.insert(reports.end(), report->reports.begin(), report->reports.end());
    }
    if (!reports.empty()) {
        try {
            report_queue::keep(*app, id, reports, error);
        } catch (const std::exception& e) {
            logging::get("mgd::agents::session")
                ->error("holding unsent reports failed session={} count={} error={}", id, reports.size(), e.what());
        }
    }
    return out;
}

void SessionContext::hand_on(SessionCommand command) {
    if (std::holds_alternative<command::Stop>(command) || std::holds_alternative<command::Sleep>(command) ||
        std::holds_alternative<command::Cancel>(command))
        return;
    // What comes back should the chat start no task.
    std::optional<Contents> prompt;
    std::vector<std::vector<std::string>> reports;
    if (const auto* p = std::get_if<command::Prompt>(&command))
        prompt = p->content;
    else if (const auto* resend = std::get_if<command::ResendAfterLimit>(&command))
        prompt = resend->content;
    else if (const auto* report = std::get_if<command::Report>(&command))
        reports = report->reports;
    std::string error;
    try {
        app->sessions.send(*app, id, std::move(command));
        return;
    } catch (const std::exception& e) {
        error = e.what();
        logging::get("mgd::agents::session")
            ->error("handing a command to the chat's next agent session failed session={} error={}", id, error);
    }
    try {
        if (prompt)
            restore_draft(*app, id, *prompt);
        if (!reports.empty())
            report_queue::keep(*app, id, reports, error);
    } catch (const std::exception& e) {
        logging::get("mgd::agents::session")->error("restoring unsent prompts failed session={} error={}", id, e.what());
    }
}

void SessionContext::hand_on_waiting(CommandReceiver& receiver) {
    receiver.close_keeping();
    std::deque<SessionCommand> waiting;
    receiver.drain(waiting);
    for (auto& command : waiting)
        hand_on(std::move(command));
}

void SessionContext::restore_unsent(const std::vector<dom::QueuedPrompt>& prompts) {
    Contents all;
    for (const auto& p : prompts)
        all.insert(all.end(), p.content.begin(), p.content.end());
    restore_draft(*app, id, all);
}

void restore_draft(app::App& app, const std::string& chat_id, const Contents& content) {
    Contents events, rest;
    for (const auto& c : content)
        (std::holds_alternative<dom::prompt::PanelEvent>(c) ? events : rest).push_back(c);
    panels::requeue(app, events);
    if (rest.empty())
        return;

    std::vector<std::string> texts;
    std::vector<dom::Attachment> attachments;
    std::optional<dom::ForkContext> fork;
    for (const auto& c : rest) {
        if (const auto* text = std::get_if<dom::prompt::Text>(&c))
            texts.push_back(text->text);
        else if (const auto* image = std::get_if<dom::prompt::Image>(&c))
            attachments.push_back(app.store.require<dom::Attachment>(store::Table::Attachments, image->attachmentId));
        else if (const auto* file = std::get_if<dom::prompt::File>(&c))
            attachments.push_back(app.store.require<dom::Attachment>(store::Table::Attachments, file->attachmentId));
        else if (const auto* f = std::get_if<dom::prompt::Fork>(&c); f && !fork)
            fork = f->fork;
    }
    app.update_session(chat_id, [&](dom::AgentSession& chat) {
        chat.draft = dom::restored_draft(texts, attachments, chat.draft);
        if (fork)
            chat.pendingFork = fork;
    });
}

} // namespace mgd::agents::session
