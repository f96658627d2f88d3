#include "mgd/agents/session/task.hpp"

#include <deque>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/agents/interrupted.hpp"
#include "mgd/agents/session/handlers.hpp"
#include "mgd/agents/session/log.hpp"
#include "mgd/agents/session/meta.hpp"
#include "mgd/agents/session/untaken.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::session {

namespace asio = boost::asio;

namespace {

// What the chat's record shows once its agent session failed. A start the person stopped leaves
// the chat at rest, not in error.
void end_edit(dom::AgentSession& chat, bool stopped) {
    if (stopped) {
        chat.activity = dom::AgentActivity::Idle;
    } else {
        chat.activity = dom::AgentActivity::Error;
        chat.unread = true;
    }
    chat.queuedPrompts.clear();
    chat.runningSubagents.clear();
    chat.backgroundTasks.clear();
    for (auto& alarm : chat.alarms) {
        alarm.heldByAgent = alarm.heldByAgent && alarm.durable;
        alarm.cancelling = false;
    }
}

void end_with_error(SessionContext& context, CommandReceiver& receiver, const std::string& error,
                    bool stopped = false) {
    // Later commands find the channel closed, so the next one starts a new task.
    receiver.close_keeping();
    auto unsent = context.unsent_prompts(receiver, error);
    log()->error("agent session ended with an error session={} error={}", context.id, error);
    try {
        interrupted::end_running(*context.app, context.id);
    } catch (const std::exception& e) {
        log()->warn("ending running tool calls failed session={} error={}", context.id, e.what());
    }
    context.journal(dom::journal::Error{error});
    context.update([stopped](dom::AgentSession& chat) { end_edit(chat, stopped); });
    if (auto& stopped = context.app->sessions.sleep_hooks.stopped)
        stopped(context.id);
    if (!unsent.empty()) {
        try {
            context.restore_unsent(unsent);
        } catch (const std::exception& e) {
            log()->error("restoring unsent prompts failed session={} error={}", context.id, e.what());
        }
    }
}

// The session's outcome as a value: `||` waits for the first branch that succeeds, so a run that
// threw would otherwise leave the task waiting on a live agent for ever.
asio::awaitable<std::optional<std::string>> run_to_outcome(std::shared_ptr<acp::Connection> connection,
                                                           SessionContext context, dom::AgentSession record,
                                                           std::filesystem::path cwd, CommandReceiver& receiver) {
    try {
        co_await run(std::move(connection), std::move(context), std::move(record), std::move(cwd), receiver);
    } catch (const std::exception& e) {
        co_return error_chain(e);
    }
    co_return std::nullopt;
}

asio::awaitable<void> task(asio::any_io_executor executor, SessionContext context, dom::AgentSession record,
                           registry::AgentSpec spec, std::filesystem::path cwd, CommandReceiver receiver) {
    using namespace asio::experimental::awaitable_operators;
    std::shared_ptr<acp::Connection> connection;
    std::optional<std::string> failure;
    try {
        ProcessSpec process = launch_spec(*context.app, record, spec);
        acp::ConnectionOptions options;
        options.name = "chat " + context.id;
        connection = acp::Connection::launch(executor, process, std::make_shared<SessionHandler>(context), options);
        context.shared->startup.attach(connection);
        auto outcome =
            co_await (run_to_outcome(connection, context, record, cwd, receiver) || connection->wait_closed());
        if (outcome.index() == 0)
            failure = std::get<0>(std::move(outcome));
        else
            failure = connection->close_reason().value_or("the connection to the agent was closed");
    } catch (const std::exception& e) {
        failure = error_chain(e);
    }
    // A start that was stopped fails with the reason it was given, whatever the connection said.
    auto stopped = context.shared->startup.abandoned();
    if (stopped)
        failure = *stopped;
    if (connection)
        connection->close("the chat's task ended");
    if (context.shared->gone.load()) {
        // Removed with its chat: the removal goes on once the agent is gone; nothing to record,
        // and the next command starts afresh.
        if (connection) {
            try {
                co_await connection->wait_exit();
            } catch (const std::exception& e) {
                log()->warn("waiting for a removed chat's agent failed session={} error={}", context.id, e.what());
            }
        }
        receiver.close_keeping();
        std::deque<SessionCommand> waiting;
        receiver.drain(waiting);
        for (const auto& command : waiting)
            forget_untaken(*context.app, command);
        co_return;
    }
    if (context.shared->stopped.load()) {
        // Let go by a Stop (a restart, a move): it ends as the loop ends on a Stop, however far its
        // start came, and writes nothing of the chat, which a newer task may already run; what
        // still waited goes to that task.
        if (failure)
            log()->info("a stopped agent session ended session={} reason={}", context.id, *failure);
        if (connection) {
            try {
                co_await connection->wait_exit();
            } catch (const std::exception& e) {
                log()->warn("waiting for a stopped chat's agent failed session={} error={}", context.id, e.what());
            }
        }
        context.hand_on_waiting(receiver);
        co_return;
    }
    if (!failure)
        co_return;
    if (!connection) {
        end_with_error(context, receiver, *failure);
        co_return;
    }
    // On the connection's strand, behind every turn the agent answered before it went, and
    // ahead of the requests that fail with it: the record ends as this clean-up leaves it.
    try {
        co_await asio::co_spawn(
            connection->executor(),
            [&]() -> asio::awaitable<void> {
                end_with_error(context, receiver, *failure, stopped.has_value());
                co_return;
            },
            asio::use_awaitable);
    } catch (const std::exception& e) {
        log()->error("cleaning up after the agent failed session={} error={}", context.id, e.what());
    }
}

} // namespace

void spawn(asio::any_io_executor executor, SessionContext context, dom::AgentSession record, registry::AgentSpec spec,
           std::filesystem::path cwd, CommandReceiver receiver) {
    // On a strand of its own: the `||` inside cancels one branch from the thread on which the
    // other finished, which must not run beside that branch's own completion.
    asio::co_spawn(asio::make_strand(executor),
                   task(executor, std::move(context), std::move(record), std::move(spec), std::move(cwd),
                        std::move(receiver)),
                   asio::detached);
}

} // namespace mgd::agents::session
