#pragma once
// A handler that routes the agent's requests by method and reads their parameters: permission
// requests and form elicitations reach their own functions, whose parameters that do not read
// are refused with "Invalid params"; every other request goes to `other_request`.

#include <string>

#include <boost/asio/awaitable.hpp>

#include "mgd/agents/acp/client_requests.hpp"
#include "mgd/agents/acp/connection.hpp"

namespace mgd::agents::acp {

class ClientHandler : public Handler {
public:
    boost::asio::awaitable<void> request(std::string method, json::Value params, Responder responder) override;

protected:
    // `params` is the request as the agent sent it. Default: method not found.
    virtual boost::asio::awaitable<void> request_permission(RequestPermissionRequest request, json::Value params,
                                                            Responder responder);
    // "elicitation/create"; the parameters stay free JSON (form or URL mode). Default: method not found.
    virtual boost::asio::awaitable<void> create_elicitation(json::Value params, Responder responder);
    // File system, terminals, extensions. Default: method not found.
    virtual boost::asio::awaitable<void> other_request(std::string method, json::Value params, Responder responder);
};

} // namespace mgd::agents::acp
