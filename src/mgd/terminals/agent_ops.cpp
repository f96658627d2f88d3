// What agents do in a terminal: type, press named keys, read, wait and ask the user.
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/agents/oneshot.hpp"
#include "mgd/app/app.hpp"
#include "mgd/terminals/manager.hpp"
#include "mgd/terminals/terminal_keys.hpp"

namespace mgd::terminals {

namespace {

// A wait notices its condition up to about this long after it came true.
constexpr auto poll_period = std::chrono::milliseconds(100);

std::string trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return std::string(s);
}

} // namespace

// Checks and converts a wait request before any waiting starts: a pattern RE2 cannot compile
// throws std::invalid_argument with RE2's own text. Only the timeout is capped; quiet_ms is taken
// as given.
WaitCondition wait_condition(std::uint64_t after, std::optional<std::uint32_t> quiet_ms,
                             const std::optional<std::string>& pattern, bool until_prompt, std::uint32_t timeout_secs,
                             bool screen) {
    WaitCondition c;
    if (pattern) {
        re2::RE2::Options options;
        // The caller gets the error in the exception, so RE2 need not log it too.
        options.set_log_errors(false);
        auto re = std::make_shared<re2::RE2>(*pattern, options);
        if (!re->ok())
            throw std::invalid_argument(re->error());
        c.pattern = std::move(re);
    }
    // A wait longer than a day is taken as a day, so no request waits without end.
    c.timeout = std::chrono::seconds(std::min(timeout_secs, max_wait_secs));
    if (quiet_ms)
        c.quiet = std::chrono::milliseconds(*quiet_ms);
    c.after = after;
    c.until_prompt = until_prompt;
    c.screen = screen;
    return c;
}

// Text may come in pieces: p->typed collects them until an Enter completes the line. "git "
// without Enter, then "status" with Enter, records the command "git status".
void TerminalManager::input(app::App& app, std::uint32_t id, std::string_view text, bool enter) {
    auto p = process(id);
    p->write(enter ? std::string(text) + "\r" : std::string(text));
    std::optional<std::string> command;
    {
        std::lock_guard lock(p->typed_mutex);
        p->typed += text;
        if (enter) {
            // The exchange empties the collected line on every Enter, even a blank one. A blank
            // line leaves the earlier agentCommand in place.
            auto line = trimmed(std::exchange(p->typed, {}));
            if (!line.empty())
                command = std::move(line);
        }
    }
    if (command)
        p->edit([&](dom::Terminal& t) { t.agentCommand = command; });
    app.emit(core::events::make("terminalChanged", p->agent_typed()));
}

// Cursor keys have different byte sequences in a terminal's application cursor mode, so the mode
// is read first and used for the whole list. The bytes go out in one write, after every name has
// been translated; a name that throws leaves nothing written.
void TerminalManager::keys(app::App& app, std::uint32_t id, const std::vector<std::string>& names) {
    auto p = process(id);
    const bool application = p->application_cursor();
    std::string bytes;
    for (const auto& name : names) bytes += terminals::terminal_keys::bytes(name, application);
    p->write(bytes);
    {
        std::lock_guard lock(p->typed_mutex);
        // A named key may have changed or sent the line, so the collected text no longer tells
        // what stands there. After "ls" and a key, typing "x" with Enter records "x".
        p->typed.clear();
    }
    app.emit(core::events::make("terminalChanged", p->agent_typed()));
}

dom::TerminalOutput TerminalManager::read(std::uint32_t id, const OutputRequest& request) {
    return process(id)->output_after(request, std::nullopt);
}

// Polls without blocking a thread. The first look comes before the first sleep, so a condition
// that already holds is answered at once. The shared pointer keeps the process object alive across
// the suspensions, even when the terminal is closed meanwhile.
boost::asio::awaitable<dom::TerminalOutput> TerminalManager::wait(std::uint32_t id, WaitCondition condition) {
    auto p = process(id);
    const auto start = Clock::now();
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    for (;;) {
        if (auto reason = p->wait_reason(condition, start))
            co_return p->output_after(OutputRequest{std::nullopt, condition.after, condition.screen}, reason);
        timer.expires_after(poll_period);
        co_await timer.async_wait(boost::asio::use_awaitable);
    }
}

// Puts a question to the chat that drives the terminal and suspends until it has an outcome. The
// asks lock is held only to register and to remove the ask, not while waiting, so end_asks can
// take it.
boost::asio::awaitable<dom::TerminalAskOutcome> TerminalManager::ask(app::App& app, std::uint32_t id,
                                                                      std::string message) {
    auto p = process(id);
    const auto record = p->record();
    if (!record.drivenBy)
        throw std::runtime_error("terminal " + std::to_string(id) + " was not opened by a chat");
    if (record.exitCode)
        throw std::runtime_error("terminal " + std::to_string(id) + " has exited");
    const std::string ask_id = store::new_id();
    auto [sender, receiver] = agents::make_oneshot<dom::TerminalAskOutcome>();
    {
        // Registered and sent under one lock: an Enter's end_asks either finds nothing or comes
        // after the chat has the question, so its answer is never lost ahead of it.
        std::lock_guard lock(p->asks_mutex);
        app.sessions.send(app, *record.drivenBy,
                          agents::session::command::OpenTerminalAsk{
                              dom::journal::TerminalAsk{ask_id, id, record.title, std::move(message)},
                              std::move(sender)});
        p->asks.push_back(Ask{*record.drivenBy, ask_id});
    }
    // The shell may have ended between the first look and the registration; its reader then
    // found no ask to end.
    if (p->record().exitCode)
        p->end_asks(app, dom::TerminalAskOutcome::Closed);
    auto outcome = co_await receiver.wait();
    {
        std::lock_guard lock(p->asks_mutex);
        // Erased by id, which does no harm when the ask has already left the list.
        std::erase_if(p->asks, [&](const Ask& a) { return a.id == ask_id; });
    }
    // A wait that ends without a value counts as cancelled.
    co_return outcome.value_or(dom::TerminalAskOutcome::Cancelled);
}

} // namespace mgd::terminals
