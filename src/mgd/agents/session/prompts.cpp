// Open prompts: questions of the agent (permissions, form elicitations) and terminal asks that
// wait for the user's answer, and answers to prompts that an earlier agent process left open.
#include "mgd/agents/session/context.hpp"

#include <stdexcept>

#include "mgd/agents/acp/client_requests.hpp"
#include "mgd/agents/resume/open_prompts.hpp"
#include "mgd/agents/resume/texts.hpp"
#include "mgd/agents/session/answer_check.hpp"
#include "mgd/agents/session/log.hpp"
#include "mgd/agents/session/meta.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/store/store.hpp"

namespace mgd::agents::session {

namespace {

// Declining a question is not cancelling it: a decline is still an answer that the agent should
// hear about.
bool cancels(const dom::PromptAnswer& answer) {
    if (std::holds_alternative<dom::answer::Cancelled>(answer))
        return true;
    const auto* q = std::get_if<dom::answer::Question>(&answer);
    return q && q->action == dom::QuestionAction::Cancel;
}

// The option ids of a permission request as the agent sent it.
std::vector<std::string> offered_options(const json::Value& request) {
    // Keeps the agent's order, which check_option shows to the user. Entries without a string id
    // are left out and so cannot be chosen.
    std::vector<std::string> out;
    if (const auto* options = request.find("options"); options && options->is_array())
        for (const auto& o : options->as_array())
            if (const auto* id = o.find("optionId"); id && id->is_string())
                out.push_back(id->as_string());
    return out;
}

// A permission answer must pick one of the options the agent offered; the agent would take
// any other id as a choice the user never saw.
void check_option(const std::string& prompt_id, const json::Value& request, const dom::PromptAnswer& answer) {
    // Other kinds of answer, such as a cancellation, pick no option and pass.
    const auto* permission = std::get_if<dom::answer::Permission>(&answer);
    if (!permission)
        return;
    auto offered = offered_options(request);
    if (std::find(offered.begin(), offered.end(), permission->optionId) != offered.end())
        return;
    // Choosing "x" for prompt p1 that offered "allow" and "reject" gives: "x" is not an option of
    // prompt p1; its options are allow, reject.
    std::string list;
    for (const auto& o : offered)
        list += (list.empty() ? "" : ", ") + o;
    throw std::runtime_error("\"" + permission->optionId + "\" is not an option of prompt " + prompt_id +
                             (offered.empty() ? std::string("; it offered none") : "; its options are " + list));
}

// The request the journal holds for an open permission prompt.
std::optional<json::Value> permission_request(app::App& app, const std::string& chat_id, const std::string& prompt_id) {
    // Looks through the chat's journaled prompts without stopping at a match, so the last one with
    // this id would win. Nothing is returned when there is none.
    std::optional<json::Value> found;
    for (auto& body : app.store.journal_prompts(chat_id))
        if (auto* p = std::get_if<dom::journal::Permission>(&body); p && p->promptId == prompt_id)
            found = std::move(p->request);
    return found;
}

// A form value as ACP carries it: a string, a number, a boolean or a list of strings.
json::Value form_value(const std::string& key, const json::Value& value) {
    if (value.is_string() || value.is_number() || value.is_bool())
        return value;
    if (value.is_array()) {
        // An empty list passes, as no element fails the test. Null, objects and mixed lists end in
        // the error below.
        bool strings = std::all_of(value.as_array().begin(), value.as_array().end(),
                                   [](const json::Value& v) { return v.is_string(); });
        if (strings)
            return value;
    }
    throw std::runtime_error("the answer's value for \"" + key + "\" is not a text, number, boolean or list of texts");
}

acp::ElicitationResponse question_response(const dom::PromptAnswer& answer) {
    // An answer of another kind, including a plain cancellation, is told to the agent as "cancel",
    // so its request still gets a valid reply.
    const auto* q = std::get_if<dom::answer::Question>(&answer);
    if (!q)
        return {"cancel", std::nullopt};
    switch (q->action) {
    case dom::QuestionAction::Accept: {
        json::Object content;
        // A value that ACP cannot carry throws here, before any response exists.
        for (const auto& [key, value] : q->content)
            content.emplace_back(key, form_value(key, value));
        return {"accept", json::Value(std::move(content))};
    }
    case dom::QuestionAction::Decline:
        return {"decline", std::nullopt};
    case dom::QuestionAction::Cancel:
        break;
    }
    return {"cancel", std::nullopt};
}

} // namespace

// Lets a caller test a permission choice without answering the prompt; nothing is changed.
void check_answer(app::App& app, std::string_view chat_id, const std::string& prompt_id,
                  const dom::PromptAnswer& answer) {
    if (!std::holds_alternative<dom::answer::Permission>(answer))
        return;
    auto open = resume::open_prompts(app, chat_id);
    auto it = open.find(prompt_id);
    // A prompt that is not open is not judged here; SessionContext::answer reports that case.
    if (it == open.end())
        return;
    if (const auto* p = std::get_if<dom::journal::Permission>(&it->second))
        check_option(prompt_id, p->request, answer);
}

void SessionContext::open_agent_prompt(PendingPrompt prompt, json::Value request) {
    std::string prompt_id = store::new_id();
    dom::JournalBody body;
    // Whatever is not a question is journaled as a permission, so terminal asks have to come in
    // through open_terminal_ask instead.
    if (std::holds_alternative<pending::Question>(prompt))
        body = dom::journal::Question{prompt_id, std::move(request)};
    else
        body = dom::journal::Permission{prompt_id, std::move(request)};
    open_prompt(prompt_id, std::move(prompt), std::move(body));
}

void SessionContext::open_terminal_ask(dom::journal::TerminalAsk ask, OneShotSender<dom::TerminalAskOutcome> outcome) {
    // The id is the caller's, already in the ask, and is copied out before the ask is moved into
    // the journal body.
    std::string prompt_id = ask.promptId;
    open_prompt(prompt_id, pending::TerminalAsk{std::move(outcome)}, std::move(ask));
}

void SessionContext::open_prompt(const std::string& prompt_id, PendingPrompt prompt, dom::JournalBody body) {
    {
        // The table is filled before the journal. In the other order interrupted_prompts could see
        // the journal entry alone and take a live prompt for one left by an earlier process.
        std::lock_guard lock(shared->open_prompts_mutex);
        shared->open_prompts.insert_or_assign(prompt_id, std::move(prompt));
    }
    journal(body);
    set_activity(dom::AgentActivity::NeedsInput);
}

// Answers a prompt in one of two ways. If this process still holds its responder, the reply goes
// straight to the waiting request and no turn is returned. If just the journal knows it, the
// answer becomes a turn that the caller has to run. A prompt found in neither place throws.
std::optional<Turn> SessionContext::answer(const std::string& prompt_id, const dom::PromptAnswer& answer) {
    bool pending_permission = false;
    bool is_pending = false;
    {
        // This first look takes nothing out. The lock is released before the journal is read for
        // the option check.
        std::lock_guard lock(shared->open_prompts_mutex);
        auto it = shared->open_prompts.find(prompt_id);
        if (it != shared->open_prompts.end()) {
            is_pending = true;
            pending_permission = std::holds_alternative<pending::Permission>(it->second);
        }
    }
    if (is_pending) {
        // A wrong option is refused before the prompt leaves the table: the user can answer again.
        if (pending_permission && std::holds_alternative<dom::answer::Permission>(answer)) {
            auto request = permission_request(*app, id, prompt_id);
            check_option(prompt_id, request ? *request : json::Value(), answer);
        }
        std::optional<PendingPrompt> prompt;
        {
            // The entry is looked up again because another caller may have taken it while the lock
            // was free. Moving it out under the lock lets one caller alone use the responder.
            std::lock_guard lock(shared->open_prompts_mutex);
            auto it = shared->open_prompts.find(prompt_id);
            if (it != shared->open_prompts.end()) {
                prompt = std::move(it->second);
                shared->open_prompts.erase(it);
            }
        }
        if (prompt) {
            if (auto* p = std::get_if<pending::Permission>(&*prompt)) {
                const auto* chosen = std::get_if<dom::answer::Permission>(&answer);
                // An answer that is not a permission choice is sent as cancelled, so the agent is
                // not left waiting. The terminal ask below does the same.
                p->responder.respond_with(
                    permission_response(chosen ? std::optional(chosen->optionId) : std::nullopt));
            } else if (auto* q = std::get_if<pending::Question>(&*prompt)) {
                q->responder.respond_with(question_response(answer));
            } else {
                auto& ask = std::get<pending::TerminalAsk>(*prompt);
                const auto* t = std::get_if<dom::answer::Terminal>(&answer);
                ask.outcome.send(t ? t->outcome : dom::TerminalAskOutcome::Cancelled);
            }
            // The table no longer has the prompt, so without this record interrupted_prompts would
            // go on listing it as unanswered.
            journal(dom::journal::PromptResolved{prompt_id, answer});
            // Several prompts can be open at once: with two open, answering the first leaves the
            // chat waiting for input, and the second answer turns it back to working.
            bool none_left;
            {
                std::lock_guard lock(shared->open_prompts_mutex);
                none_left = shared->open_prompts.empty();
            }
            // The agent has its answer and may already have ended the turn: only a chat that still
            // waits turns working, or a finished chat would show working until its next turn.
            if (none_left)
                update([](dom::AgentSession& chat) {
                    if (chat.activity == dom::AgentActivity::NeedsInput)
                        chat.activity = dom::AgentActivity::Working;
                });
            return std::nullopt;
        }
    }

    // A prompt of an earlier agent process: the answer reaches the agent as text.
    auto interrupted = interrupted_prompts();
    auto it = std::find_if(interrupted.begin(), interrupted.end(), [&](const auto& p) { return p.first == prompt_id; });
    if (it == interrupted.end())
        throw std::runtime_error("prompt " + prompt_id + " is not open");
    // The option check comes before anything is written, so after a wrong choice the prompt stays
    // open for another answer.
    if (const auto* p = std::get_if<dom::journal::Permission>(&it->second))
        check_option(prompt_id, p->request, answer);
    std::optional<Turn> turn;
    // The texts are built before the journal entry: if that fails, the prompt is not marked as
    // resolved. A cancelled prompt makes no turn, as there is nothing to tell the new process.
    if (!cancels(answer))
        turn = Turn::resumed(resume::answer_texts(it->second, answer));
    journal(dom::journal::PromptResolved{prompt_id, answer});
    if (turn) {
        set_activity(dom::AgentActivity::Working);
        return turn;
    }
    bool no_turns;
    {
        std::lock_guard lock(shared->turns_mutex);
        no_turns = shared->turns.empty();
    }
    // The chat settles when no turn is queued and no other interrupted prompt waits. The second
    // test reads the journal after the entry above, so the prompt just cancelled no longer counts.
    // The turns lock is already released, so the two mutexes are not held together.
    if (no_turns && interrupted_prompts().empty())
        settle();
    return std::nullopt;
}

void SessionContext::cancel_open_prompts() {
    std::vector<std::pair<std::string, dom::JournalBody>> interrupted;
    try {
        // If the journal cannot be read, the prompts held in the table are still cancelled.
        interrupted = interrupted_prompts();
    } catch (const std::exception& e) {
        log()->warn("reading interrupted prompts failed session={} error={}", id, e.what());
    }
    // The ids are collected first because answer takes the same mutex and erases from the table,
    // which must not happen under a running loop.
    std::vector<std::string> ids;
    {
        std::lock_guard lock(shared->open_prompts_mutex);
        for (const auto& [prompt_id, prompt] : shared->open_prompts)
            ids.push_back(prompt_id);
    }
    for (const auto& [prompt_id, body] : interrupted)
        ids.push_back(prompt_id);
    for (const auto& prompt_id : ids) {
        try {
            // A cancellation gives no turn, so the result can be dropped. A failure is logged for
            // its prompt and the loop goes on with the rest.
            answer(prompt_id, dom::answer::Cancelled{});
        } catch (const std::exception& e) {
            log()->warn("cancelling prompt failed session={} prompt={} error={}", id, prompt_id, e.what());
        }
    }
}

std::vector<std::pair<std::string, dom::JournalBody>> SessionContext::interrupted_prompts() {
    // The journal is read before the lock is taken, which keeps store access out of the locked
    // part. With p1 and p2 open in the journal and p2 in the table, p1 is returned: no responder
    // in this process is waiting for it.
    auto open = resume::open_prompts(*app, id);
    std::vector<std::pair<std::string, dom::JournalBody>> out;
    std::lock_guard lock(shared->open_prompts_mutex);
    for (auto& [prompt_id, body] : open)
        if (!shared->open_prompts.contains(prompt_id))
            out.emplace_back(prompt_id, std::move(body));
    return out;
}

} // namespace mgd::agents::session
