#include "mgd/agents/limit_retry.hpp"

#include <stdexcept>

#include "mgd/app/app.hpp"

namespace mgd::agents::limit_retry {

void clear(app::App&, std::string_view) {}

void record(app::App&, std::string_view, const std::vector<mg_proto::domain::PromptContent>&, std::int64_t, bool) {}

mg_proto::domain::AgentSession set_enabled(app::App& app, std::string_view chat_id, bool enabled) {
    // Checked inside the edit, under the store's lock: a retry cleared meanwhile fails here rather
    // than being announced as changed.
    return app.edit_session(chat_id, [&](mg_proto::domain::AgentSession& chat) {
        if (!chat.limitRetry)
            throw std::runtime_error(chat.title + " has no prompt waiting for the session limit to reset");
        chat.limitRetry->enabled = enabled;
    });
}

} // namespace mgd::agents::limit_retry
