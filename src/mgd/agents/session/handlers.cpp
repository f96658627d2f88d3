/*
 * Routes the agent's incoming messages into the chat's context. Session updates are applied
 * directly, while permission requests and elicitations hand their responder to an open prompt, to
 * be answered later. Only a permission refused for a read-only chat is answered here.
 */
#include "mgd/agents/session/handlers.hpp"

#include "mgd/agents/acp/protocol.hpp"
#include "mgd/agents/session/meta.hpp"
#include "mgd/store/store.hpp"

namespace mgd::agents::session {

namespace asio = boost::asio;

bool harmless_tool_kind(const std::optional<std::string>& kind) {
    // A missing kind counts as not harmless, so a read-only chat refuses the tool.
    return kind && (*kind == "read" || *kind == "search" || *kind == "think" || *kind == "fetch");
}

asio::awaitable<void> SessionHandler::notification(std::string method, json::Value params) {
    if (method == acp::methods::session_update)
        context_.on_update(std::move(params));
    co_return;
}

asio::awaitable<void> SessionHandler::request_permission(acp::RequestPermissionRequest request, json::Value params,
                                                         acp::Responder responder) {
    std::optional<std::string> kind;
    if (const auto* k = request.toolCall.find("kind"); k && k->is_string())
        kind = k->as_string();
    if (!context_.read_only || harmless_tool_kind(kind)) {
        context_.open_agent_prompt(pending::Permission{std::move(responder)}, std::move(params));
        co_return;
    }
    // A friend with read access: refused on the user's behalf, nothing waits for the user.
    std::optional<std::string> reject;
    // Stays Cancelled, with reject empty, when no offered option's kind starts with "reject";
    // otherwise the first such option is chosen.
    dom::PromptAnswer answer = dom::answer::Cancelled{};
    for (const auto& o : request.options)
        if (o.kind.starts_with("reject")) {
            reject = o.optionId;
            answer = dom::answer::Permission{o.optionId};
            break;
        }
    std::string prompt_id = store::new_id();
    // The journal gets the request before its resolution, both under the same prompt_id, which
    // ties the two entries together.
    context_.journal(dom::journal::Permission{prompt_id, std::move(params)});
    try {
        responder.respond_with(permission_response(reject));
    } catch (const std::exception& e) {
        throw acp::internal_error(e.what());
    }
    context_.journal(dom::journal::PromptResolved{prompt_id, answer});
}

asio::awaitable<void> SessionHandler::create_elicitation(json::Value params, acp::Responder responder) {
    context_.open_agent_prompt(pending::Question{std::move(responder)}, std::move(params));
    co_return;
}

} // namespace mgd::agents::session
