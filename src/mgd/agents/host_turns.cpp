// Turns the host starts by itself: alarm prompts, the deletion of a cron job, and the resend of
// prompts that waited for a session limit to reset.
#include <exception>

#include "mgd/agents/host_turns.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::host_turns {

namespace {

// Marks the chat working on a turn the host starts (update_session stamps the turn's start and
// brings an idle chat back from the archive); the activity before.
dom::AgentActivity start_turn(app::App& app, std::string_view chat_id, const app::SessionEdit& also = {}) {
    dom::AgentActivity before{};
    app.update_session(chat_id, [&](dom::AgentSession& c) {
        before = c.activity;
        if (c.activity != dom::AgentActivity::NeedsInput)
            c.activity = dom::AgentActivity::Working;
        if (also)
            also(c);
    });
    return before;
}

// The chat at rest again after a host turn that never reached its task.
void unstart_turn(app::App& app, std::string_view chat_id, dom::AgentActivity before,
                  const std::optional<dom::ForkContext>& fork = std::nullopt) {
    try {
        app.update_session(chat_id, [&](dom::AgentSession& c) {
            if (c.activity == dom::AgentActivity::Working)
                c.activity = before == dom::AgentActivity::Working ? dom::AgentActivity::Idle : before;
            if (fork && !c.pendingFork)
                c.pendingFork = fork;
        });
    } catch (const std::exception& e) {
        logging::get("mgd::agents")->error("session update failed session={} error={}", chat_id, e.what());
    }
}

} // namespace

std::vector<dom::PromptContent> automatic_content(app::App& app, std::string_view chat_id,
                                                                  const std::vector<std::string>& texts,
                                                                  dom::AgentActivity* before) {
    std::optional<dom::ForkContext> fork;
    auto was = start_turn(app, chat_id, [&](dom::AgentSession& c) { fork = std::exchange(c.pendingFork, std::nullopt); });
    if (before)
        *before = was;
    std::vector<dom::PromptContent> content;
    if (fork)
        content.emplace_back(dom::prompt::Fork{*fork});
    for (const auto& t : texts)
        content.emplace_back(dom::prompt::Text{t});
    return content;
}

namespace {

// Marks the chat working and puts the command `make` builds from the content on its channel;
// a command that cannot be sent leaves the chat at rest with its fork back.
template <class Make>
void send_host_turn(app::App& app, std::string_view chat_id, const std::vector<std::string>& texts, Make make) {
    dom::AgentActivity before{};
    auto content = automatic_content(app, chat_id, texts, &before);
    std::optional<dom::ForkContext> fork;
    if (!content.empty())
        if (const auto* f = std::get_if<dom::prompt::Fork>(&content.front()))
            fork = f->fork;
    try {
        app.sessions.send(app, chat_id, make(std::move(content)));
    } catch (const std::exception&) {
        unstart_turn(app, chat_id, before, fork);
        throw;
    }
}

} // namespace

void send_automatic(app::App& app, std::string_view chat_id, const std::vector<std::string>& texts,
                                    std::string label) {
    send_host_turn(app, chat_id, texts, [&](session::Contents content) {
        return session::command::Automatic{std::move(content), std::move(label)};
    });
}

void send_report(app::App& app, std::string_view chat_id, const std::vector<std::string>& texts,
                 std::vector<std::vector<std::string>> reports, std::string label) {
    send_host_turn(app, chat_id, texts, [&](session::Contents content) {
        return session::command::Report{store::new_id(), std::move(content), std::move(reports), std::move(label)};
    });
}

void delete_cron(app::App& app, std::string_view chat_id, const std::string& job_id) {
    auto before = start_turn(app, chat_id);
    try {
        app.sessions.send(app, chat_id, session::command::DeleteCron{job_id});
    } catch (const std::exception&) {
        unstart_turn(app, chat_id, before);
        throw;
    }
}

void resend_after_limit(app::App& app, std::string_view chat_id,
                                        std::vector<dom::PromptContent> content) {
    auto before = start_turn(app, chat_id, [](dom::AgentSession& c) { c.limitRetry.reset(); });
    try {
        app.sessions.send(app, chat_id, session::command::ResendAfterLimit{store::new_id(), std::move(content)});
    } catch (const std::exception&) {
        unstart_turn(app, chat_id, before);
        throw;
    }
}

} // namespace mgd::agents::host_turns
