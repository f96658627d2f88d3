/*
 * Returns a copy taken under the mutex, so callers hold no lock.
 */
#include "mgd/agents/session/context.hpp"

namespace mgd::agents::session {

std::optional<std::string> SessionContext::acp_session_id() const {
    std::lock_guard lock(shared->acp_session_id_mutex);
    return shared->acp_session_id;
}

} // namespace mgd::agents::session
