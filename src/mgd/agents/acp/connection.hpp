#pragma once
// The client end of an ACP connection over an agent process's standard streams: requests with
// awaitable answers (an optional time limit each), notifications that never wait, and the agent's
// own requests and notifications handed to a handler in the order they arrive. Lines that are not
// JSON-RPC are logged and skipped; the agent's standard error is drained into the log, and its
// last lines are kept. Dropping the last reference stops the agent's whole process group.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mg_proto/json.hpp"
#include "mgd/agents/acp/errors.hpp"
#include "mgd/agents/acp/jsonrpc.hpp"
#include "mgd/agents/latch.hpp"
#include "mgd/agents/process.hpp"

namespace mgd::agents::acp {

namespace json = mg_proto::json;

class Connection;
struct ConnectionCore;

// The one answer to one request of the agent. Dropping an unanswered responder answers with an
// internal error, so that the agent never waits for an answer nobody will give.
class Responder {
public:
    Responder() = default;
    Responder(Responder&&) noexcept = default;
    Responder& operator=(Responder&&) noexcept = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder() = default;

    explicit operator bool() const noexcept { return state_ != nullptr; }
    const jsonrpc::Id& id() const;
    const std::string& method() const;
    bool answered() const;

    // Throws ConnectionClosed when the connection is gone and std::logic_error for a second answer.
    void respond(const json::Value& result);
    void fail(const ErrorObject& error);
    template <class T>
    void respond_with(const T& record) {
        respond(json::to_value(record));
    }

    struct State;

private:
    friend struct ConnectionCore;
    explicit Responder(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// What the agent sends on its own. The connection awaits each call before it reads the next
// message, so handlers see messages in order, and answers to the client's requests that arrive
// later are delivered after them. A handler must not own its connection.
class Handler {
public:
    virtual ~Handler() = default;
    // Default: ignored.
    virtual boost::asio::awaitable<void> notification(std::string method, json::Value params);
    // Answer now or later through the responder. Default: method not found.
    virtual boost::asio::awaitable<void> request(std::string method, json::Value params, Responder responder);
};

struct ConnectionOptions {
    std::string name = "agent";                    // names the agent in log lines
    std::size_t max_line = 32 * 1024 * 1024;       // longer lines from the agent are dropped
    std::size_t stderr_lines = 40;                 // standard error lines kept for stderr_tail
    std::chrono::milliseconds kill_grace = Process::default_grace;
    // After the agent closes its output: how long to wait for its exit status for the reason.
    std::chrono::milliseconds exit_wait{2000};
};

// Given with a request, it holds the connection's reader from the arrival of the answer until it
// is dropped: what the requester records of the answer comes before the agent's next message.
// The requester must not wait for the agent while it holds one.
class AnswerHold {
public:
    AnswerHold() : latch_(std::make_shared<Latch>()) {}
    ~AnswerHold() { latch_->set(); }
    AnswerHold(const AnswerHold&) = delete;
    AnswerHold& operator=(const AnswerHold&) = delete;
    const std::shared_ptr<Latch>& latch() const { return latch_; }

private:
    std::shared_ptr<Latch> latch_;
};

// The awaitables of a connection hold what they need from the moment they are made: the
// connection object itself may be gone before they first run.
class Connection {
public:
    // Starts the agent and the connection's reader, writer and error drain. Throws
    // std::system_error naming the command when the process cannot start.
    static std::shared_ptr<Connection> launch(boost::asio::any_io_executor executor, const ProcessSpec& spec,
                                              std::shared_ptr<Handler> handler, ConnectionOptions options = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends a request and waits for its answer: the result, or Error with the agent's error,
    // ConnectionClosed when the connection ends first, TimedOut when `limit` passes first (a later
    // answer is then ignored). With `hold`, the agent's later messages wait for it (AnswerHold).
    boost::asio::awaitable<json::Value> request(std::string_view method, json::Value params,
                                                std::optional<std::chrono::milliseconds> limit = std::nullopt,
                                                const AnswerHold* hold = nullptr);
    template <class Params>
    boost::asio::awaitable<json::Value> request_with(std::string_view method, const Params& params,
                                                     std::optional<std::chrono::milliseconds> limit = std::nullopt,
                                                     const AnswerHold* hold = nullptr) {
        return request(method, json::to_value(params), limit, hold);
    }

    // Queues a notification; never waits. Throws ConnectionClosed when the connection has ended.
    void notify(std::string_view method, const json::Value& params);
    template <class Params>
    void notify_with(std::string_view method, const Params& params) {
        notify(method, json::to_value(params));
    }

    // Ends the connection: every waiting request fails with ConnectionClosed(reason), later ones
    // at once, and the agent's process group is stopped. Only the first call acts.
    void close(std::string reason = "the connection to the agent was closed");
    bool closed() const;
    std::optional<std::string> close_reason() const;
    // Returns once the connection has ended, for whatever reason.
    boost::asio::awaitable<void> wait_closed();

    // The strand the connection reads and writes on; work that must keep the order of the
    // agent's answers runs here too.
    boost::asio::any_io_executor executor() const;

    pid_t pid() const;
    std::optional<ExitStatus> exit_status() const;
    boost::asio::awaitable<ExitStatus> wait_exit();
    // The agent's last lines of standard error, oldest first.
    std::vector<std::string> stderr_tail() const;

private:
    explicit Connection(std::shared_ptr<ConnectionCore> core) : core_(std::move(core)) {}
    std::shared_ptr<ConnectionCore> core_;
};

} // namespace mgd::agents::acp
