/*
 * Dispatches an agent's request by method name to one of three virtual functions, reading the
 * parameters of permission requests into a type on the way. The Responder is moved along the
 * chosen path, so exactly one branch takes charge of it. The default versions hand the request to
 * the base Handler.
 */
#include "mgd/agents/acp/client_handler.hpp"

#include "mgd/agents/acp/protocol.hpp"

namespace mgd::agents::acp {

namespace asio = boost::asio;

asio::awaitable<void> ClientHandler::request(std::string method, json::Value params, Responder responder) {
    if (method == methods::request_permission) {
        // Declared outside the try block so that only the parsing is guarded; a json::Error from
        // the handling itself is not reported as invalid parameters.
        std::optional<RequestPermissionRequest> typed;
        try {
            typed = json::from_value<RequestPermissionRequest>(params);
        } catch (const json::Error& e) {
            responder.fail(ErrorObject{codes::invalid_params, "Invalid params", json::Value(e.what())});
            co_return;
        }
        co_await request_permission(std::move(*typed), std::move(params), std::move(responder));
    } else if (method == methods::elicitation_create) {
        co_await create_elicitation(std::move(params), std::move(responder));
    } else {
        co_await other_request(std::move(method), std::move(params), std::move(responder));
    }
}

asio::awaitable<void> ClientHandler::request_permission(RequestPermissionRequest, json::Value params,
                                                        Responder responder) {
    // The method name was not passed along, so it is restored for the base class.
    std::string method(methods::request_permission);
    // The qualified call skips virtual dispatch. A plain request(...) would enter the router again
    // and come straight back here, without end.
    co_await Handler::request(std::move(method), std::move(params), std::move(responder));
}

asio::awaitable<void> ClientHandler::create_elicitation(json::Value params, Responder responder) {
    std::string method(methods::elicitation_create);
    co_await Handler::request(std::move(method), std::move(params), std::move(responder));
}

asio::awaitable<void> ClientHandler::other_request(std::string method, json::Value params, Responder responder) {
    co_await Handler::request(std::move(method), std::move(params), std::move(responder));
}

} // namespace mgd::agents::acp
