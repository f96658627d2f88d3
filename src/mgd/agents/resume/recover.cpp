/*
 * Sorts the stored chats into three outcomes after a restart. A chat with an answerable prompt
 * keeps waiting, a recently interrupted one is returned as a Resumable, and another busy one goes
 * idle with a notice. In each case running work is ended first, and queued prompts are copied out
 * before the stored record drops them. Chats that were not busy only lose a leftover interruption
 * stamp.
 */
#include "mgd/agents/resume/recover.hpp"

#include <algorithm>
#include <tuple>

#include "mgd/agents/interrupted.hpp"
#include "mgd/agents/resume/notice.hpp"
#include "mgd/agents/resume/open_prompts.hpp"
#include "mgd/agents/session/unsent.hpp"
#include "mgd/app/app.hpp"
#include "mgd/app/host_settings.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::resume {

namespace dom = mg_proto::domain;
using dom::AgentActivity;

// Call this only once the queued prompts are in the draft or in a Resumable, because the record
// loses them here.
void clear_running_work(dom::AgentSession& chat) {
    chat.queuedPrompts.clear();
    chat.runningSubagents.clear();
    chat.backgroundTasks.clear();
}

namespace {

// Closes every open terminal ask (its terminal is gone); true when a permission or a question
// stays open for the user to answer.
bool answerable(app::App& app, const std::string& chat_id) {
    bool open = false;
    // The map is complete before the loop starts, so the resolutions appended here do not disturb
    // it.
    for (const auto& [id, body] : open_prompts(app, chat_id)) {
        if (std::holds_alternative<dom::journal::TerminalAsk>(body))
            app.append_journal(chat_id,
                               dom::journal::PromptResolved{id, dom::answer::Terminal{dom::TerminalAskOutcome::Closed}});
        else
            open = true;
    }
    return open;
}

} // namespace

void to_draft(app::App& app, const std::string& chat_id, const std::vector<dom::QueuedPrompt>& prompts) {
    // Joins the contents of all prompts in queue order into one draft; with no contents the draft
    // is not touched.
    session::Contents all;
    for (const auto& q : prompts)
        all.insert(all.end(), q.content.begin(), q.content.end());
    if (!all.empty())
        session::restore_draft(app, chat_id, all);
}

std::vector<Resumable> recover(app::App& app) {
    bool resuming = app::host_settings::get(app).resumeInterruptedChats;
    std::int64_t now = store::now();
    std::vector<Resumable> list;
    for (const auto& chat : app.store.all<dom::AgentSession>(store::Table::Sessions)) {
        bool busy = chat.activity == AgentActivity::Working || chat.activity == AgentActivity::Monitoring;
        bool waiting = false;
        if (chat.activity == AgentActivity::NeedsInput) {
            waiting = answerable(app, chat.id);
            // A chat whose open prompts were all terminal asks, or that had none, has nothing left
            // to answer and counts as interrupted work.
            busy = !waiting;
        }
        if (waiting) {
            interrupted::end_running(app, chat.id);
            app.append_journal(chat.id, notice("Interrupted by a host restart; answering continues the chat."));
            to_draft(app, chat.id, chat.queuedPrompts);
            // The activity stays NeedsInput, so the chat goes on showing its open prompt.
            app.update_session(chat.id, [](dom::AgentSession& c) {
                c.interruptedAt.reset();
                clear_running_work(c);
            });
            continue;
        }
        if (!busy) {
            if (chat.interruptedAt)
                app.edit_session(chat.id, [](dom::AgentSession& c) { c.interruptedAt.reset(); });
            continue;
        }
        // A chat without a stamp, as after a stop that never reached record, takes the later of
        // its last journal entry and last activity: 5000 and 4000 give 5000.
        std::int64_t at = chat.interruptedAt
                              ? *chat.interruptedAt
                              : std::max(app.store.last_journal_at(chat.id).value_or(0), chat.lastActivityAt);
        interrupted::end_running(app, chat.id);
        // The window includes its end: an interruption 3,600,000 ms ago still resumes, one of
        // 3,600,001 ms is settled.
        bool resume = resuming && !chat.friend_ && !chat.scheduleId && !chat.turnStopped &&
                      now - at <= resume_window_ms;
        if (resume) {
            // Must come before the update below, which empties the stored queue; the Resumable
            // then carries the only copy used to send the prompts again.
            list.push_back({chat.id, at, chat.queuedPrompts});
            app.update_session(chat.id, [at](dom::AgentSession& c) {
                c.activity = AgentActivity::Working;
                // The stamp stays until resume clears it, so a chat not yet resumed is still
                // recognisable as interrupted.
                c.interruptedAt = at;
                clear_running_work(c);
            });
        } else {
            app.append_journal(chat.id, notice("Interrupted by a host restart."));
            to_draft(app, chat.id, chat.queuedPrompts);
            app.update_session(chat.id, [](dom::AgentSession& c) {
                c.activity = AgentActivity::Idle;
                c.interruptedAt.reset();
                clear_running_work(c);
            });
        }
    }
    std::sort(list.begin(), list.end(), [](const Resumable& a, const Resumable& b) {
        return std::tie(a.interrupted_at, a.id) < std::tie(b.interrupted_at, b.id);
    });
    return list;
}

} // namespace mgd::agents::resume
