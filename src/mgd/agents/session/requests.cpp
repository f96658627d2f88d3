/*
 * Sends a chat's requests to its agent without making the caller wait. The public functions pair
 * an ACP call with two callbacks, one for the answer and one for a refusal, and hand them to the
 * shared `start` template, which spawns a detached coroutine on the connection's executor. The
 * callbacks get the coroutine's own SessionContext and write the outcome through it: a turn ended,
 * a record updated, a failure noted. The caller gets no result back, so a change in the record or
 * the journal is the sign that a request succeeded or was refused.
 */
#include "mgd/agents/session/requests.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "mgd/agents/acp/calls.hpp"
#include "mgd/agents/session/config.hpp"
#include "mgd/agents/session/log.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::session {

namespace asio = boost::asio;

namespace {

// Runs `send` and then `applied` with its answer; an agent's refusal goes to `refused`.
template <class Send, class Applied, class Refused>
void start(SessionContext context, std::shared_ptr<acp::Connection> connection, std::string method, Send send,
           Applied applied, Refused refused) {
    // Read before the closure below moves `connection` away; calling executor() inside the
    // co_spawn call would depend on the order in which arguments are evaluated.
    auto ex = connection->executor();
    // The closure owns what the coroutine touches, since the caller returns before the answer
    // arrives; the shared_ptr keeps the connection alive until then.
    asio::co_spawn(
        ex,
        [context = std::move(context), connection = std::move(connection), method = std::move(method), send,
         applied, refused]() mutable -> asio::awaitable<void> {
            // Dropped last: what `applied` or `refused` records of the answer is journaled before
            // anything the agent wrote after it.
            acp::AnswerHold hold;
            // The try covers `applied` as well as the call, so a failure to record an answer is
            // logged below instead of vanishing with the detached coroutine.
            try {
                json::Value answer = co_await send(*connection, &hold);
                applied(context, answer);
            } catch (const acp::ConnectionClosed& e) {
                log()->debug("request ended with the connection session={} method={} error={}", context.id, method,
                             e.what());
            } catch (const acp::Error& e) {
                refused(context, e);
            } catch (const std::exception& e) {
                log()->error("agent request failed session={} method={} error={}", context.id, method, e.what());
            }
        },
        asio::detached);
}

} // namespace

void start_prompt(SessionContext context, std::shared_ptr<acp::Connection> connection, acp::PromptRequest request) {
    start(
        std::move(context), std::move(connection), std::string(acp::methods::session_prompt),
        [request = std::move(request)](acp::Connection& c, const acp::AnswerHold* hold) {
            // `request` lives in this closure, which the coroutine's closure holds across the
            // co_await, so it is still there while the call is suspended.
            return acp::prompt(c, request, hold);
        },
        [](SessionContext& ctx, const json::Value& answer) {
            // The 0 is a filler: end_turn reads the reset time only when the turn was limited.
            ctx.end_turn(dom::journal::TurnEnded{acp::stop_reason(answer)}, false, 0);
        },
        [](SessionContext& ctx, const acp::Error& e) {
            // A refusal whose limit resets at 1000 ends the turn with (true, 1000); a refusal that
            // is no limit gives (false, 0).
            auto resets = ctx.limit_reset_of(e);
            ctx.end_turn(dom::journal::Error{e.what()}, resets.has_value(), resets.value_or(0));
        });
}

void start_set_mode(SessionContext context, std::shared_ptr<acp::Connection> connection,
                    acp::SetSessionModeRequest request) {
    // Copied before `request` is moved into the send closure, because both callbacks still need
    // the name after that.
    std::string mode = request.modeId;
    start(
        std::move(context), std::move(connection), std::string(acp::methods::session_set_mode),
        [request = std::move(request)](acp::Connection& c, const acp::AnswerHold* hold) {
            return acp::set_mode(c, request, hold);
        },
        [mode](SessionContext& ctx, const json::Value&) {
            ctx.update([mode](dom::AgentSession& chat) { chat.modeId = mode; });
        },
        [mode](SessionContext& ctx, const acp::Error& e) { ctx.setting_failed(mode, e.what()); });
}

void start_set_model(SessionContext context, std::shared_ptr<acp::Connection> connection,
                     acp::SetSessionModelRequest request) {
    std::string model = request.modelId;
    start(
        std::move(context), std::move(connection), std::string(acp::methods::session_set_model),
        [request = std::move(request)](acp::Connection& c, const acp::AnswerHold* hold) {
            return acp::set_model(c, request, hold);
        },
        [model](SessionContext& ctx, const json::Value&) {
            ctx.update([model](dom::AgentSession& chat) { set_model_value(chat, model); });
        },
        [](SessionContext& ctx, const acp::Error& e) { ctx.setting_failed("Model", e.what()); });
}

void start_set_config_option(SessionContext context, std::shared_ptr<acp::Connection> connection,
                             acp::SetSessionConfigOptionRequest request) {
    std::string option = request.configId;
    start(
        std::move(context), std::move(connection), std::string(acp::methods::session_set_config_option),
        [request = std::move(request)](acp::Connection& c, const acp::AnswerHold* hold) {
            return acp::set_config_option(c, request, hold);
        },
        [](SessionContext& ctx, const json::Value& answer) {
            const json::Value* listed = answer.find("configOptions");
            auto options = config_options(listed ? *listed : json::Value());
            // An empty list leaves the record alone, so an answer that names no options does not
            // wipe the ones clients already see.
            if (options.empty())
                return;
            ctx.update([options](dom::AgentSession& chat) { replace_config_options(chat, options); });
        },
        [option](SessionContext& ctx, const acp::Error& e) { ctx.setting_failed(option, e.what()); });
}

void start_stop_task(SessionContext context, std::shared_ptr<acp::Connection> connection,
                     acp::AsyncTaskStopRequest request) {
    std::string task = request.asyncTaskId;
    // The answer itself changes nothing in the record: the task leaves the list when
    // track_background_task is told that it failed, stopped or completed.
    start(
        std::move(context), std::move(connection), std::string(acp::methods::async_task_stop),
        [request = std::move(request)](acp::Connection& c, const acp::AnswerHold* hold) {
            return acp::stop_async_task(c, request, hold);
        },
        [](SessionContext&, const json::Value&) {},
        [task](SessionContext& ctx, const acp::Error& e) {
            log()->warn("stopping background task failed session={} task={} error={}", ctx.id, task, e.what());
        });
}

} // namespace mgd::agents::session
