#include "mgd/server/connection.hpp"
#include "mgd/server/backlog_room.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include <boost/asio/co_spawn.hpp>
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

boost::asio::awaitable<void> forward_terminal(std::weak_ptr<ClientConnection> connection, std::uint32_t terminal_id,
                                              ClientConnection::TerminalOutput output,
                                              ClientConnection::TerminalFeed feed) {
    using Received = mg_client::channels::Received<std::vector<std::uint8_t>>;
    using Status = Received::Status;
    std::optional<Received> next; // taken while batching, handled first
    std::shared_ptr<mg_client::channels::Doorbell> room; // made at the first pause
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
        bool full;
        {
            auto conn = connection.lock();
            if (!conn || !conn->deliver(Outbound{std::move(frame)})) co_return;
            full = conn->backlog()->bytes.load() > terminal_backlog;
        }
        if (full) {
            if (!room) room = std::make_shared<mg_client::channels::Doorbell>(co_await boost::asio::this_coro::executor);
            if (!co_await backlog_under(connection, terminal_backlog, room)) co_return;
        }
    }
}

// Forwarders paused on a full backlog, by backlog. While none is, the writer pays one atomic
// load per item written.
struct Paused {
    std::int64_t limit;
    std::shared_ptr<mg_client::channels::Doorbell> bell;
};
std::mutex paused_mutex;
std::map<const Backlog*, std::vector<Paused>> paused;
std::atomic<std::size_t> paused_count{0};

void forget_paused(const Backlog& backlog, const std::shared_ptr<mg_client::channels::Doorbell>& bell) {
    std::lock_guard lock(paused_mutex);
    auto it = paused.find(&backlog);
    if (it == paused.end()) return;
    const auto before = it->second.size();
    std::erase_if(it->second, [&](const Paused& p) { return p.bell == bell; });
    paused_count -= before - it->second.size();
    if (it->second.empty()) paused.erase(it);
}

} // namespace

void backlog_taken(Backlog& backlog, std::int64_t n) {
    const auto now = backlog.bytes.fetch_sub(n) - n;
    // Paired with backlog_under's count before its look at the bytes: one of the two sees the other.
    if (paused_count.load() == 0) return;
    std::lock_guard lock(paused_mutex);
    auto it = paused.find(&backlog);
    if (it == paused.end()) return;
    const auto before = it->second.size();
    std::erase_if(it->second, [now](const Paused& p) {
        if (now > p.limit) return false;
        p.bell->ring();
        return true;
    });
    paused_count -= before - it->second.size();
    if (it->second.empty()) paused.erase(it);
}

boost::asio::awaitable<bool> backlog_under(std::weak_ptr<ClientConnection> connection, std::int64_t limit,
                                           std::shared_ptr<mg_client::channels::Doorbell> bell) {
    // Held while waiting, so that the backlog's address names no other connection's meanwhile.
    std::shared_ptr<Backlog> backlog;
    {
        auto conn = connection.lock();
        if (!conn) co_return false;
        backlog = conn->backlog();
    }
    for (;;) {
        {
            std::lock_guard lock(paused_mutex);
            paused[backlog.get()].push_back(Paused{limit, bell});
            ++paused_count;
        }
        // Looked at once counted: a connection that ends from here on rings the bell.
        bool over;
        {
            auto conn = connection.lock();
            over = !conn || conn->ended();
        }
        if (over || backlog->bytes.load() <= limit) {
            forget_paused(*backlog, bell);
            co_return !over;
        }
        // A ring left over from an earlier wait only brings another look.
        const bool open = co_await bell->wait();
        forget_paused(*backlog, bell);
        if (!open) co_return false;
    }
}

void backlog_closed(const Backlog& backlog) {
    std::lock_guard lock(paused_mutex);
    auto it = paused.find(&backlog);
    if (it == paused.end()) return;
    for (auto& p : it->second) p.bell->ring();
    paused_count -= it->second.size();
    paused.erase(it);
}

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
        backlog_taken(*backlog_, size);
        return false;
    }
    if (static_cast<std::uint64_t>(queued) > max_queued_ && !over_.exchange(true)) {
        logging::get("mgd::server")->warn("client not reading connection_id={} queued={}", id, queued);
        close("client is not reading: more than " + std::to_string(max_queued_ >> 20) + " MiB wait to be sent");
    }
    return true;
}

ClientConnection::~ClientConnection() {
    backlog_closed(*backlog_);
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
