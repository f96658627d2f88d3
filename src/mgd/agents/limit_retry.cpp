#include "mgd/agents/limit_retry.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "mgd/agents/host_turns.hpp"
#include "mgd/agents/session/unsent.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::limit_retry {

namespace dom = mg_proto::domain;
using store::Table;

namespace {

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::agents::limit_retry"); }

// Serialises the record, clear and fire of waiting prompts: a resend's turn may meet the limit
// again before its fire has taken the old prompt out of the store.
std::mutex& waiting_mutex() {
    static std::mutex m;
    return m;
}

// Refusals whose reset was already due, per chat: the reset and how often it came in a row.
struct Refusals {
    std::int64_t resets_at = 0;
    int count = 0;
};
std::map<std::string, Refusals, std::less<>>& refusals() {
    static std::map<std::string, Refusals, std::less<>> m;
    return m;
}

constexpr std::int64_t minute_ms = 60'000;
constexpr std::int64_t longest_wait_ms = 3'600'000;

// The reset to keep: as given when the resend would come after now; otherwise one that puts the
// resend a minute ahead, doubling for each further refusal with the same reset, at most an hour.
std::int64_t deferred(std::string_view chat_id, std::int64_t resets_at, std::int64_t now) {
    auto& seen = refusals();
    if (plus_margin(resets_at) > now) {
        if (auto it = seen.find(chat_id); it != seen.end())
            seen.erase(it);
        return resets_at;
    }
    auto& r = seen[std::string(chat_id)];
    r.count = r.resets_at == resets_at ? r.count + 1 : 1;
    r.resets_at = resets_at;
    std::int64_t wait = minute_ms;
    for (int i = 1; i < r.count && wait < longest_wait_ms; ++i)
        wait *= 2;
    return minus_margin(now + std::min(wait, longest_wait_ms));
}

std::vector<dom::PromptContent> read_prompts(const std::optional<std::string>& doc) {
    return doc ? mg_proto::json::from_text<std::vector<dom::PromptContent>>(*doc) : std::vector<dom::PromptContent>{};
}

} // namespace

void clear(app::App& app, std::string_view chat_id) {
    std::lock_guard lock(waiting_mutex());
    auto chat = app.store.require<dom::AgentSession>(Table::Sessions, chat_id);
    if (!chat.limitRetry)
        return;
    app.store.remove(Table::LimitRetryPrompts, chat_id);
    app.edit_session(chat_id, [](dom::AgentSession& c) { c.limitRetry.reset(); });
}

void record(app::App& app, std::string_view chat_id, const std::vector<dom::PromptContent>& content,
            std::int64_t resets_at, bool enable) {
    std::lock_guard lock(waiting_mutex());
    std::int64_t keep = deferred(chat_id, resets_at, store::now());
    // The prompt and the chat's retry in one transaction: without the retry nothing would send
    // the prompt, and without the prompt the retry would have nothing to send.
    app.write_session([&] {
        std::string text = app.store.update_text_along(
            Table::Sessions, chat_id,
            [&](const std::string& doc) {
                auto chat = mg_proto::json::from_text<dom::AgentSession>(doc);
                bool was_on = chat.limitRetry && chat.limitRetry->enabled;
                chat.limitRetry = dom::LimitRetry{keep, enable || was_on};
                return mg_proto::json::to_text(chat);
            },
            Table::LimitRetryPrompts, chat_id,
            [&](const std::optional<std::string>& stored) {
                auto waiting = read_prompts(stored);
                waiting.insert(waiting.end(), content.begin(), content.end());
                return mg_proto::json::to_text(waiting);
            });
        return mg_proto::json::from_text<dom::AgentSession>(text);
    });
}

dom::AgentSession set_enabled(app::App& app, std::string_view chat_id, bool enabled) {
    // Checked inside the edit, under the store's lock: a retry cleared meanwhile fails here rather
    // than being announced as changed.
    return app.edit_session(chat_id, [&](dom::AgentSession& chat) {
        if (!chat.limitRetry)
            throw std::runtime_error(chat.title + " has no prompt waiting for the session limit to reset");
        chat.limitRetry->enabled = enabled;
    });
}

void fire(app::App& app, std::string_view chat_id) {
    std::lock_guard lock(waiting_mutex());
    auto doc = app.store.get_text(Table::LimitRetryPrompts, chat_id);
    if (!doc)
        throw store::NotFound(Table::LimitRetryPrompts, chat_id);
    auto content = read_prompts(doc);
    log()->info("resending a prompt after the session limit session={}", chat_id);
    try {
        host_turns::resend_after_limit(app, chat_id, content);
    } catch (const std::exception& e) {
        log()->error("resending after the session limit failed session={} error={}", chat_id, e.what());
        session::restore_draft(app, std::string(chat_id), content);
        app.store.remove(Table::LimitRetryPrompts, chat_id);
        throw;
    }
    app.store.remove(Table::LimitRetryPrompts, chat_id);
}

} // namespace mgd::agents::limit_retry
