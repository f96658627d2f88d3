#include "mgd/server/connection.hpp"

#include <chrono>
#include <optional>
#include <tuple>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/detached.hpp>

#include "mg_proto/frames.hpp"
#include "mg_proto/messages/host_message.hpp"
#include "mg_proto/terminal.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::server {

namespace {

Outbound::Frame terminal_frame(mg_proto::TerminalOp op, std::uint32_t terminal_id, std::span<const std::uint8_t> bytes) {
    Outbound::Frame frame{static_cast<std::uint8_t>(mg_proto::FrameKind::Terminal), {}};
    mg_proto::terminal::encode(op, terminal_id, bytes, frame.body);
    return frame;
}

// Frames go through the connection so they count against its outgoing bytes.
bool deliver(const std::weak_ptr<ClientConnection>& connection, Outbound item) {
    auto conn = connection.lock();
    return conn && conn->deliver(std::move(item));
}

// Output chunks already waiting go out together, as one frame of up to this many bytes: a fast
// stream then costs a frame, a seal and a write per batch rather than per read. Under the
// writer's gathering size, so a batch never takes a write of its own.
constexpr std::size_t batch_bytes = 192 * 1024;
// Past this much waiting for the writer, a terminal's output is left in its channel until the
// writer catches up: a program printing faster than the client reads then costs it a fresh
// snapshot, not the connection.
constexpr std::int64_t terminal_backlog = 8 << 20;
constexpr auto backlog_check = std::chrono::milliseconds(2);

// Waits while the connection has more than terminal_backlog bytes queued; false once it is gone.
boost::asio::awaitable<bool> writer_caught_up(const std::weak_ptr<ClientConnection>& connection) {
    std::optional<boost::asio::steady_timer> timer;
    for (;;) {
        {
            auto conn = connection.lock();
            if (!conn || conn->ended()) co_return false;
            if (conn->backlog()->bytes.load() <= terminal_backlog) co_return true;
        }
        if (!timer) timer.emplace(co_await boost::asio::this_coro::executor);
        timer->expires_after(backlog_check);
        co_await timer->async_wait(boost::asio::use_awaitable);
    }
}

boost::asio::awaitable<void> forward_terminal(std::weak_ptr<ClientConnection> connection, std::uint32_t terminal_id,
                                              ClientConnection::TerminalOutput output,
                                              ClientConnection::TerminalFeed feed) {
    using Received = mg_client::channels::Received<std::vector<std::uint8_t>>;
    using Status = Received::Status;
    std::optional<Received> next; // taken while batching, handled first
    for (;;) {
        Received r;
        if (next) {
            r = std::move(*next);
            next.reset();
        } else {
            r = co_await output.receive();
        }
        if (r.status == Status::Closed) co_return;
        if (r.status == Status::Lagged) {
            logging::get("mgd::server")->warn("terminal stream lagged terminal_id={} skipped={}", terminal_id, r.skipped);
            // A fresh snapshot and a new receiver on the same doorbell, so a detach still stops us.
            auto bell = output.doorbell();
            std::vector<std::uint8_t> snapshot;
            try {
                std::tie(snapshot, output) = feed(bell);
            } catch (const std::exception&) {
                co_return; // the terminal is gone
            }
            if (!deliver(connection, Outbound{terminal_frame(mg_proto::TerminalOp::Snapshot, terminal_id, snapshot)})) co_return;
            continue;
        }
        if (r.status != Status::Item) continue;
        auto frame = terminal_frame(mg_proto::TerminalOp::Output, terminal_id, *r.item);
        while (frame.body.size() < batch_bytes) {
            auto more = output.try_receive();
            if (more.status == Status::Empty) break;
            if (more.status != Status::Item || frame.body.size() + more.item->size() > batch_bytes) {
                next = std::move(more);
                break;
            }
            frame.body.insert(frame.body.end(), more.item->begin(), more.item->end());
        }
        if (!deliver(connection, Outbound{std::move(frame)})) co_return;
        if (!co_await writer_caught_up(connection)) co_return;
    }
}

} // namespace

std::string response_text(std::uint64_t id, mg_proto::json::Value result) {
    mg_proto::messages::HostMessage m{mg_proto::messages::HostResponse{id, std::move(result)}};
    return mg_proto::messages::write_host_message(m);
}

std::string error_text(std::uint64_t id, std::string message) {
    mg_proto::messages::HostMessage m{mg_proto::messages::HostError{id, std::move(message)}};
    return mg_proto::messages::write_host_message(m);
}

std::uint64_t queued_size(const Outbound& item) {
    if (auto* m = std::get_if<Outbound::Message>(&item.value)) return m->text.size();
    if (auto* e = std::get_if<Outbound::EventMessage>(&item.value)) return e->event->message.size();
    if (auto* f = std::get_if<Outbound::Frame>(&item.value)) return f->body.size() + 1;
    return 0;
}

ClientConnection::ClientConnection(std::string key_text, std::optional<std::string> friend_handle_, OutboundSender outbound,
                                   ResponseSender responses, std::uint64_t id_, boost::asio::any_io_executor executor,
                                   std::uint64_t max_queued)
    : key(std::move(key_text)), friend_handle(std::move(friend_handle_)), id(id_), outbound_(std::move(outbound)),
      responses_(std::move(responses)), max_queued_(max_queued), executor_(std::move(executor)) {}

bool ClientConnection::deliver(Outbound item) {
    const auto size = static_cast<std::int64_t>(queued_size(item));
    // Counted before it is queued, so that the writer never takes off what was not added yet.
    const auto queued = backlog_->bytes.fetch_add(size) + size;
    if (!outbound_.send(std::move(item))) {
        backlog_->bytes.fetch_sub(size);
        return false;
    }
    if (static_cast<std::uint64_t>(queued) > max_queued_ && !over_.exchange(true)) {
        logging::get("mgd::server")->warn("client not reading connection_id={} queued={}", id, queued);
        close("client is not reading: more than " + std::to_string(max_queued_ >> 20) + " MiB wait to be sent");
    }
    return true;
}

ClientConnection::~ClientConnection() {
    for (auto& [tid, stop] : terminals_) stop->close();
}

void ClientConnection::attach_terminal(std::uint32_t terminal_id, TerminalFeed feed) {
    // Closing the doorbell is what stops the task.
    auto stop = std::make_shared<mg_client::channels::Doorbell>(executor_);
    auto [snapshot, output] = feed(stop);
    send(Outbound{terminal_frame(mg_proto::TerminalOp::Snapshot, terminal_id, snapshot)});
    boost::asio::co_spawn(executor_, forward_terminal(weak_from_this(), terminal_id, std::move(output), std::move(feed)),
                          boost::asio::detached);
    std::shared_ptr<mg_client::channels::Doorbell> previous;
    {
        std::lock_guard lock(mutex_);
        auto& slot = terminals_[terminal_id];
        previous = std::exchange(slot, std::move(stop));
    }
    if (previous) previous->close();
}

void ClientConnection::detach_terminal(std::uint32_t terminal_id) {
    std::shared_ptr<mg_client::channels::Doorbell> stop;
    {
        std::lock_guard lock(mutex_);
        auto it = terminals_.find(terminal_id);
        if (it == terminals_.end()) return;
        stop = std::move(it->second);
        terminals_.erase(it);
    }
    stop->close();
}

std::size_t ClientConnection::attached_terminals() const {
    std::lock_guard lock(mutex_);
    return terminals_.size();
}

bool ClientConnection::begin_request() {
    std::lock_guard lock(mutex_);
    if (closing_) return false;
    ++received_;
    return true;
}

void ClientConnection::respond(std::string message) {
    // Queued before it is counted: once the count is complete, every reply the close waits for
    // is in the queue ahead of the mark.
    if (!direct_reply_ || !direct_reply_(*this, message, false)) responses_.send(Reply{std::move(message)});
    replied();
}

bool ClientConnection::respond_in_place(std::string& message) {
    bool closing = false;
    {
        // A connection that ends after its replies queues its last mark behind them; a reply held
        // out of the queues could miss it.
        std::lock_guard lock(mutex_);
        closing = closing_;
    }
    if (!closing && direct_reply_ && direct_reply_(*this, message, true)) return true;
    respond(std::move(message));
    return false;
}

void ClientConnection::replied() {
    std::lock_guard lock(mutex_);
    ++answered_;
    if (closing_ && !finish_queued_ && answered_ == received_) {
        finish_queued_ = true;
        responses_.send(Reply{{}, true});
    }
}

void ClientConnection::close_after_replies(std::string reason) {
    std::lock_guard lock(mutex_);
    if (closing_) return;
    closing_ = true;
    if (!close_reason_) close_reason_ = std::move(reason);
    if (answered_ == received_) {
        finish_queued_ = true;
        responses_.send(Reply{{}, true});
    }
}

void ClientConnection::close(std::string reason) {
    std::function<void()> closer;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        if (!close_reason_) close_reason_ = std::move(reason);
        closer = closer_;
    }
    if (closer) closer();
}

std::optional<std::string> ClientConnection::close_reason() const {
    std::lock_guard lock(mutex_);
    return close_reason_;
}

void ClientConnection::set_closer(std::function<void()> closer) {
    std::lock_guard lock(mutex_);
    closer_ = std::move(closer);
}

} // namespace mgd::server
