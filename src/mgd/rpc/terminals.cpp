/*
 * Turns terminal requests into calls on the app's terminal manager and wraps what comes back as
 * the JSON reply, or an empty one where there is nothing to tell. Reading, waiting and asking
 * suspend until the manager has an answer; the other handlers finish without suspending. Raw
 * terminal frames bypass these handlers: they arrive through the hooks set by hook_connections,
 * which also release a connection's terminals when it ends. Attaching and detaching touch two
 * sides, the manager and the connection, and must keep both in step.
 */
#include "mgd/rpc/terminals.hpp"

#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/rpc/errors.hpp"
#include "mgd/schedule_checks/checks.hpp"
#include "mgd/terminals/manager.hpp"

namespace mgd::rpc::terminals {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;
namespace term = mgd::terminals;
using mg_proto::json::Value;
using K = RequestKind;

asio::awaitable<Value> terminals_list(Call& call) { co_return ok(call.app->terminals.list()); }

asio::awaitable<Value> terminal_create(Call& call) {
    const auto& p = call.params<K::TerminalCreate>();
    auto& app = *call.app;
    term::CreateParams params;
    // Resolved first because the default folder below depends on the workspace found here, which
    // need not be the one named in the request.
    params.workspace_id = term::workspace_of(app, p.workspaceId, p.drivenBy);
    params.cwd = p.cwd ? std::filesystem::path(*p.cwd) : term::default_cwd(app, params.workspace_id);
    params.driven_by = p.drivenBy;
    params.title = p.title;
    params.cols = p.cols;
    params.rows = p.rows;
    co_return ok(app.terminals.create(app, std::move(params)));
}

asio::awaitable<Value> terminal_input(Call& call) {
    const auto& p = call.params<K::TerminalInput>();
    call.app->terminals.input(*call.app, p.terminalId, p.text, p.enter);
    co_return none();
}

asio::awaitable<Value> terminal_keys(Call& call) {
    const auto& p = call.params<K::TerminalKeys>();
    call.app->terminals.keys(*call.app, p.terminalId, p.keys);
    co_return none();
}

asio::awaitable<Value> terminal_read(Call& call) {
    // Taken by value, unlike in the handlers that never suspend: this coroutine waits below, and
    // its own copy stays valid however long that takes.
    const auto p = call.params<K::TerminalRead>();
    auto app = call.app;
    // A request without a position reads from 0.
    auto reading = app->terminals.read(p.terminalId, term::OutputRequest{p.lines, p.after.value_or(0), p.screen});
    co_return ok(co_await std::move(reading));
}

asio::awaitable<Value> terminal_wait(Call& call) {
    const auto p = call.params<K::TerminalWait>();
    // The pattern is checked before the terminal is looked up.
    auto condition = term::wait_condition(p.after, p.quietMs, p.pattern, p.untilPrompt, p.timeoutSecs, p.screen);
    auto app = call.app;
    // The condition is moved into the wait, and the returned awaitable is moved again below
    // because asio awaitables are move-only.
    auto waiting = app->terminals.wait(p.terminalId, std::move(condition));
    co_return ok(co_await std::move(waiting));
}

asio::awaitable<Value> terminal_ask(Call& call) {
    const auto p = call.params<K::TerminalAsk>();
    auto app = call.app;
    auto asking = app->terminals.ask(*app, p.terminalId, p.message);
    co_return ok(co_await std::move(asking));
}

asio::awaitable<Value> terminal_attach(Call& call) {
    const auto& p = call.params<K::TerminalAttach>();
    auto app = call.app;
    const auto id = p.terminalId;
    // Only a viewer that answers the terminal's queries is registered with the manager under its
    // connection id; any other viewer just gets the output subscription below.
    if (p.answersQueries)
        app->terminals.attach(id, call.connection->id);
    // The connection keeps this callback, so it holds the app weakly and does not prolong its
    // life. If the app is gone when the callback runs, the subscription fails as if the terminal
    // did not exist.
    std::weak_ptr<app::App> weak = app;
    call.connection->attach_terminal(id, [weak, id](std::shared_ptr<mg_client::channels::Doorbell> bell) {
        auto host = weak.lock();
        if (!host)
            throw std::runtime_error("no terminal " + std::to_string(id));
        return host->terminals.subscribe(id, std::move(bell));
    });
    co_return none();
}

asio::awaitable<Value> terminal_detach(Call& call) {
    const auto& p = call.params<K::TerminalDetach>();
    // Both halves of an attach are undone, whether or not the viewer had registered to answer
    // queries.
    call.app->terminals.detach(p.terminalId, call.connection->id);
    call.connection->detach_terminal(p.terminalId);
    co_return none();
}

asio::awaitable<Value> terminal_resize(Call& call) {
    const auto& p = call.params<K::TerminalResize>();
    call.app->terminals.resize(*call.app, p.terminalId, p.cols, p.rows);
    co_return none();
}

asio::awaitable<Value> terminal_close(Call& call) {
    const auto& p = call.params<K::TerminalClose>();
    call.app->terminals.close(*call.app, p.terminalId);
    co_return none();
}

void hook_connections(server::Hooks& hooks) {
    // The returned text is the refusal for the sender; nullopt means the input was taken.
    // Exceptions other than InputRefused pass through to the caller.
    hooks.terminal_input = [](app::App& app, std::uint32_t id, std::uint64_t connection,
                              std::span<const std::uint8_t> bytes) -> std::optional<std::string> {
        // Input refused for a full terminal is that input's loss alone, not the connection's,
        // whose chats and other terminals go on; its sender is told in words.
        try {
            app.terminals.user_input(app, id, connection, bytes);
        } catch (const mgd::terminals::InputRefused& e) {
            logging::get("mgd::rpc")->warn("terminal input frame refused terminal={} connection={} error={}", id,
                                           connection, e.what());
            return std::string(e.what());
        }
        return std::nullopt;
    };
    hooks.terminal_reply = [](app::App& app, std::uint32_t id, std::uint64_t connection,
                              std::span<const std::uint8_t> bytes) {
        // An answer to a program held up behind a full terminal is late anyway: it is dropped.
        try {
            app.terminals.reply(id, connection, bytes);
        } catch (const mgd::terminals::InputRefused&) {
        }
    };
    // The hook already in place is copied before it is overwritten, so that the new one can call
    // it last. Setting the new hook without this copy would lose whatever was installed earlier.
    auto ended = hooks.connection_ended;
    hooks.connection_ended = [ended](app::App& app, std::uint64_t connection) {
        app.terminals.detach_all(connection);
        // Nobody is left to read a trial's report.
        schedule_checks::stop_for_connection(connection);
        // The earlier hook may have been empty, and calling an empty std::function throws.
        if (ended)
            ended(app, connection);
    };
}

} // namespace mgd::rpc::terminals
