#pragma once
// One permit that tasks wait for in arrival order without blocking a thread: it keeps the
// registry's changing operations (settings, refresh, install) from overlapping.

#include <deque>
#include <memory>
#include <mutex>

#include <boost/asio/awaitable.hpp>

namespace mgd::agents::registry {

class ChangeLock {
    struct Waiter;

public:
    ChangeLock() = default;
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;

    // Held until destroyed; then the longest waiter gets it.
    class Permit {
    public:
        Permit(Permit&& other) noexcept : lock_(other.lock_) { other.lock_ = nullptr; }
        Permit& operator=(Permit&&) = delete;
        ~Permit() {
            if (lock_)
                lock_->release();
        }

    private:
        friend class ChangeLock;
        explicit Permit(ChangeLock* lock) : lock_(lock) {}
        ChangeLock* lock_;
    };

    boost::asio::awaitable<Permit> acquire();
    // The permit when it is free now; none otherwise.
    std::unique_ptr<Permit> try_acquire();

private:
    void release();
    void hand_on(std::unique_lock<std::mutex>& lock);
    void abandon(const std::shared_ptr<Waiter>& waiter);

    std::mutex mutex_;
    bool held_ = false;
    std::deque<std::shared_ptr<Waiter>> waiters_;
};

} // namespace mgd::agents::registry
