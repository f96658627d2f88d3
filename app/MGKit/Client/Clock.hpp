#pragma once
// Monotonic time and one-shot timers behind one interface, so rules with delays (pacing, idle
// timers, debounce, retries) are tested with a clock the test moves by hand.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace mgkit {

class Clock {
public:
    using Duration = std::chrono::milliseconds;
    virtual ~Clock() = default;
    virtual Duration now() const = 0;
    // Calls `fire` on the GUI thread after `delay`, unless the handle was dropped first.
    [[nodiscard]] virtual std::shared_ptr<void> after(Duration delay, std::function<void()> fire) = 0;
    // The steady clock with Qt timers.
    static Clock& system();
};

class ManualClock : public Clock {
public:
    Duration now() const override { return now_; }
    std::shared_ptr<void> after(Duration delay, std::function<void()> fire) override;
    // Moves time on, firing every timer that falls due, in the order they fall due.
    void advance(Duration by);
    std::size_t pending() const;

private:
    struct Timer {
        Duration due;
        std::uint64_t order;
        std::function<void()> fire;
    };
    Duration now_{0};
    std::uint64_t next_ = 0;
    std::vector<std::weak_ptr<Timer>> timers_;
};

} // namespace mgkit
