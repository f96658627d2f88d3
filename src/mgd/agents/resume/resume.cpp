/*
 * Restarts interrupted chats through their session tasks, with two permits limiting how many start
 * at once. resume_all takes a permit for each chat and spawns resume on its own strand. resume
 * sends the Resume command, queues the saved prompts behind it, then waits for the one-shot signal
 * or the time limit before it gives the permit back. Only after the signal does it clear the
 * interruption stamp.
 */
#include "mgd/agents/resume/resume.hpp"

#include <atomic>
#include <exception>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/agents/oneshot.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::resume {

namespace asio = boost::asio;
namespace dom = mg_proto::domain;

namespace {

std::shared_ptr<spdlog::logger> log() { return logging::get("mgd::agents::resume"); }

// A permit is a value in the channel: sending blocks while both are taken.
using Permits = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

// What could not be queued: the draft, where the user sees it.
void give_back(app::App& app, const std::string& chat_id, std::vector<dom::QueuedPrompt> prompts) {
    // Errors end here, because this runs inside the catch blocks of resume, which must still reach
    // its release and its end.
    try {
        to_draft(app, chat_id, prompts);
    } catch (const std::exception& e) {
        log()->error("restoring unsent prompts failed session={} error={}", chat_id, e.what());
    }
}

} // namespace

asio::awaitable<void> resume(std::shared_ptr<app::App> app, Resumable chat, std::function<void()> release) {
    using namespace asio::experimental::awaitable_operators;
    auto [sent, done] = make_oneshot<std::monostate>();
    try {
        app->sessions.send(*app, chat.id, session::command::Resume{std::move(sent)});
    } catch (const std::exception& e) {
        log()->error("resuming an interrupted chat failed session={} error={}", chat.id, e.what());
        give_back(*app, chat.id, std::move(chat.queued));
        if (release)
            release();
        co_return;
    }
    // Sent without waiting for the restart prompt: the session task takes commands in the order
    // sent, so these follow Resume.
    for (auto it = chat.queued.begin(); it != chat.queued.end(); ++it) {
        try {
            app->sessions.send(*app, chat.id, session::command::Prompt{it->id, it->content});
        } catch (const std::exception& e) {
            log()->error("queueing a prompt after a restart failed session={} error={}", chat.id, e.what());
            // Starts at the prompt that failed: if the second of three fails, the second and third
            // go to the draft and the first stays sent.
            give_back(*app, chat.id, std::vector<dom::QueuedPrompt>(it, chat.queued.end()));
            break;
        }
    }
    {
        // A hung agent does not keep the other chats waiting.
        asio::steady_timer timer(co_await asio::this_coro::executor, resume_permit_limit);
        auto sent_or_dropped = done.wait();
        auto late = timer.async_wait(asio::use_awaitable);
        // Whichever wait finishes first cancels the other; index 0 is the signal, index 1 the
        // timer.
        auto first = co_await (std::move(sent_or_dropped) || std::move(late));
        if (release)
            release();
        if (first.index() == 1) {
            log()->warn("an interrupted chat is slow to resume; the next one starts session={}", chat.id);
            // The permit is already back, so this wait delays no other chat, only the clearing of
            // the stamp below.
            co_await done.wait();
        }
    }
    try {
        app->edit_session(chat.id, [](dom::AgentSession& c) { c.interruptedAt.reset(); });
    } catch (const std::exception& e) {
        log()->error("resuming an interrupted chat failed session={} error={}", chat.id, e.what());
    }
}

asio::awaitable<void> resume_all(std::shared_ptr<app::App> app, std::vector<Resumable> chats) {
    auto ex = co_await asio::this_coro::executor;
    // Shared because the release functions still use the channel after resume_all has returned.
    auto permits = std::make_shared<Permits>(ex, 2);
    for (auto& chat : chats) {
        // The capacity is 2, so with three chats the third send waits until one of the first two
        // releases.
        co_await permits->async_send(boost::system::error_code{}, asio::use_awaitable);
        // Given back once, by the resumption or else when it ends.
        auto given = std::make_shared<std::atomic<bool>>(false);
        // resume and the completion handler both call this. Without the flag the second call would
        // take another chat's permit out of the channel, and three could start at once.
        std::function<void()> release = [permits, given] {
            if (!given->exchange(true))
                permits->try_receive([](boost::system::error_code) {});
        };
        // Covers a resumption that ends by an exception before it released its permit.
        auto ended = [release](std::exception_ptr) { release(); };
        asio::co_spawn(asio::make_strand(ex), resume(app, std::move(chat), release), ended);
    }
}

} // namespace mgd::agents::resume
