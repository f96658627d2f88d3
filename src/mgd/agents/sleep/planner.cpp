#include "mgd/agents/sleep/planner.hpp"

#include <algorithm>
#include <exception>

#include "mgd/agents/limit_retry.hpp"
#include "mgd/app/app.hpp"
#include "mgd/host_settings.hpp"
#include "mg_proto/domain/workspace.hpp"
#include "mgd/logging.hpp"

namespace mgd::agents::sleep {

using store::Table;

namespace {

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::agents::sleep"); }

bool working(const dom::AgentSession& chat) {
    return chat.activity == dom::AgentActivity::Working || chat.activity == dom::AgentActivity::NeedsInput;
}

} // namespace

void Plan::add_wake(const std::string& id) {
    if (std::find(wake.begin(), wake.end(), id) == wake.end())
        wake.push_back(id);
}

void Plan::add_next(std::int64_t at) {
    if (!next || at < *next)
        next = at;
}

bool engaged(const dom::AgentSession& chat) {
    return chat.activity == dom::AgentActivity::Working || chat.activity == dom::AgentActivity::NeedsInput ||
           chat.activity == dom::AgentActivity::Monitoring || !chat.queuedPrompts.empty() ||
           !chat.runningSubagents.empty() || !chat.backgroundTasks.empty();
}

Plan plan(const Snapshot& s) {
    Plan p;
    for (const auto& chat : s.chats) {
        if (chat.limitRetry && chat.limitRetry->enabled) {
            std::int64_t due = limit_retry::due(*chat.limitRetry);
            if (s.now < due)
                p.add_next(due);
            else if (!working(chat))
                p.retry.push_back(chat.id);
        }
    }

    std::vector<const dom::AgentSession*> awake;
    for (const auto& chat : s.chats)
        if (s.awake.contains(chat.id))
            awake.push_back(&chat);
    for (const auto& chat : s.chats)
        if (s.viewed.contains(chat.id) && !s.awake.contains(chat.id) && chat.activity != dom::AgentActivity::Error)
            p.add_wake(chat.id);
    for (const auto* chat : awake)
        if (s.forget.contains(chat->id) && !s.unresumable.contains(chat->id) && !engaged(*chat))
            p.sleep.push_back(chat->id);

    if (s.settings.agentSleep) {
        std::int64_t threshold = s.settings_stored ? static_cast<std::int64_t>(s.settings.sleepAfterSecs) * 1000
                                                   : 1'800'000;
        std::vector<const dom::AgentSession*> candidates;
        for (const auto* chat : awake)
            if (!engaged(*chat) && !s.viewed.contains(chat->id) && !s.unresumable.contains(chat->id) &&
                !s.orchestrating.contains(chat->id) &&
                std::find(p.sleep.begin(), p.sleep.end(), chat->id) == p.sleep.end())
                candidates.push_back(chat);
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const auto* a, const auto* b) { return a->lastActivityAt < b->lastActivityAt; });
        std::vector<const dom::AgentSession*> kept;
        for (const auto* chat : candidates) {
            if (chat->lastActivityAt + threshold <= s.now) {
                p.sleep.push_back(chat->id);
            } else {
                kept.push_back(chat);
                p.add_next(chat->lastActivityAt + threshold);
            }
        }
        auto over = static_cast<std::int64_t>(awake.size()) - static_cast<std::int64_t>(p.sleep.size()) -
                    static_cast<std::int64_t>(s.settings.maxAwakeAgents);
        for (std::int64_t i = 0; i < over && i < static_cast<std::int64_t>(kept.size()); ++i)
            p.sleep.push_back(kept[static_cast<std::size_t>(i)]->id);
    }
    return p;
}

std::optional<std::int64_t> evaluate(app::App& app) {
    Snapshot s;
    s.chats = app.store.all<dom::AgentSession>(Table::Sessions);
    s.settings_stored = app.store.get_text(Table::Preferences, "host").has_value();
    s.settings = host_settings::get(app);
    s.awake = app.sessions.awake();
    s.viewed = app.sleeper.viewing();
    s.unresumable = app.sessions.unresumable();
    for (const auto& w : app.store.all<dom::Workspace>(Table::Workspaces))
        if (w.orchestratorSessionId)
            for (const auto& chat : s.chats)
                if (chat.workspaceId == w.id && engaged(chat)) {
                    s.orchestrating.insert(*w.orchestratorSessionId);
                    break;
                }
    s.now = store::now();
    Plan p = plan(s);

    // Each chat on its own: one that fails is logged and the others go on.
    for (const auto& id : p.retry) {
        try {
            limit_retry::fire(app, id);
        } catch (const std::exception& e) {
            log()->error("resending after the session limit failed session={} error={}", id, e.what());
            // Nothing left to resend: the chat stops waiting, so the pass does not fail on it again.
            try {
                if (!app.store.get_text(Table::LimitRetryPrompts, id))
                    app.edit_session(id, [](dom::AgentSession& c) { c.limitRetry.reset(); });
            } catch (const std::exception& again) {
                log()->error("clearing a usage-limit retry failed session={} error={}", id, again.what());
            }
        }
    }
    for (const auto& id : p.wake) {
        try {
            app.sessions.handle(app, id);
        } catch (const std::exception& e) {
            log()->error("waking an agent failed session={} error={}", id, e.what());
        }
    }
    for (const auto& id : p.sleep)
        app.sessions.sleep(id);
    return p.next;
}

} // namespace mgd::agents::sleep
