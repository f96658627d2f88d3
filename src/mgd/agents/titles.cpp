/*
 * Gives a chat its title in two steps: generate() stores a line cut from the prompt at once, then
 * may spawn a detached task that runs the tool and overwrites that title. The task goes through
 * summarize(), which races the tool against a timer, and a failure there is logged and leaves the
 * stored title alone. Inside the race, errors travel as an Outcome value and become exceptions
 * again after it.
 */
#include "mgd/agents/titles.hpp"

#include <exception>
#include <stdexcept>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "mgd/agents/process.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/text/text.hpp"

namespace mgd::agents::titles {

namespace asio = boost::asio;

namespace {

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::agents::titles"); }

// Counted in scalar values, not bytes: up to 8000 bytes of UTF-8.
constexpr std::size_t summary_input_chars = 2000;

std::string trimmed(std::string_view s) { return std::string(text::trim_ascii(s)); }

// End of file arrives as an error code too, so any error ends the loop and what was read so far is
// returned. The bytes are appended before the check, so none that come with the error are lost.
asio::awaitable<std::string> read_all(asio::posix::stream_descriptor& from) {
    std::string out;
    char buffer[4096];
    for (;;) {
        auto [ec, n] = co_await from.async_read_some(asio::buffer(buffer), asio::as_tuple(asio::use_awaitable));
        out.append(buffer, n);
        if (ec)
            co_return out;
    }
}

// Takes its arguments by value: the coroutine frame must own `input`, because the write buffer
// points into it across suspensions.
asio::awaitable<std::string> run_tool_or_throw(Summarizer summarizer, std::string input) {
    using namespace asio::experimental::awaitable_operators;
    ProcessSpec spec;
    spec.command = summarizer.program;
    spec.args = summary_arguments();
    if (summarizer.environment)
        spec.env.push_back(*summarizer.environment);
    Process tool(co_await asio::this_coro::executor, spec);
    auto [write_error, written] =
        co_await asio::async_write(tool.input(), asio::buffer(input), asio::as_tuple(asio::use_awaitable));
    (void)written;
    if (write_error)
        throw std::runtime_error("writing to claude failed: " + write_error.message());
    // Closing the pipe gives the tool its end of input; without it a tool that reads to the end
    // would wait forever.
    tool.input().close();
    auto out_read = read_all(tool.output());
    auto err_read = read_all(tool.errors());
    // Both pipes are drained at the same time. Read one after the other, a tool that fills the
    // second pipe would block and never close the first.
    auto [out, err] = co_await (std::move(out_read) && std::move(err_read));
    auto status = co_await tool.wait();
    if (status.code != 0 || status.signal != 0) {
        std::string how = status.signal ? "signal " + std::to_string(status.signal)
                                        : "status " + std::to_string(status.code);
        throw std::runtime_error("claude exited with " + how + ": " + trimmed(text::utf8_lossy(err)));
    }
    std::string title = trimmed(text::utf8_lossy(out));
    if (title.empty())
        throw std::runtime_error("claude returned no title");
    co_return title;
}

// The title, or why there is none. Never throws: `||` waits for a branch that succeeds, so a
// failure must reach it as a value.
struct Outcome {
    std::optional<std::string> title;
    std::string error;
};

asio::awaitable<Outcome> run_tool(Summarizer summarizer, std::string input) {
    try {
        std::string title = co_await run_tool_or_throw(std::move(summarizer), std::move(input));
        co_return Outcome{std::move(title), {}};
    } catch (const std::exception& e) {
        co_return Outcome{std::nullopt, e.what()};
    }
}

// Catches and logs its own failures, as it is spawned detached and nobody would see an exception
// leave it.
asio::awaitable<void> title_task(std::shared_ptr<app::App> app, std::string chat_id, std::string text,
                                 Summarizer summarizer) {
    std::string title;
    try {
        title = co_await summarize(std::move(summarizer), std::move(text));
    } catch (const std::exception& e) {
        log()->warn("chat title summary failed session={} error={}", chat_id, e.what());
        co_return;
    }
    try {
        app->update_session(chat_id, [&](mg_proto::domain::AgentSession& chat) { chat.title = title; });
    } catch (const std::exception& e) {
        log()->error("setting chat title failed session={} error={}", chat_id, e.what());
    }
}

} // namespace

// The prompt is not among these arguments, so a text that starts with a dash cannot be taken for
// an option.
std::vector<std::string> summary_arguments() {
    return {"-p",
            "--model",
            "haiku",
            "--tools",
            "",
            "--strict-mcp-config",
            "--setting-sources",
            "",
            "--no-session-persistence",
            "--system-prompt",
            "Reply with a title of at most 4 words for a coding chat that starts with the user's message. No quotes, "
            "no punctuation at the end."};
}

// Returns a view into `text`, cut only where a character starts. For "aéb" (bytes 61 C3 A9 62) and
// count 2, A9 is skipped as a continuation, `seen` is 2 at the last byte, and the first three
// bytes come back.
std::string_view prefix(std::string_view text, std::size_t count) {
    // Every byte that does not continue a UTF-8 sequence starts a scalar value.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (seen == count)
            return text.substr(0, i);
        ++seen;
    }
    return text;
}

std::string provisional(std::string_view text) {
    // The first line that is not blank: a chat is never left without a title.
    std::string_view line;
    // For "\r\n  \nFix bug\r\nmore" the first two lines count as blank and the result is "Fix
    // bug". When all lines are blank the loop stops at the last one. Trimming serves only the
    // test, so leading spaces stay in the title.
    for (std::string_view rest = text;;) {
        auto end = rest.find('\n');
        line = rest.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!trimmed(line).empty() || end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return std::string(prefix(line, 60));
}

asio::awaitable<std::string> summarize(Summarizer summarizer, std::string text, std::chrono::milliseconds limit) {
    using namespace asio::experimental::awaitable_operators;
    asio::steady_timer timer(co_await asio::this_coro::executor, limit);
    auto run = run_tool(std::move(summarizer), std::string(prefix(text, summary_input_chars)));
    auto expiry = timer.async_wait(asio::use_awaitable);
    auto first = co_await (std::move(run) || std::move(expiry));
    // Index 1 means the timer finished first; `||` has then cancelled the tool's branch. The
    // message gives whole seconds, so a limit of 1500 ms reads as 1 s.
    if (first.index() == 1)
        throw std::runtime_error("claude gave no title within " + std::to_string(limit.count() / 1000) + " s");
    auto outcome = std::get<0>(std::move(first));
    // A tool that failed early is reported here at once with its own error, not as a timeout.
    if (!outcome.title)
        throw std::runtime_error(outcome.error);
    co_return std::move(*outcome.title);
}

// The provisional title is stored before the task is spawned, so it can never overwrite the tool's
// title. If storing it fails, no tool is started.
void generate(app::App& app, std::string_view chat_id, std::string_view text, std::optional<Summarizer> summarizer) {
    std::string title = provisional(text);
    try {
        app.update_session(chat_id, [&](mg_proto::domain::AgentSession& chat) { chat.title = title; });
    } catch (const std::exception& e) {
        log()->error("setting chat title failed session={} error={}", chat_id, e.what());
        return;
    }
    // Without an executor there is nowhere to run the task, and the provisional title stands. The
    // strand made from it keeps the task's parallel reads and its timer race from running handlers
    // at the same time on several threads.
    auto executor = app.sessions.executor();
    if (!summarizer || !executor)
        return;
    // Nothing waits for the title, and nothing cancels it.
    asio::co_spawn(asio::make_strand(executor),
                   title_task(app.shared_from_this(), std::string(chat_id), std::string(text), std::move(*summarizer)),
                   asio::detached);
}

} // namespace mgd::agents::titles
