/*
 * Holds the viewing table, the forget set and the woken flag under one mutex. A change to the
 * table or the set ends in wake(), which raises the flag before it calls the listener, so the
 * planner's loop still finds the signal with take_wake() if it was busy. Readers get copies, never
 * references into guarded state.
 */
#include "mgd/agents/sleep/sleeper.hpp"

#include <utility>

namespace mgd::agents::sleep {

void Sleeper::set_viewing(std::uint64_t connection_id, std::vector<std::string> chat_ids) {
    {
        // The inner scope releases the mutex before wake() locks it again; std::mutex is not
        // recursive.
        std::lock_guard lock(mutex_);
        if (chat_ids.empty())
            viewing_.erase(connection_id);
        else
            viewing_.insert_or_assign(connection_id, std::move(chat_ids));
    }
    wake();
}

std::set<std::string> Sleeper::viewing() const {
    std::lock_guard lock(mutex_);
    std::set<std::string> all;
    for (const auto& [connection, ids] : viewing_)
        all.insert(ids.begin(), ids.end());
    return all;
}

std::map<std::uint64_t, std::vector<std::string>> Sleeper::table() const {
    std::lock_guard lock(mutex_);
    return viewing_;
}

void Sleeper::forget(std::string_view chat_id) {
    {
        std::lock_guard lock(mutex_);
        forget_.emplace(chat_id);
    }
    wake();
}

void Sleeper::stopped(std::string_view chat_id) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = forget_.find(chat_id); it != forget_.end())
            forget_.erase(it);
    }
    wake();
}

std::set<std::string> Sleeper::forgotten() const {
    std::lock_guard lock(mutex_);
    return {forget_.begin(), forget_.end()};
}

void Sleeper::wake() {
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
        // Copied under the lock, since on_wake may replace it meanwhile.
        listener = listener_;
    }
    // Outside the lock: the listener may come back here.
    if (listener)
        listener();
}

bool Sleeper::take_wake() {
    std::lock_guard lock(mutex_);
    return std::exchange(woken_, false);
}

void Sleeper::on_wake(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

} // namespace mgd::agents::sleep
