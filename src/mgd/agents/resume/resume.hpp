#pragma once
// The resumption of chats a host restart interrupted: each gets the restart prompt, then the
// prompts that were queued behind its lost turn.

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "mgd/agents/resume/recover.hpp"

namespace mgd::app {
class App;
}

namespace mgd::agents::resume {

// A resumption that has not sent its restart prompt by then lets the next chat start; it goes on
// by itself.
inline constexpr std::chrono::seconds resume_permit_limit{150};

// At most two chats at a time, in the order given; returns once the last one has been started.
boost::asio::awaitable<void> resume_all(std::shared_ptr<app::App> app, std::vector<Resumable> chats);

// Hands the chat the Resume command and waits until the restart prompt went out (or the chat's
// task gave up on it); then the chat is no longer interrupted. `release` is called once the
// prompt went out, or after the permit limit. Never throws: failures are logged, and prompts
// that could not be queued go back to the draft.
boost::asio::awaitable<void> resume(std::shared_ptr<app::App> app, Resumable chat,
                                    std::function<void()> release = {});

} // namespace mgd::agents::resume
