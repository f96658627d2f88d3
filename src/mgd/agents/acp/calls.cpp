/*
 * Turns each client call into a JSON-RPC request or notification on a Connection, pairing a method
 * name with its typed parameters. The functions hold no state of their own; they differ in whether
 * they pass a time limit, or no limit and an optional hold. Answers come back as unread JSON for
 * the caller to interpret.
 */
#include "mgd/agents/acp/calls.hpp"

namespace mgd::agents::acp {

namespace asio = boost::asio;

ClientCapabilities client_capabilities() {
    ClientCapabilities caps;
    ElicitationCapabilities elicitation;
    // An empty object is still a present value: it announces the feature without giving any
    // details.
    elicitation.form = json::Value(json::Object{});
    caps.elicitation = std::move(elicitation);
    caps.subagents = json::Value(json::Object{});
    caps.meta = json::Value::object({{"mg", json::Value::object({{"asyncTasks", true}})}});
    return caps;
}

asio::awaitable<json::Value> initialize(Connection& connection, const ClientCapabilities& capabilities,
                                        std::chrono::milliseconds limit) {
    InitializeRequest request;
    // Only the capabilities are set here; the other fields of the request keep the defaults of its
    // type.
    request.clientCapabilities = capabilities;
    co_return co_await connection.request_with(methods::initialize, request, limit);
}

// An asio awaitable starts running only when awaited, and the parameters are references. The
// connection and the request must therefore outlive the await; a temporary request is fine only
// within the same co_await expression.
asio::awaitable<json::Value> new_session(Connection& connection, const NewSessionRequest& request,
                                         std::chrono::milliseconds limit) {
    co_return co_await connection.request_with(methods::session_new, request, limit);
}

asio::awaitable<json::Value> load_session(Connection& connection, const LoadSessionRequest& request,
                                          std::chrono::milliseconds limit) {
    co_return co_await connection.request_with(methods::session_load, request, limit);
}

asio::awaitable<json::Value> prompt(Connection& connection, const PromptRequest& request,
                                    const AnswerHold* hold) {
    // std::nullopt stands for no time limit. The hold is passed on as a pointer, so it has to stay
    // alive until the call is finished.
    co_return co_await connection.request_with(methods::session_prompt, request, std::nullopt, hold);
}

// A plain function, not a coroutine: a notification has no answer to wait for, so it can be called
// from ordinary code.
void cancel(Connection& connection, const std::string& session_id) {
    CancelNotification n{session_id};
    connection.notify_with(methods::session_cancel, n);
}

asio::awaitable<json::Value> set_mode(Connection& connection, const SetSessionModeRequest& request,
                                      const AnswerHold* hold) {
    co_return co_await connection.request_with(methods::session_set_mode, request, std::nullopt, hold);
}

asio::awaitable<json::Value> set_model(Connection& connection, const SetSessionModelRequest& request,
                                       const AnswerHold* hold) {
    co_return co_await connection.request_with(methods::session_set_model, request, std::nullopt, hold);
}

asio::awaitable<json::Value> set_config_option(Connection& connection, const SetSessionConfigOptionRequest& request,
                                               const AnswerHold* hold) {
    co_return co_await connection.request_with(methods::session_set_config_option, request, std::nullopt, hold);
}

asio::awaitable<json::Value> stop_async_task(Connection& connection, const AsyncTaskStopRequest& request,
                                             const AnswerHold* hold) {
    co_return co_await connection.request_with(methods::async_task_stop, request, std::nullopt, hold);
}

} // namespace mgd::agents::acp
