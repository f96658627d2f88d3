/*
 * Talks JSON-RPC with a child process, one message per line, over its standard pipes. launch()
 * builds a shared ConnectionCore and starts a reader, a writer and a standard error drain on one
 * strand. A request parks a channel under its id in `pending` and queues its text; the reader
 * matches the response by id and passes the reply into that channel. Closing, from either end,
 * fails whatever is still pending, stops the process and cancels the pipes. Callers may be on
 * other threads, so what they share with the loops sits behind one mutex.
 */
#include "mgd/agents/acp/connection.hpp"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <variant>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "mg_client/channels.hpp"
#include "mgd/agents/latch.hpp"
#include "mgd/logging/logging.hpp"
#include "mgd/text/text.hpp"

namespace mgd::agents::acp {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

// Lines of the agent quoted in the log are cut here.
constexpr std::size_t quoted_bytes = 200;
// Standard error lines longer than this are cut, in the log and in the kept tail.
constexpr std::size_t stderr_line_bytes = 2000;

// The cut counts bytes and comes before the conversion, so a character split at the limit is left
// to the lossy conversion. A 250-byte line gives its first 200 bytes and an ellipsis; one of
// exactly 200 bytes gets no ellipsis.
std::string excerpt(std::string_view line) {
    std::string out = text::utf8_lossy(line.substr(0, quoted_bytes));
    if (line.size() > quoted_bytes)
        out += "\u2026";
    return out;
}

// What ends a request's wait. The reader fills `result` or `error` from a response, while a time
// limit or a close fills only `failure`; request_on looks at `failure` first, then `error`, and
// takes `result` last.
struct Reply {
    std::optional<json::Value> result;
    std::optional<ErrorObject> error;
    std::exception_ptr failure;
};

using ReplyChannel = asio::experimental::concurrent_channel<void(error_code, Reply)>;

} // namespace

// Owned jointly by the Connection and the running loops, so it can outlive the Connection until
// they finish. It must live in a shared_ptr: close() and dispatch() take references to it from
// within.
struct ConnectionCore : std::enable_shared_from_this<ConnectionCore> {
    // Members are initialised in the order of their declaration: `strand` and `options` have to
    // stay declared before `process` and `bell`, which are built from them.
    ConnectionCore(asio::any_io_executor strand_, const ProcessSpec& spec, std::shared_ptr<Handler> handler_,
                   ConnectionOptions options_)
        : strand(std::move(strand_)), options(std::move(options_)), handler(std::move(handler_)),
          process(strand, spec, options.kill_grace), bell(std::make_shared<mg_client::channels::Doorbell>(strand)),
          log(logging::get("mgd::agents::acp")) {
        // dispatch() calls the handler without a null check, so a missing one is replaced by the
        // defaults.
        if (!handler)
            handler = std::make_shared<Handler>();
        auto [tx, rx] = mg_client::channels::make_queue<std::string>(bell);
        out = std::move(tx);
        out_rx = std::move(rx);
    }

    asio::any_io_executor strand; // every operation on the process's pipes runs here
    const ConnectionOptions options;
    std::shared_ptr<Handler> handler; // used and dropped by the reader only
    Process process;
    std::shared_ptr<mg_client::channels::Doorbell> bell;
    mg_client::channels::Sender<std::string> out;
    mg_client::channels::Receiver<std::string> out_rx; // taken by the writer
    std::shared_ptr<spdlog::logger> log;

    // Guards next_id, pending, is_closed, reason and stderr_tail, and keeps queueing in step with
    // closing. It is not recursive, so code that already holds it calls send_locked, not
    // send_line.
    mutable std::mutex mutex;
    std::uint64_t next_id = 0;
    struct Waiting {
        std::shared_ptr<ReplyChannel> channel;
        std::shared_ptr<Latch> hold; // set once the answer was handled; the reader waits for it
    };
    // Whoever removes an entry, under the mutex, is the one that may answer it. An answer, a time
    // limit and a close can therefore race, and the channel still gets a single reply.
    std::map<std::uint64_t, Waiting> pending;
    bool is_closed = false;
    std::string reason;
    std::deque<std::string> stderr_tail;
    Latch closed_latch;

    // The caller holds the mutex. Checking is_closed and queueing under the same lock means no
    // line is queued once close() has set the flag. The newline added here is what ends a message,
    // so `line` must not contain one itself.
    void send_locked(std::string line) {
        if (is_closed)
            throw ConnectionClosed(reason);
        line.push_back('\n');
        out.send(std::move(line));
    }

    void send_line(std::string line) {
        std::lock_guard lock(mutex);
        send_locked(std::move(line));
    }

    // Ids count up from 0, and a closed connection throws before one is used. Nothing is
    // registered when sending throws, so no entry is left behind.
    std::pair<std::uint64_t, std::shared_ptr<ReplyChannel>> start_request(const std::string& method,
                                                                          const json::Value& params,
                                                                          asio::any_io_executor waiter,
                                                                          std::shared_ptr<Latch> hold) {
        // Room for one reply lets it be stored even when it arrives before the requester has begun
        // to receive. The channel type is the concurrent one because the sender may run on a
        // different thread from the waiter.
        auto channel = std::make_shared<ReplyChannel>(waiter, 1);
        std::lock_guard lock(mutex);
        if (is_closed)
            throw ConnectionClosed(reason);
        std::uint64_t id = next_id++;
        // Queueing and registering share one lock. An answer that comes back at once has to wait
        // for the mutex in complete(), and then finds its entry.
        send_locked(jsonrpc::request_text(id, method, params));
        pending.emplace(id, Waiting{channel, std::move(hold)});
        return {id, channel};
    }

    // False when the request is no longer waiting (answered, timed out or closed). `hold` receives
    // the request's hold, if it has one.
    bool complete(std::uint64_t id, Reply reply, std::shared_ptr<Latch>* hold = nullptr) {
        std::shared_ptr<ReplyChannel> channel;
        {
            std::lock_guard lock(mutex);
            auto it = pending.find(id);
            if (it == pending.end())
                return false;
            channel = std::move(it->second.channel);
            if (hold)
                *hold = std::move(it->second.hold);
            pending.erase(it);
        }
        // Sent after the lock is released, so the mutex is not held while the waiter is woken. The
        // result can be ignored: the entry is gone, so this is the only reply the channel gets and
        // its one slot is free.
        channel->try_send(error_code{}, std::move(reply));
        return true;
    }

    // Gives up a request without a reply. An id that has already been removed does no harm.
    void forget(std::uint64_t id) {
        std::lock_guard lock(mutex);
        pending.erase(id);
    }

    // Callable from any thread and more than once; the first caller's reason is the one kept and
    // later calls return early.
    void close(std::string why) {
        std::map<std::uint64_t, Waiting> waiting;
        {
            std::lock_guard lock(mutex);
            if (is_closed)
                return;
            is_closed = true;
            reason = why;
            // Taking the whole map under the lock leaves `pending` empty, so an answer or time
            // limit arriving now finds no entry, and the waiters can be failed without holding the
            // mutex.
            waiting.swap(pending);
        }
        log->debug("agent connection closed agent={} pid={} reason={}", options.name, process.pid(), why);
        for (auto& [id, w] : waiting) {
            Reply r;
            r.failure = std::make_exception_ptr(ConnectionClosed(why));
            w.channel->try_send(error_code{}, std::move(r));
        }
        process.terminate();
        bell->close();
        // Stop reading too: something outside the group may still hold the agent's pipes.
        asio::post(strand, [self = shared_from_this()] {
            // Posted because the pipes may only be touched on the strand, while close() can run
            // elsewhere. The captured `self` keeps the core alive until this has run, even when
            // the Connection is being destroyed. Errors from cancelling are ignored.
            error_code ec;
            self->process.output().cancel(ec);
            self->process.errors().cancel(ec);
            self->process.input().cancel(ec);
        });
        // Set last, so whoever waits for the end wakes after the pending requests were failed and
        // the process was told to stop.
        closed_latch.set();
    }

    bool closed() const {
        std::lock_guard lock(mutex);
        return is_closed;
    }

    // With a limit of 40, the 41st line pushes out the first; with a limit of 0 the line is logged
    // but not kept.
    void keep_stderr(std::string line) {
        log->debug("agent stderr agent={} line={}", options.name, line);
        std::lock_guard lock(mutex);
        stderr_tail.push_back(std::move(line));
        while (stderr_tail.size() > options.stderr_lines)
            stderr_tail.pop_front();
    }

    asio::awaitable<void> dispatch(std::string_view line);
    asio::awaitable<void> conclude();
};

// ---- Responder

struct Responder::State {
    // Weak, because a handler may store responders and the core owns the handler: a strong
    // reference would close a cycle and keep the core alive.
    std::weak_ptr<ConnectionCore> core;
    jsonrpc::Id id;
    std::string method;
    // Atomic, since a responder may be answered on another thread while dispatch() looks at the
    // flag.
    std::atomic<bool> answered{false};

    State(std::weak_ptr<ConnectionCore> c, jsonrpc::Id i, std::string m)
        : core(std::move(c)), id(std::move(i)), method(std::move(m)) {}

    void send(std::string text) {
        // The exchange lets exactly one caller through. The flag is set before sending, so an
        // attempt that fails on a closed connection still counts as the answer and the destructor
        // does not try again.
        if (answered.exchange(true))
            throw std::logic_error("the agent's " + method + " request was already answered");
        auto c = core.lock();
        if (!c)
            throw ConnectionClosed("the connection to the agent was closed");
        c->send_line(std::move(text));
    }

    // Runs when both the handler's Responder and dispatch()'s own reference are gone. Exceptions
    // are caught here because one leaving a destructor would end the program.
    ~State() {
        if (answered.load())
            return;
        auto c = core.lock();
        if (!c)
            return;
        ErrorObject e{codes::internal_error, "Internal error", json::Value("the client dropped the request")};
        try {
            c->send_line(jsonrpc::error_text(id, e));
        } catch (const std::exception&) {
            // The connection is gone; nobody waits for the answer.
        }
    }
};

// id() and method() need a responder that holds a request; test a default-made or moved-from one
// with operator bool first.
const jsonrpc::Id& Responder::id() const { return state_->id; }
const std::string& Responder::method() const { return state_->method; }
// An empty responder counts as answered, since there is nothing left to answer through it.
bool Responder::answered() const { return !state_ || state_->answered.load(); }

void Responder::respond(const json::Value& result) {
    if (!state_)
        throw std::logic_error("an empty responder cannot answer");
    // The text is built before send() sets the flag, so if building it throws, the request is
    // still unanswered and can be failed instead.
    state_->send(jsonrpc::result_text(state_->id, result));
}

void Responder::fail(const ErrorObject& error) {
    if (!state_)
        throw std::logic_error("an empty responder cannot answer");
    state_->send(jsonrpc::error_text(state_->id, error));
}

// ---- Handler defaults

asio::awaitable<void> Handler::notification(std::string, json::Value) { co_return; }

asio::awaitable<void> Handler::request(std::string method, json::Value, Responder responder) {
    // The unknown method's name goes back to the agent as the error's data.
    ErrorObject e{codes::method_not_found, "Method not found", json::Value(method)};
    responder.fail(e);
    co_return;
}

// ---- the loops

asio::awaitable<void> ConnectionCore::dispatch(std::string_view line) {
    // Drops the carriage return of a CRLF line end along with trailing blanks. Only the view
    // shrinks; the reader's buffer is untouched.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    // Blank lines are skipped without a log entry or an answer.
    if (line.find_first_not_of(" \t") == std::string_view::npos)
        co_return;
    jsonrpc::Message message = jsonrpc::parse_message(line);
    if (auto* r = std::get_if<jsonrpc::Request>(&message)) {
        // This second reference to the state outlives the Responder given to the handler, so a
        // handler that throws can still have its request answered below.
        auto state = std::make_shared<Responder::State>(weak_from_this(), r->id, r->method);
        std::string failure;
        try {
            co_await handler->request(r->method, std::move(r->params), Responder(state));
        } catch (const std::exception& e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            log->warn("handling an agent request failed agent={} method={} error={}", options.name, state->method,
                      failure);
            // A handler may have answered before it threw; then the failure is only logged. Should
            // another thread answer between this check and the send, the send throws and is
            // ignored.
            if (!state->answered.load()) {
                try {
                    state->send(jsonrpc::error_text(state->id, internal_error(failure).object()));
                } catch (const std::exception&) {
                }
            }
        }
    } else if (auto* n = std::get_if<jsonrpc::Notification>(&message)) {
        // Copied because the call below moves the name away, and the log line may still need it.
        std::string method = n->method;
        try {
            co_await handler->notification(std::move(n->method), std::move(n->params));
        } catch (const std::exception& e) {
            log->warn("handling an agent notification failed agent={} method={} error={}", options.name, method,
                      e.what());
        }
    } else if (auto* a = std::get_if<jsonrpc::Response>(&message)) {
        Reply reply{std::move(a->result), std::move(a->error), nullptr};
        std::shared_ptr<Latch> hold;
        // start_request hands out unsigned ids, so an id of another kind cannot match. The kind is
        // tested first because as_uint() is meant only for that kind.
        bool matched = a->id.kind() == json::Kind::UInt && complete(a->id.as_uint(), std::move(reply), &hold);
        if (!matched)
            log->debug("agent answered no waiting request agent={} line={}", options.name, excerpt(line));
        else if (hold)
            // What the requester records of the answer comes before the agent's next message.
            co_await hold->wait();
    } else {
        auto& invalid = std::get<jsonrpc::Invalid>(message);
        log->warn("skipped agent output that is not JSON-RPC agent={} reason={} line={}", options.name, invalid.reason,
                  excerpt(line));
        // With an id the agent may be waiting for an answer, so it gets an error; without one
        // there is nothing to address a reply to.
        if (invalid.id) {
            try {
                send_line(jsonrpc::error_text(*invalid.id, ErrorObject{codes::invalid_request, "Invalid request", {}}));
            } catch (const std::exception&) {
            }
        }
    }
}

// Ends the connection after a pipe has ended or failed, and tries to learn the exit status for the
// reason. Reader and writer may both be in here; the second close() does nothing. Requests still
// pending stay waiting until this closes.
asio::awaitable<void> ConnectionCore::conclude() {
    using namespace asio::experimental::awaitable_operators;
    if (closed())
        co_return;
    asio::steady_timer timer(strand, options.exit_wait);
    // Whichever finishes first wins and the other is cancelled. Index 0 means the process exited
    // in time, so its status becomes the reason. With the default exit_wait, an agent that still
    // runs after two seconds is closed with the general reason instead.
    auto outcome = co_await (process.wait() || timer.async_wait(asio::use_awaitable));
    if (outcome.index() == 0)
        close("the agent " + std::get<0>(outcome).text());
    else
        close("the agent closed its output");
}

namespace {

asio::awaitable<void> read_loop(std::shared_ptr<ConnectionCore> core) {
    // Holds the unfinished line between reads. If "ab\ncd" arrives, "ab" is dispatched, "cd" stays
    // and `scanned` becomes 2; when "e\n" follows, the search starts at byte 2, finds the end at 3
    // and dispatches "cde".
    std::string buffer;
    std::size_t scanned = 0; // bytes of `buffer` known to hold no line end
    bool skipping = false;   // inside a line that was too long
    std::vector<char> chunk(64 * 1024);
    // A closed connection handles nothing more, even when a read was already under way as it
    // closed or the agent goes on writing.
    while (!core->closed()) {
        auto [ec, n] = co_await core->process.output().async_read_some(asio::buffer(chunk),
                                                                        asio::as_tuple(asio::use_awaitable));
        // The end of the stream and a cancel by close() both arrive here as an error code, not as
        // an exception.
        if (ec)
            break;
        buffer.append(chunk.data(), n);
        std::size_t start = 0;
        for (;;) {
            std::size_t end = buffer.find('\n', scanned);
            // Closing is checked again for each line, as handling the previous one may have closed
            // the connection; the lines left in the buffer are then not handled.
            if (end == std::string::npos || core->closed())
                break;
            // The view points into `buffer`, which must not change until dispatch() returns.
            // Awaiting it here is what keeps messages in order. While `skipping`, this piece is
            // the rest of a dropped line and is discarded.
            if (!skipping)
                co_await core->dispatch(std::string_view(buffer).substr(start, end - start));
            skipping = false;
            start = end + 1;
            scanned = start;
        }
        // Handled lines are removed once per read, not one by one, so the remainder is moved only
        // once.
        buffer.erase(0, start);
        scanned = buffer.size();
        // Only an unfinished line is left here. Dropping it bounds the memory an endless line can
        // take, and `skipping` keeps its later part from being parsed as a message.
        if (buffer.size() > core->options.max_line) {
            core->log->warn("dropped an agent line longer than {} bytes agent={} line={}", core->options.max_line,
                            core->options.name, excerpt(buffer));
            buffer.clear();
            scanned = 0;
            skipping = true;
        }
    }
    // A last line may end with the stream instead of a newline and still counts, unless it is the
    // tail of a dropped one.
    if (!skipping && !buffer.empty() && !core->closed())
        co_await core->dispatch(buffer);
    // The last dispatch is over, so the handler and what it owns are released now, before the wait
    // for the exit status.
    core->handler.reset();
    co_await core->conclude();
}

// The only writer to the agent's input, so lines from different callers go out whole and in the
// order they were queued.
asio::awaitable<void> write_loop(std::shared_ptr<ConnectionCore> core) {
    auto rx = std::move(core->out_rx);
    std::deque<std::string> batch;
    while (co_await rx.receive_all(batch)) {
        while (!batch.empty()) {
            // Moved into a local that lives in the coroutine's frame: the write refers to these
            // bytes until it completes.
            std::string line = std::move(batch.front());
            batch.pop_front();
            auto [ec, n] = co_await asio::async_write(core->process.input(), asio::buffer(line),
                                                      asio::as_tuple(asio::use_awaitable));
            if (ec) {
                // After close() a failed write is expected, since the pipe is cancelled there, so
                // it is not logged.
                if (!core->closed())
                    core->log->debug("writing to the agent failed agent={} error={}", core->options.name, ec.message());
                co_await core->conclude();
                co_return;
            }
        }
    }
}

// Reads until the pipe ends or is cancelled, so the agent does not block on a full standard error
// pipe. `line` and `cut` carry over between reads, as a line can span several of them.
asio::awaitable<void> drain_errors(std::shared_ptr<ConnectionCore> core) {
    std::string line;
    bool cut = false;
    char chunk[8192];
    for (;;) {
        auto [ec, n] = co_await core->process.errors().async_read_some(asio::buffer(chunk),
                                                                        asio::as_tuple(asio::use_awaitable));
        if (ec)
            break;
        for (std::size_t i = 0; i < n; ++i) {
            char c = chunk[i];
            if (c == '\n') {
                if (!cut)
                    core->keep_stderr(text::utf8_lossy(line));
                line.clear();
                cut = false;
            } else if (!cut) {
                line.push_back(c);
                // The line is kept as soon as it reaches the limit and the rest is ignored up to
                // the newline. One of 5000 bytes gives a single entry with its first 2000 bytes
                // and an ellipsis.
                if (line.size() >= stderr_line_bytes) {
                    core->keep_stderr(text::utf8_lossy(line) + "\u2026");
                    line.clear();
                    cut = true;
                }
            }
        }
    }
    // Keeps a last line that had no newline, which may be the agent's final words before it
    // exited.
    if (!cut && !line.empty())
        core->keep_stderr(text::utf8_lossy(line));
}

} // namespace

// ---- Connection

std::shared_ptr<Connection> Connection::launch(asio::any_io_executor executor, const ProcessSpec& spec,
                                               std::shared_ptr<Handler> handler, ConnectionOptions options) {
    // The executor may run on several threads; the strand keeps the three loops from running at
    // the same time.
    asio::any_io_executor strand = asio::make_strand(executor);
    auto core = std::make_shared<ConnectionCore>(strand, spec, std::move(handler), std::move(options));
    core->log->debug("agent started agent={} pid={}", core->options.name, core->process.pid());
    // Each loop holds its own reference to the core, so dropping the Connection does not end them
    // by itself; its destructor has to call close().
    asio::co_spawn(strand, read_loop(core), asio::detached);
    asio::co_spawn(strand, write_loop(core), asio::detached);
    asio::co_spawn(strand, drain_errors(core), asio::detached);
    // The constructor is private, which std::make_shared could not reach.
    return std::shared_ptr<Connection>(new Connection(std::move(core)));
}

Connection::~Connection() { core_->close("the connection to the agent was closed"); }

namespace {
// Free functions taking the core by value: a coroutine stores its parameters in its frame, whereas
// a member coroutine would keep only a pointer to the Connection.
asio::awaitable<json::Value> request_on(std::shared_ptr<ConnectionCore> core, std::string name, json::Value params,
                                        std::optional<std::chrono::milliseconds> limit, std::shared_ptr<Latch> hold);
asio::awaitable<void> wait_closed_on(std::shared_ptr<ConnectionCore> core) { co_await core->closed_latch.wait(); }
} // namespace

asio::awaitable<json::Value> Connection::request(std::string_view method, json::Value params,
                                                 std::optional<std::chrono::milliseconds> limit,
                                                 const AnswerHold* hold) {
    // Not a coroutine itself, so the method name is copied and the latch taken at the call, before
    // the caller's view or AnswerHold can go away.
    return request_on(core_, std::string(method), std::move(params), limit, hold ? hold->latch() : nullptr);
}

namespace {
asio::awaitable<json::Value> request_on(std::shared_ptr<ConnectionCore> core, std::string name, json::Value params,
                                        std::optional<std::chrono::milliseconds> limit, std::shared_ptr<Latch> hold) {
    // The waiter's own executor, not the strand: the requester resumes where it was running.
    auto ex = co_await asio::this_coro::executor;
    // Nothing is sent until the awaitable is first awaited, and a connection closed by then throws
    // ConnectionClosed here.
    auto [id, channel] = core->start_request(name, params, ex, std::move(hold));
    std::optional<asio::steady_timer> timer;
    if (limit) {
        timer.emplace(ex, *limit);
        // Weak, so a long time limit does not keep a finished connection's core alive.
        std::weak_ptr<ConnectionCore> weak = core;
        timer->async_wait([weak, id = id, name, span = *limit](const error_code& ec) {
            if (ec)
                return;
            if (auto c = weak.lock()) {
                Reply r;
                r.failure = std::make_exception_ptr(TimedOut(name, span));
                // If the answer came first, the entry is gone and this does nothing.
                c->complete(id, std::move(r));
            }
        });
    }
    // One receive covers all outcomes: the answer, the time limit and the close each arrive as a
    // Reply.
    auto [ec, reply] = co_await channel->async_receive(asio::as_tuple(asio::use_awaitable));
    if (timer)
        timer->cancel();
    // The receive itself failed, for example because it was cancelled. Forgetting the id makes a
    // later answer count as unmatched.
    if (ec) {
        core->forget(id);
        throw boost::system::system_error(ec);
    }
    if (reply.failure)
        std::rethrow_exception(reply.failure);
    if (reply.error)
        throw Error(std::move(*reply.error));
    co_return std::move(*reply.result);
}
} // namespace

void Connection::notify(std::string_view method, const json::Value& params) {
    core_->send_line(jsonrpc::notification_text(method, params));
}

void Connection::close(std::string reason) { core_->close(std::move(reason)); }

bool Connection::closed() const { return core_->closed(); }

std::optional<std::string> Connection::close_reason() const {
    // Flag and reason are read under one lock, so a reason is returned only for a connection
    // marked closed.
    std::lock_guard lock(core_->mutex);
    if (!core_->is_closed)
        return std::nullopt;
    return core_->reason;
}

asio::awaitable<void> Connection::wait_closed() { return wait_closed_on(core_); }

asio::any_io_executor Connection::executor() const { return core_->strand; }

pid_t Connection::pid() const { return core_->process.pid(); }

std::optional<ExitStatus> Connection::exit_status() const { return core_->process.exit_status(); }

asio::awaitable<ExitStatus> Connection::wait_exit() { return core_->process.wait(); }

std::vector<std::string> Connection::stderr_tail() const {
    // Copied under the lock, because the drain may be adding lines meanwhile.
    std::lock_guard lock(core_->mutex);
    return {core_->stderr_tail.begin(), core_->stderr_tail.end()};
}

} // namespace mgd::agents::acp
