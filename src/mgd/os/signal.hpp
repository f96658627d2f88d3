#pragma once
// A wake-up signal with one stored permit: a ring while nobody waits ends the next wait at once,
// several rings before a wait count as one. Any thread may ring; one task waits at a time.

#include <chrono>
#include <memory>
#include <mutex>

#include <boost/asio/awaitable.hpp>

#include "mg_client/channels.hpp"

namespace mgd::os {

class Signal {
public:
    void ring();
    // Until a ring or the time is up; true when it was a ring.
    boost::asio::awaitable<bool> wait_for(std::chrono::milliseconds limit);
    // Until a ring.
    boost::asio::awaitable<void> wait();

private:
    std::shared_ptr<mg_client::channels::Doorbell> bell(const boost::asio::any_io_executor& ex);

    std::mutex mutex_;
    bool pending_ = false;
    std::shared_ptr<mg_client::channels::Doorbell> bell_;
};

} // namespace mgd::os
