// A stand-in for the chat's update handling until it is built: journal and record edits, and
// the agent's session updates journaled as they came.
#include "mgd/agents/session/context.hpp"

#include "mgd/app/app.hpp"
#include "mgd/logging.hpp"

namespace mgd::agents::session {

namespace {
std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::agents::session"); }
} // namespace

void SessionContext::journal(const dom::JournalBody& body) {
    try {
        app->append_journal(id, body);
    } catch (const std::exception& e) {
        log()->error("journal append failed session={} error={}", id, e.what());
    }
}

void SessionContext::update(const app::SessionEdit& edit) {
    try {
        app->update_session(id, edit);
    } catch (const std::exception& e) {
        log()->error("session update failed session={} error={}", id, e.what());
    }
}

void SessionContext::set_activity(dom::AgentActivity activity) {
    update([activity](dom::AgentSession& chat) { chat.activity = activity; });
}

void SessionContext::setting_failed(const std::string& label, const std::string& error) {
    log()->warn("changing a setting failed session={} setting={} error={}", id, label, error);
    journal(dom::journal::Error{"Changing " + label + " failed: " + error});
}

void SessionContext::keep_alarm(const std::string&) {}

void SessionContext::on_update(json::Value params) {
    if (shared->loading.load())
        return;
    if (const auto* update = params.find("update"))
        journal(dom::journal::Update{*update});
}

void SessionContext::track_subagent(const std::string&, bool, const json::Value&) {}
void SessionContext::track_background_task(const std::string&, const json::Value&, const std::string&) {}
void SessionContext::track_monitor_expiry(const json::Value&) {}

} // namespace mgd::agents::session
