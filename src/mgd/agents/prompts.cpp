// A prompt on its way from a caller to the chat's task.
#include <exception>
#include <stdexcept>

#include "mg_proto/domain/attachment.hpp"
#include "mgd/agents/manager.hpp"
#include "mgd/agents/registry/files.hpp"
#include "mgd/agents/resume/notice.hpp"
#include "mgd/agents/titles.hpp"
#include "mgd/app/app.hpp"
#include "mgd/attachments/uploads.hpp"
#include "mgd/claude_accounts/chats.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents {

using store::Table;

namespace {

// Names the successor by title and id, and puts the id into the command as well, so that the agent
// can address that chat directly.
std::string rollover_note(const dom::AgentSession& successor) {
    return "[mossy.gecko: this chat rolled over. Chat \"" + successor.title + "\" (" + successor.id +
           ") now orchestrates this workspace's work: it takes the workspace's requests and gets the host's reports on "
           "the workspaces it orchestrates. This chat no longer orchestrates; answer here, and hand orchestration work "
           "to that chat with `mg chat send " +
           successor.id + " \"…\"`.]";
}

// Empty text counts as blank too, since the search then finds nothing.
bool blank(std::string_view text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos; }

// The caller's prompt back in the composer after it could not be sent: its texts and
// attachments in the draft, its fork as the pending fork again, the chat at rest.
void give_back(app::App& app, std::string_view chat_id, const std::vector<dom::PromptContent>& content,
               const std::optional<dom::ForkContext>& fork, dom::AgentActivity before) {
    std::vector<std::string> texts;
    std::vector<dom::Attachment> files;
    for (const auto& part : content) {
        if (const auto* t = std::get_if<dom::prompt::Text>(&part))
            texts.push_back(t->text);
        else if (const auto* id = attachments::attachment_id(part))
            if (auto a = app.store.get<dom::Attachment>(Table::Attachments, *id))
                files.push_back(std::move(*a));
    }
    // One update puts everything back, working on the chat as it is now and not as it was when the
    // prompt was taken.
    app.update_session(chat_id, [&](dom::AgentSession& c) {
        // No task runs the turn the chat claimed.
        if (c.activity == dom::AgentActivity::Working)
            c.activity = before == dom::AgentActivity::Working ? dom::AgentActivity::Idle : before;
        // The current draft goes in as well: prompt() cleared it, so whatever it holds now was
        // written since and has to be kept beside the returned texts and files.
        c.draft = dom::restored_draft(texts, files, c.draft);
        // A fork that became pending in the meantime wins over the returned one.
        if (!c.pendingFork)
            c.pendingFork = fork;
    });
}

} // namespace

void SessionManager::prompt(app::App& app, std::string_view chat_id, std::vector<dom::PromptContent> content) {
    // Runs before the chat is changed and outside the try block, so a throw here leaves draft,
    // fork and activity untouched and needs no give_back().
    attachments::ensure_uploaded(app, content);
    // Copied before anything is put in front, so that a failed send returns only the caller's own
    // parts to the composer, without the rollover note or the panel events.
    const std::vector<dom::PromptContent> given = content;

    std::vector<dom::PromptContent> events;
    if (chat_hooks.current_successor)
        if (auto successor = chat_hooks.current_successor(app, chat_id)) {
            notice(app, chat_id, successor->title + " now orchestrates this workspace's work");
            content.insert(content.begin(), dom::prompt::Text{rollover_note(*successor)});
        }
    if (chat_hooks.take_panel_events) {
        events = chat_hooks.take_panel_events(app, chat_id);
        // Each insertion goes to the very front, so the agent finally reads the fork, the panel
        // events, the rollover note and then the caller's parts.
        content.insert(content.begin(), events.begin(), events.end());
    }

    std::optional<std::string> title_text;
    for (const auto& part : content)
        if (const auto* t = std::get_if<dom::prompt::Text>(&part)) {
            if (!blank(t->text))
                title_text = t->text;
            break;
        }

    dom::AgentActivity before{};
    std::optional<dom::ForkContext> fork;
    // Activity, draft and fork change in one update, and `before` and `fork` carry the old values
    // out for give_back(). A chat in NeedsInput keeps that state; any other becomes Working.
    auto chat = app.update_session(chat_id, [&](dom::AgentSession& c) {
        before = c.activity;
        if (c.activity != dom::AgentActivity::NeedsInput)
            c.activity = dom::AgentActivity::Working;
        c.unread = false;
        c.draft.reset();
        fork = std::move(c.pendingFork);
        // A moved-from optional still holds a value, so it takes the reset to leave the chat
        // without a pending fork.
        c.pendingFork.reset();
    });
    if (fork)
        content.insert(content.begin(), dom::prompt::Fork{*fork});

    try {
        if (title_text && chat.title == dom::new_chat_title) {
            // Stays empty for any agent but the built-in one, and also when the CLI is not found
            // as an executable file; the title is then requested without a summarizer.
            std::optional<titles::Summarizer> summarizer;
            if (chat.agentId == dom::builtin_agent_id)
                if (auto tool = registry::executable(app.args.claude_cli))
                    summarizer = titles::Summarizer{*tool, claude_accounts::agent_variable(app, chat)};
            titles::generate(app, chat_id, *title_text, std::move(summarizer));
        }
        send(app, chat_id, session::command::Prompt{store::new_id(), std::move(content)});
    } catch (const std::exception& e) {
        // A failure while restoring is only logged, so that the caller still gets the error that
        // stopped the prompt.
        try {
            give_back(app, chat_id, given, fork, before);
            // The events are not part of `given`, so give_back() cannot return them; they go back
            // through their own hook.
            if (!events.empty() && chat_hooks.requeue_panel_events)
                chat_hooks.requeue_panel_events(app, events);
        } catch (const std::exception& again) {
            logging::get("mgd::agents")->error("restoring an unsent prompt failed session={} error={}", chat_id,
                                              again.what());
        }
        // The inner handler has ended by now, so this rethrows the outer exception `e` with its
        // original type.
        throw;
    }
}

} // namespace mgd::agents
