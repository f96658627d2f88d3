#pragma once
// One admitted client: its key, whether it is a friend's host, its two queues (what waits for the
// writer bounded in bytes) and the terminals whose output it receives.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "mg_client/channels.hpp"
#include "mg_proto/json.hpp"
#include "mgd/core/events.hpp"

namespace mgd::server {

// One item for the writer. A message is a host message already written as compact JSON (a reply
// or an event); a frame is a kind byte with its body (terminal and upload frames).
struct Outbound {
    struct Message {
        std::string text;
        bool reply = false; // the answer to a request: its slot is free once it is written
    };
    struct EventMessage {
        core::events::EventPtr event; // shared by every connection that forwards it
    };
    struct Frame {
        std::uint8_t kind = 0;
        std::vector<std::uint8_t> body;
    };
    struct Ping {};
    // The last item: once everything before it is written, the connection ends.
    struct Finish {};
    std::variant<Message, EventMessage, Frame, Ping, Finish> value;
};

// One item of the reply queue: a reply (host message text), or, with `last`, the mark after
// which the connection ends.
struct Reply {
    std::string text;
    bool last = false;
};

using OutboundSender = mg_client::channels::Sender<Outbound>;
using ResponseSender = mg_client::channels::Sender<Reply>;

// What a connection may have waiting for its writer: past it the client is not reading, and it
// is closed as a subscriber that lags on events is.
inline constexpr std::uint64_t max_queued_bytes = 64ull << 20;

// The bytes an item puts on the wire (before sealing).
std::uint64_t queued_size(const Outbound& item);

// Bytes handed to the writer and not written yet: added by the senders, taken off by the writer.
struct Backlog {
    std::atomic<std::int64_t> bytes{0};
};

// A reply to request `id` as a host message text.
std::string response_text(std::uint64_t id, mg_proto::json::Value result);
std::string error_text(std::uint64_t id, std::string message);

class ClientConnection : public std::enable_shared_from_this<ClientConnection> {
public:
    using TerminalOutput = mg_client::channels::Subscription<std::vector<std::uint8_t>>;
    ClientConnection(std::string key, std::optional<std::string> friend_handle, OutboundSender outbound,
                     ResponseSender responses, std::uint64_t id, boost::asio::any_io_executor executor,
                     std::uint64_t max_queued = max_queued_bytes);
    ~ClientConnection();
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    const std::string key;                          // "clientStatic" exactly as received
    const std::optional<std::string> friend_handle; // set for a friend's host
    const std::uint64_t id;
    // Came straight from this machine (the loopback address), not through a relay.
    bool local = false;
    // One more than the devices table's generation at which this connection's key was last found
    // paired; 0 before the first look.
    std::atomic<std::uint64_t> paired_at{0};

    // Never blocks or fails; dropped when the receiving task has ended. Past max_queued bytes
    // waiting for the writer, the connection is closed ("client is not reading").
    void send(Outbound item) { deliver(std::move(item)); }
    // As send; false when the writer has ended and the item was dropped.
    bool deliver(Outbound item);
    // Shared with the writer, which takes off what it has written.
    const std::shared_ptr<Backlog>& backlog() const { return backlog_; }
    // The reader counts each request it hands on; false once the connection is closing, and the
    // request is then not served. Every request begun is answered by exactly one respond().
    bool begin_request();
    // A reply (host message text); goes out after every event emitted before it.
    void respond(std::string message);
    // For a reply that its caller writes itself on the socket's strand, right after what waits
    // for the writer: moves the events emitted so far to the writer and leaves `message` with the
    // caller (true; emptied when the connection no longer forwards), which then writes it and
    // calls replied(). False when that cannot be done now: the reply was then sent as respond()
    // sends it.
    bool respond_in_place(std::string& message);
    // The reply left by respond_in_place() is written (or could not be).
    void replied();
    // Set by the handler before the first request: hands a reply straight to the writer, after the
    // events and replies waiting before it, when the event forwarder is idle; with `keep`, moves
    // only the events and leaves the reply with the caller. False when it could not; the reply
    // then takes the reply queue.
    using DirectReply = std::function<bool(ClientConnection&, std::string&, bool keep)>;
    void set_direct_reply(DirectReply direct) { direct_reply_ = std::move(direct); }

    // A terminal's history and a receiver of its output from there on, taken together; the
    // receiver rings the given doorbell. Throws for a terminal that is gone.
    using TerminalFeed = std::function<std::pair<std::vector<std::uint8_t>, TerminalOutput>(
        std::shared_ptr<mg_client::channels::Doorbell>)>;
    // Starts forwarding a terminal's output: queues the snapshot (terminal op 2), then each chunk
    // as op 1, until detached, replaced, the output ends or the connection goes. A connection
    // that falls behind gets a fresh snapshot instead of a stream with a hole in it. Throws what
    // `feed` throws, and then nothing is queued.
    void attach_terminal(std::uint32_t terminal_id, TerminalFeed feed);
    // Stops forwarding; a terminal that is not attached is no error.
    void detach_terminal(std::uint32_t terminal_id);
    std::size_t attached_terminals() const;

    // Ends the connection from another task (a lagging event subscriber, a revoked device): the
    // socket is dropped at once and the handler ends with `reason`.
    void close(std::string reason);
    // Ends the connection once every request received so far is answered and those answers (and
    // whatever was queued before them) are written; later requests are not served. The handler
    // then ends with `reason`. For a reply that must still reach the client, such as a device
    // revoking itself; callable from within that request.
    void close_after_replies(std::string reason);
    std::optional<std::string> close_reason() const;
    void set_closer(std::function<void()> closer);

    // Set by the handler once the connection is over: a request task that finishes later must not
    // leave state behind for it (what it views, for one).
    void mark_ended() { ended_ = true; }
    bool ended() const { return ended_; }

private:
    OutboundSender outbound_;
    ResponseSender responses_;
    std::shared_ptr<Backlog> backlog_ = std::make_shared<Backlog>();
    const std::uint64_t max_queued_;
    std::atomic<bool> over_{false};
    boost::asio::any_io_executor executor_; // where terminal forwarding tasks run
    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::shared_ptr<mg_client::channels::Doorbell>> terminals_;
    std::optional<std::string> close_reason_;
    std::function<void()> closer_;
    DirectReply direct_reply_;
    std::uint64_t received_ = 0; // requests handed on
    std::uint64_t answered_ = 0; // of those, replies queued
    bool closing_ = false;       // close_after_replies was called
    bool finish_queued_ = false;
    std::atomic<bool> ended_{false};
};

} // namespace mgd::server
