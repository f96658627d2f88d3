#pragma once
// What the pull-request lookups share for the life of the daemon: the queue of workspaces to look
// up (de-duplicated while they wait), the three permits that bound the lookups running at once,
// and the bookkeeping of the push check and of the "no pull request status" log line.
//
// Nothing here needs an executor when the host state opens; the queue learns its receiver's
// executor when the lookup task takes it.

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mg_client/channels.hpp"

namespace mgd::pull_requests {

// A counting semaphore for coroutines. A waiter that is cancelled gives back a permit it was
// handed in the meantime, so no permit is ever lost.
class Permits {
    struct Waiter;

public:
    explicit Permits(std::size_t count) : available_(count) {}
    Permits(const Permits&) = delete;
    Permits& operator=(const Permits&) = delete;

    // Held until destroyed or moved from.
    class Permit {
    public:
        Permit() = default;
        Permit(Permit&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
        Permit& operator=(Permit&& other) noexcept;
        Permit(const Permit&) = delete;
        Permit& operator=(const Permit&) = delete;
        ~Permit() { reset(); }
        void reset();

    private:
        friend class Permits;
        explicit Permit(Permits* owner) : owner_(owner) {}
        Permits* owner_ = nullptr;
    };

    // Waits for a permit; throws boost::system::system_error when the wait is cancelled.
    boost::asio::awaitable<Permit> acquire();
    // Permits nobody holds.
    std::size_t available() const;

private:
    void release();

    mutable std::mutex mutex_;
    std::size_t available_;
    std::deque<std::shared_ptr<Waiter>> waiters_;
};

// The receiving end of the lookup queue: every id sent since the last receive, in order.
class Receiver {
public:
    Receiver() = default;
    // Waits until at least one id is queued.
    boost::asio::awaitable<std::vector<std::string>> receive();

private:
    friend class PullRequests;
    struct Queue;
    explicit Receiver(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<Queue> queue_;
};

class PullRequests {
public:
    static constexpr std::size_t lookups_at_once = 3;

    PullRequests();
    PullRequests(const PullRequests&) = delete;
    PullRequests& operator=(const PullRequests&) = delete;

    // Queues a lookup of the workspace unless one is already waiting. Never blocks, never fails;
    // callable from any thread.
    void request(const std::string& workspace_id);

    // The queue's receiving end, whose waits run on `executor`. Taken once per process: a second
    // call throws std::logic_error.
    Receiver take_receiver(boost::asio::any_io_executor executor);

    // A lookup of the workspace has its permit: later requests queue a new one.
    void started(const std::string& workspace_id);
    // Ids queued and not yet started.
    std::set<std::string> pending() const;

    // Records the remote-tracking commit seen for a workspace (none: no such ref) and gives the
    // previous entry; none when the workspace had no entry yet.
    std::optional<std::optional<std::string>> exchange_remote_head(const std::string& workspace_id,
                                                                   std::optional<std::string> commit);

    // Marks the project as failing; true when it was not marked yet (the failure is worth a log).
    bool warn(const std::string& project_id);
    // A lookup in the project succeeded: its next failure is logged again.
    void clear_warning(const std::string& project_id);

    Permits permits{lookups_at_once};

private:
    std::shared_ptr<Receiver::Queue> queue_;

    mutable std::mutex pending_mutex_;
    std::set<std::string> pending_;

    std::mutex remote_heads_mutex_;
    std::map<std::string, std::optional<std::string>> remote_heads_;

    std::mutex warned_mutex_;
    std::set<std::string> warned_;
};

} // namespace mgd::pull_requests
