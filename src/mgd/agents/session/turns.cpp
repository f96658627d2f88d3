// Prompt turns: each is journaled or queued, sent as its own "session/prompt" request, and ended
// when the agent answers; the chat is brought to rest after its last turn.
#include "mgd/agents/session/context.hpp"

#include "mg_proto/schedule/schedule.hpp"
#include "mgd/agents/acp/protocol.hpp"
#include "mgd/agents/limit_retry.hpp"
#include "mgd/agents/report_queue.hpp"
#include "mgd/agents/resume/notice.hpp"
#include "mgd/agents/session/log.hpp"
#include "mgd/agents/session/meta.hpp"
#include "mgd/agents/session/requests.hpp"
#include "mgd/app/app.hpp"
#include "mgd/attachments/prompt_blocks.hpp"
#include "mgd/claude_accounts/rate_limits.hpp"
#include "mgd/friends/mentions.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/panels/events.hpp"

namespace mgd::agents::session {

namespace {

constexpr const char* instructions_notice = "Sent mossy.gecko's instructions and skill with this message";

// A fork that names this very chat as its source is a move, so the agent is told that its earlier
// session is out of reach; another source id makes it a true fork. The messages are joined with
// one blank line between them and none at the ends.
std::string fork_text(const std::string& chat_id, const dom::ForkContext& fork) {
    std::string intro =
        fork.sourceSessionId == chat_id
            ? "The user moved this chat, titled \"" + fork.sourceTitle +
                  "\", into another working directory, where your earlier session is not available. Its user and "
                  "assistant messages so far follow; tool calls, tool results and thinking were left out. Continue "
                  "from where it ends, in the current working directory."
            : "The user forked this chat from an earlier conversation titled \"" + fork.sourceTitle +
                  "\". Its user and assistant messages follow; tool calls, tool results and thinking were left out. "
                  "Continue from where it ends.";
    std::string messages;
    for (const auto& m : fork::markdown(fork.messages)) {
        if (!messages.empty())
            messages += "\n\n";
        messages += m;
    }
    return "<forked-conversation>\n" + intro + "\n\n" + messages + "\n</forked-conversation>";
}

bool string_member(const json::Value& block, std::string_view key) {
    const auto* v = block.find(key);
    return v && v->is_string();
}

// A block the agent can read as an ACP content block.
void check_block(const json::Value& block) {
    const auto* type = block.find("type");
    // Stays false for a missing or unknown type as well as for a missing member, so both are
    // rejected. Only presence and kind are tested: a text block with "" passes, an image without
    // mimeType throws.
    bool ok = false;
    if (type && type->is_string()) {
        const std::string& t = type->as_string();
        if (t == "text")
            ok = string_member(block, "text");
        else if (t == "image" || t == "audio")
            ok = string_member(block, "data") && string_member(block, "mimeType");
        else if (t == "resource_link")
            ok = string_member(block, "name") && string_member(block, "uri");
        else if (t == "resource")
            ok = block.find("resource") && block.find("resource")->is_object();
    }
    if (!ok)
        throw std::runtime_error("not an ACP content block: " + json::to_text(block));
}

// The ACP blocks of a turn's content, in order.
std::vector<json::Value> blocks_of(app::App& app, const std::string& chat_id, const Contents& content) {
    std::vector<json::Value> out;
    // An attachment may yield several blocks, so the result can be longer than the content; the
    // order is kept.
    for (const auto& c : content) {
        if (const auto* text = std::get_if<dom::prompt::Text>(&c)) {
            out.push_back(acp::text_block(text->text));
        } else if (const auto* image = std::get_if<dom::prompt::Image>(&c)) {
            for (auto& b : attachments::prompt_blocks(app, image->attachmentId))
                out.push_back(std::move(b));
        } else if (const auto* file = std::get_if<dom::prompt::File>(&c)) {
            for (auto& b : attachments::prompt_blocks(app, file->attachmentId))
                out.push_back(std::move(b));
        } else if (const auto* fork = std::get_if<dom::prompt::Fork>(&c)) {
            out.push_back(acp::text_block(fork_text(chat_id, fork->fork)));
        } else if (const auto* event = std::get_if<dom::prompt::PanelEvent>(&c)) {
            out.push_back(acp::text_block(panels::event_text(event->event)));
        } else if (const auto* mention = std::get_if<dom::prompt::FriendMention>(&c)) {
            out.push_back(acp::text_block(friends::mentions::text(mention->handle, mention->projects)));
        }
    }
    // Checked once the list is complete, so a single bad block rejects the whole turn before any
    // of it is sent.
    for (const auto& b : out)
        check_block(b);
    return out;
}

} // namespace

// Journals or queues the turn and starts its request at once, even while an earlier turn is
// unanswered. The `turns` list therefore mirrors the prompts still awaiting an answer, and
// end_turn takes one from the front for each answer or refusal.
void SessionContext::send_turn(const std::shared_ptr<acp::Connection>& connection, const std::string& acp_session_id,
                               Turn turn) {
    // The blocks come first: a content that cannot be sent leaves the queue, the journal and
    // the instructions for the next prompt as they were.
    std::vector<json::Value> blocks;
    try {
        blocks = blocks_of(*app, id, turn.content);
    } catch (const std::exception& e) {
        throw internal_error(e);
    }

    std::optional<std::string> instructions;
    {
        std::lock_guard lock(shared->context_mutex);
        // Taken and cleared in one step under the lock, so the instructions go out with one
        // prompt: the next send finds nullopt.
        instructions = std::exchange(shared->context, std::nullopt);
    }
    if (instructions)
        journal(resume::notice(instructions_notice));
    // Undoes what end_turn sets when the last turn ends while the chat is busy.
    shared->off_turn.store(false);
    {
        // The test for an empty list and the push share one lock. If end_turn could pop the last
        // turn between them, a user prompt would be queued behind nothing, and no ending turn
        // would move it on to the journal.
        std::lock_guard lock(shared->turns_mutex);
        if (!shared->turns.empty() && turn.is_user()) {
            // Behind another turn: shown as queued until it reaches the front.
            dom::QueuedPrompt queued{turn.id, turn.content};
            update([queued](dom::AgentSession& chat) { chat.queuedPrompts.push_back(queued); });
        } else {
            journal(turn.journal_body(id));
        }
        shared->turns.push_back(std::move(turn));
    }
    if (instructions)
        blocks.insert(blocks.begin(), acp::text_block(std::move(*instructions)));
    // Must follow the push above: the answer is handled on the connection's executor, possibly at
    // once, and end_turn has to find this turn in the list.
    start_prompt(*this, connection, acp::PromptRequest{acp_session_id, std::move(blocks), std::nullopt});
}

void SessionContext::end_turn(const dom::JournalBody& end, bool limited, std::int64_t resets_at) {
    // A chat that no longer records still drops the turn, to keep the list in step with the
    // answers, but journals nothing, plans no retry and delivers no reports.
    if (!shared->records()) {
        std::lock_guard lock(shared->turns_mutex);
        if (!shared->turns.empty())
            shared->turns.pop_front();
        return;
    }
    // A stop reason of "end_turn" makes the turn normal and lets reports go out; "cancelled" is
    // normal but delivers nothing; an Error entry is neither.
    const auto* ended = std::get_if<dom::journal::TurnEnded>(&end);
    bool normal = !limited && ended;
    bool deliver = normal && ended->stopReason != "cancelled";
    {
        std::lock_guard lock(shared->turns_mutex);
        std::optional<Turn> turn;
        // With an empty list `turn` stays unset: the retry and cron steps are skipped, yet the end
        // is still journaled.
        if (!shared->turns.empty()) {
            turn = std::move(shared->turns.front());
            shared->turns.pop_front();
        }
        if (turn) {
            // Trouble with the retry or the report queue is logged here, so it cannot keep the
            // turn's end out of the journal.
            try {
                if (normal) {
                    // A cancelled turn, like an error that is no limit, leaves a recorded retry as
                    // it is.
                    if (ended->stopReason != "cancelled")
                        limit_retry::clear(*app, id);
                } else if (limited && !turn->reports) {
                    limit_retry::record(*app, id, turn->content, resets_at, turn->resent);
                } else if (limited) {
                    // A turn that delivers reports goes back to the report queue with the reset
                    // time, instead of being recorded as a prompt to send again.
                    report_queue::queue(*app, id, *turn->reports, resets_at);
                    // The reports wait; the conversations they carried wait with them.
                    for (const auto& c : turn->content)
                        if (const auto* fork = std::get_if<dom::prompt::Fork>(&c))
                            update([f = fork->fork](dom::AgentSession& chat) { chat.pendingFork = f; });
                }
            } catch (const std::exception& e) {
                log()->error("following the session limit failed session={} error={}", id, e.what());
            }
        }
        // Runs once on each of the three paths below, but at a different point: before the next
        // turn's entry, before off_turn is set, or after the chat is settled.
        auto finish = [&] {
            journal(end);
            if (turn && turn->cron)
                keep_alarm(*turn->cron);
        };
        // The end of this turn is journaled before the next one's entry, so the journal shows them
        // one after the other. The next prompt then leaves the queued list by its id.
        if (!shared->turns.empty()) {
            finish();
            const Turn& next = shared->turns.front();
            journal(next.journal_body(id));
            update([next_id = next.id](dom::AgentSession& chat) { dom::take_queued(chat.queuedPrompts, next_id); });
        } else if (shared->busy.load()) {
            finish();
            shared->off_turn.store(true);
        } else {
            try {
                // Comes before finish, so whoever sees the end in the journal finds the chat's
                // activity already updated.
                settle();
            } catch (const std::exception&) {
                // settle logged it; the end is journaled all the same.
            }
            finish();
        }
    }
    // Runs after turns_mutex is released: delivering reports can lead to a new turn, and send_turn
    // takes the same mutex.
    if (deliver) {
        try {
            report_queue::deliver(*app, id);
        } catch (const std::exception& e) {
            log()->error("delivering queued reports failed session={} error={}", id, e.what());
        }
    }
}

void SessionContext::settle() {
    if (!shared->records())
        return;
    bool read = false;
    try {
        auto chat = app->store.require<dom::AgentSession>(store::Table::Sessions, id);
        // Only a chat whose schedule asks for Read is spared the unread mark. A chat without a
        // schedule, a schedule that is gone or a failed lookup keeps `read` false, so the user is
        // told rather than left unaware.
        if (chat.scheduleId) {
            auto schedule = app->store.get<mg_proto::schedule::Schedule>(store::Table::Schedules, *chat.scheduleId);
            read = schedule && schedule->settings.newRuns == mg_proto::schedule::ScheduleNewRuns::Read;
        }
    } catch (const std::exception& e) {
        log()->error("reading the chat's schedule failed session={} error={}", id, e.what());
    }
    try {
        app->update_session(id, [read](dom::AgentSession& chat) {
            // The same choice as in apply_activity_rule, but made whatever the activity was,
            // because the turn that set it is over.
            bool running = !chat.runningSubagents.empty() || !chat.backgroundTasks.empty();
            chat.activity = running ? dom::AgentActivity::Monitoring : dom::AgentActivity::Idle;
            if (!read)
                chat.unread = true;
        });
    } catch (const std::exception& e) {
        log()->error("session update failed session={} error={}", id, e.what());
        // Passed on after logging so the caller knows the record was not changed; end_turn
        // swallows it and journals the end regardless.
        throw;
    }
}

// Idle means that nothing at all is pending: one unanswered turn, one open prompt, the busy flag
// or a single listed task or subagent is enough for false. The two locks are taken one after the
// other and never together, so no lock order arises between them.
bool SessionContext::is_idle() {
    auto chat = app->store.require<dom::AgentSession>(store::Table::Sessions, id);
    {
        std::lock_guard lock(shared->turns_mutex);
        if (!shared->turns.empty())
            return false;
    }
    {
        std::lock_guard lock(shared->open_prompts_mutex);
        if (!shared->open_prompts.empty())
            return false;
    }
    if (shared->busy.load())
        return false;
    return chat.backgroundTasks.empty() && chat.runningSubagents.empty();
}

// A value means the refusal was a session limit and gives the time it resets; nullopt means some
// other error, which start_prompt reports as a plain end of the turn.
std::optional<std::int64_t> SessionContext::limit_reset_of(const acp::Error& error) {
    const auto& object = error.object();
    if (!limit_retry::is_limit(object.message, object.data ? &*object.data : nullptr))
        return std::nullopt;
    std::optional<std::string> account;
    // A chat that is missing or cannot be read leaves `account` empty, so the limits are looked up
    // as for the host's main login and a reset time is still worked out.
    try {
        if (auto chat = app->store.get<dom::AgentSession>(store::Table::Sessions, id))
            account = chat->accountId;
    } catch (const std::exception& e) {
        log()->warn("reading the chat for its account failed session={} error={}", id, e.what());
    }
    // An added account's windows are its own; the host's are those of its main login.
    std::optional<dom::RateLimits> limits = claude_accounts::rate_limits(*app, account);
    std::optional<std::int64_t> hint;
    {
        // Copied out so that the lock is not held while the reset time is worked out.
        std::lock_guard lock(shared->limit_resets_at_mutex);
        hint = shared->limit_resets_at;
    }
    return limit_retry::reset_time(hint, limits, object.message, store::now());
}

} // namespace mgd::agents::session
