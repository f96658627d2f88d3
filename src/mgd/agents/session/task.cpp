#include "mgd/agents/session/task.hpp"

#include <stdexcept>

// Placeholder until the session task is built: the receiver is dropped, so the chat's channel
// closes at once.
namespace mgd::agents::session {

void spawn(boost::asio::any_io_executor, SessionContext, dom::AgentSession, registry::AgentSpec,
           std::filesystem::path, CommandReceiver) {}

boost::asio::awaitable<void> run(std::shared_ptr<acp::Connection>, SessionContext, dom::AgentSession,
                                 std::filesystem::path, CommandReceiver&) {
    throw std::logic_error("the session task is not built yet");
    co_return;
}

} // namespace mgd::agents::session
