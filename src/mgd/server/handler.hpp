#pragma once
// The connection handler: the hello and admission, then the sealed frame loop with its writer,
// event forwarder and one task per request, none waiting for another. Direct and relayed
// sockets run the same code.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mg_crypto/bytes.hpp"
#include "mg_proto/json.hpp"
#include "mg_proto/messages/request.hpp"
#include "mgd/core/events.hpp"
#include "mgd/server/connection.hpp"
#include "mgd/server/socket.hpp"

namespace mgd::app {
class App;
}

namespace mgd::server {

using AppPtr = std::shared_ptr<app::App>;
using ConnectionPtr = std::shared_ptr<ClientConnection>;

// What the handler calls out to. Every hook has a default, so a daemon without a subsystem still
// serves; the request dispatch is the one that matters.
struct Hooks {
    // Answers one request: the reply's result, or throws (the failure's chain becomes the error
    // message). Runs in a task of its own, concurrently with the connection's other requests.
    std::function<boost::asio::awaitable<mg_proto::json::Value>(AppPtr, ConnectionPtr, mg_proto::messages::Request)>
        dispatch;
    // Whether a request of this kind on this connection is answered at once: without waiting on
    // anything but the store, and without suspending. Such a request runs on the connection's own
    // strand between one frame and the next, and its reply is written there when the writer is
    // idle, instead of taking a task and two thread hand-offs. Default: none is.
    std::function<bool(const ClientConnection&, mg_proto::messages::RequestKind)> answers_at_once;
    // Admission of a client that pairing refused: the friend's handle when the key is a friend's
    // account key. Default: nobody is a friend.
    std::function<std::optional<std::string>(app::App&, const std::string& key_text)> friend_for_key;
    // What a friend's host may see of an event: the host message text to send, or none.
    // Default: nothing.
    std::function<std::optional<std::string>(app::App&, const std::string& handle, const core::events::Posted&)> event_for;
    // Terminal input (op 3) and replies (op 4); an error ends the connection. Input the terminal
    // could not take gives the words for its sender, who gets them in a refused frame (op 5),
    // and the connection goes on. Default: "no terminal {id}".
    std::function<std::optional<std::string>(app::App&, std::uint32_t terminal_id, std::uint64_t connection_id,
                                             std::span<const std::uint8_t>)>
        terminal_input;
    std::function<void(app::App&, std::uint32_t terminal_id, std::uint64_t connection_id, std::span<const std::uint8_t>)>
        terminal_reply;
    // Stores upload data at `offset`; returns the stored size after the write. Default: fails.
    std::function<boost::asio::awaitable<std::uint64_t>(AppPtr, std::string attachment_id, std::uint64_t offset,
                                                        std::vector<std::uint8_t> data)>
        write_upload;
    // A client was admitted: its connection exists and no request of it has been read yet.
    // Default: nothing.
    std::function<void(app::App&, const ConnectionPtr&)> connection_admitted;
    // The connection has ended: it views no chat and drives no terminal any more.
    std::function<void(app::App&, std::uint64_t connection_id)> connection_ended;
};

// Fills in every hook left empty.
Hooks with_defaults(Hooks hooks);

// Limits on a connection that has not sent its hello yet.
struct HelloLimits {
    std::chrono::milliseconds timeout{30000};
    std::size_t max_bytes = 64 * 1024;
    // Connections that have not finished their hello (the HTTP upgrade included), direct or
    // forwarded by the relay, in all and from one source (an address; the relay counts as one);
    // past either, the oldest such one is dropped, so idle sockets can never take every
    // descriptor and a new client always gets its turn.
    std::size_t max_pending = 256;
    std::size_t max_pending_per_address = 64;
};

inline constexpr std::size_t max_message_bytes = 64ull << 20;
// The longest reply text: sealing adds the frame kind and the tag.
inline constexpr std::size_t max_reply_bytes = max_message_bytes - 64;
// Requests of one connection that may run at once, far above what a client asks for: a guard
// against one that floods. A request past it waits, parked, until one of them is answered; past
// the parked ones' bound (in requests or in their bytes) the connection is not read until then.
inline constexpr std::size_t max_running_requests = 1024;
inline constexpr std::size_t max_parked_requests = 4096;
inline constexpr std::size_t max_parked_bytes = 16ull << 20;
inline constexpr std::chrono::seconds ping_interval{30};
// How long a connection that ends after its last replies waits for the client to leave before
// the socket is dropped.
inline constexpr std::chrono::seconds close_linger{5};

struct Context {
    AppPtr app;
    Hooks hooks;                        // with defaults filled in
    boost::asio::any_io_executor pool;  // where the event and terminal forwarders run
    HelloLimits hello_limits;
};

// Runs one connection to its end. Returns normally when the client left; throws the error that
// ended it otherwise (the caller logs it). Runs on the socket's executor.
boost::asio::awaitable<void> handle(std::shared_ptr<const Context> context, std::shared_ptr<FrameSocket> socket);

// Connection ids: 1 for the first admitted connection of the process, then one more each.
std::uint64_t next_connection_id();

// "client lagged on events" at warn level with `skipped`.
void lagged(std::uint64_t skipped);

} // namespace mgd::server
