/*
 * Keeps what other tasks hand to the live-activity task, with a separate mutex for the current
 * state, the alerts and the ended entries; no method holds two of them at once. Adding an alert or
 * an ended entry stores it first and rings after the lock is released, so a woken task finds the
 * item and need not wait for the mutex.
 */
#include "mgd/live_activity/shared.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "mgd/logging/logging.hpp"

namespace mgd::live_activity {

namespace la = mg_proto::live_activity;

namespace {

constexpr std::int64_t default_ended_ms = 300'000;

// "+90" gives 90000; an empty text, "1.5" and "+-5" give the default. Negative numbers are
// accepted. The range check keeps the multiplication by 1000 from overflowing.
std::int64_t read_ended_ms() {
    const char* raw = std::getenv("MG_ENDED_SECONDS");
    if (!raw)
        return default_ended_ms;
    std::string_view text(raw);
    auto digits = text;
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1); // from_chars takes "-" but not "+"
    bool signed_twice = digits.size() < text.size() && !digits.empty() && digits.front() == '-';
    std::int64_t seconds = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    if (digits.empty() || signed_twice || ec != std::errc{} || end != digits.data() + digits.size() ||
        seconds > INT64_MAX / 1000 || seconds < INT64_MIN / 1000) {
        logging::get("mgd::live_activity")->error("MG_ENDED_SECONDS is no whole number of seconds value={}", text);
        return default_ended_ms;
    }
    return seconds * 1000;
}

} // namespace

// The variable is read once, on the first call; later changes to the environment have no effect.
std::int64_t ended_ms() {
    static const std::int64_t value = read_ended_ms();
    return value;
}

la::LiveActivityState LiveActivity::current() const {
    std::lock_guard lock(current_mutex_);
    return current_;
}

void LiveActivity::set_current(la::LiveActivityState state) {
    std::lock_guard lock(current_mutex_);
    current_ = std::move(state);
}

void LiveActivity::add_alert(ChatAlert a) {
    {
        std::lock_guard lock(alerts_mutex_);
        alerts_.push_back(std::move(a));
    }
    alert.ring();
}

// Empties the list under the same lock, so each alert is handed out once.
std::vector<ChatAlert> LiveActivity::take_alerts() {
    std::lock_guard lock(alerts_mutex_);
    return std::exchange(alerts_, {});
}

void LiveActivity::add_ended(la::LiveActivityEntry entry) {
    {
        std::lock_guard lock(ended_mutex_);
        ended_.push_back(std::move(entry));
    }
    ended_signal.ring();
}

// The limit itself counts as expired: with the default, an entry since 1000000 is gone at 1300000.
// The caller gets a copy that it can use without the lock.
std::vector<la::LiveActivityEntry> LiveActivity::ended(std::int64_t now) {
    std::lock_guard lock(ended_mutex_);
    auto limit = ended_ms();
    std::erase_if(ended_, [&](const la::LiveActivityEntry& e) { return now >= e.since + limit; });
    return ended_;
}

void LiveActivity::clear_ended() {
    std::lock_guard lock(ended_mutex_);
    ended_.clear();
}

} // namespace mgd::live_activity
