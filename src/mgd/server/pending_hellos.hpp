#pragma once
// Connections that have not finished their hello, from the listening port and through the relay
// alike: one list, oldest first, with a count per source. Past the caps of HelloLimits the oldest
// such connection (of the source, or of all) is dropped, so idle sockets can never take every
// descriptor and a new client always gets its turn.

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "mgd/server/handler.hpp"

namespace mgd::server {

// Every connection the relay forwards counts as coming from this one source.
inline constexpr std::string_view relay_source = "relay";

// The gap without drops that ends a flood.
inline constexpr std::chrono::seconds flood_quiet{10};

// One connection in its hello. Its drop is set and called on its strand only; the listing
// fields are guarded by the list's mutex.
struct Pending {
    boost::asio::any_io_executor strand;
    std::string source;
    std::function<void()> drop;
    bool listed = false;
    std::list<std::shared_ptr<Pending>>::iterator at;
};
using PendingPtr = std::shared_ptr<Pending>;

// Sets the pending connection's drop for as long as it lives (on its strand).
struct DropWhilePending {
    PendingPtr pending;
    DropWhilePending(PendingPtr p, std::function<void()> drop) : pending(std::move(p)) { pending->drop = std::move(drop); }
    ~DropWhilePending() { pending->drop = nullptr; }
    DropWhilePending(const DropWhilePending&) = delete;
    DropWhilePending& operator=(const DropWhilePending&) = delete;
};

class PendingHellos {
public:
    // Lists a new connection; drops the oldest ones past the limits (their drop runs on their
    // strand).
    PendingPtr add(boost::asio::any_io_executor strand, std::string source, const HelloLimits& limits);
    // Takes the connection off the list (it was admitted, or it ended); again is harmless.
    void remove(Pending& p);
    // Whether the connection is still listed: false once it was dropped or removed.
    bool listed(const Pending& p);

private:
    void unlist_locked(Pending& p);

    std::mutex mutex_;
    std::list<PendingPtr> pending_;
    std::map<std::string, std::size_t, std::less<>> from_;

    // A run of drops with no quiet gap of flood_quiet: logged when it starts and, with its count,
    // at the first add after it, never once per connection.
    struct Flood {
        std::chrono::steady_clock::time_point last;
        std::size_t dropped = 0;
    };
    std::optional<Flood> flood_;
};

} // namespace mgd::server
