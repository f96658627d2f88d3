#include "mgd/agents/sleep/run.hpp"

#include <algorithm>
#include <map>

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "mgd/agents/sleep/planner.hpp"
#include "mgd/app/app.hpp"
#include "mgd/logging/logging.hpp"

namespace mgd::agents::sleep {

namespace asio = boost::asio;

constexpr std::int64_t longest_timer_ms = 86'400'000;

namespace {

// What of a chat the planner acts on; a change of anything else (its last activity, its title)
// does not make it look again.
struct Signature {
    bool engaged = false;
    bool sleeping = false;
    dom::AgentActivity activity{};
    std::vector<dom::AgentAlarm> alarms;
    std::optional<dom::LimitRetry> retry;
    bool operator==(const Signature&) const = default;
};

Signature signature_of(const dom::AgentSession& chat) {
    return {engaged(chat), chat.sleeping, chat.activity, chat.alarms, chat.limitRetry};
}

// True when the events taken since the last pass hold one that matters.
bool relevant(core::events::Subscription& events, std::map<std::string, Signature>& known) {
    bool any = false;
    for (;;) {
        auto r = events.try_next();
        if (std::holds_alternative<core::events::Empty>(r) || std::holds_alternative<core::events::Closed>(r))
            return any;
        if (std::holds_alternative<core::events::Lagged>(r)) {
            any = true;
            continue;
        }
        const auto& e = *std::get<core::events::EventPtr>(r);
        if (e.name == "hostSettingsChanged") {
            any = true;
        } else if (e.name == "sessionRemoved") {
            if (const auto* id = e.data.find("sessionId"); id && id->is_string())
                known.erase(id->as_string());
            any = true;
        } else if (e.name == "sessionChanged") {
            try {
                auto chat = mg_proto::json::from_value<dom::AgentSession>(e.data);
                auto sig = signature_of(chat);
                auto [it, added] = known.try_emplace(chat.id, sig);
                if (added || !(it->second == sig)) {
                    it->second = std::move(sig);
                    any = true;
                }
            } catch (const std::exception&) {
                any = true;
            }
        }
    }
}

} // namespace

asio::awaitable<void> run(std::shared_ptr<app::App> app) {
    using namespace asio::experimental::awaitable_operators;
    auto ex = co_await asio::this_coro::executor;
    auto bell = std::make_shared<core::events::Doorbell>(ex);
    auto events = app->events.subscribe(bell);
    app->sleeper.on_wake([weak = std::weak_ptr<core::events::Doorbell>(bell)] {
        if (auto b = weak.lock())
            b->ring();
    });
    std::map<std::string, Signature> known;
    asio::steady_timer timer(ex);
    for (;;) {
        app->sleeper.take_wake();
        std::optional<std::int64_t> next;
        try {
            next = evaluate(*app);
        } catch (const std::exception& e) {
            logging::get("mgd::agents::sleep")->error("agent sleep planning failed error={}", e.what());
        }
        // Wait for the time asked for, a wake signal or an event that matters.
        for (;;) {
            if (next) {
                // The timer counts in nanoseconds: a time further off than a day is looked at
                // again after one, rather than overflowing the conversion.
                auto wait = std::clamp<std::int64_t>(*next - store::now(), 0, longest_timer_ms);
                timer.expires_after(std::chrono::milliseconds(wait));
                auto rang = bell->wait();
                auto timed = timer.async_wait(asio::use_awaitable);
                auto first = co_await (std::move(rang) || std::move(timed));
                if (first.index() == 1)
                    break;
            } else {
                co_await bell->wait();
            }
            bool woken = app->sleeper.take_wake();
            if (relevant(events, known) || woken)
                break;
        }
    }
}

} // namespace mgd::agents::sleep
