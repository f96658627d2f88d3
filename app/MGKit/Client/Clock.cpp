/*
 * Provides a real clock on Qt timers and a manual one that moves only when `advance` is called. In
 * both, the handle returned by `after` owns the timer, so the caller must keep it until the
 * callback has run; dropping it cancels.
 */
#include "MGKit/Client/Clock.hpp"

#include <algorithm>

#include <QElapsedTimer>
#include <QTimer>

namespace mgkit {

namespace {

class SystemClock : public Clock {
public:
    SystemClock() { started_.start(); }
    Duration now() const override { return Duration(started_.elapsed()); }
    std::shared_ptr<void> after(Duration delay, std::function<void()> fire) override {
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        // The rules of time here allow no tolerance: a coarse timer may fire 5 % early.
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, std::move(fire));
        timer->start(delay);
        // The handle may be dropped inside its own timeout, so the timer is stopped at once but
        // deleted from the event loop.
        return std::shared_ptr<QTimer>(timer, [](QTimer* t) {
            t->stop();
            t->deleteLater();
        });
    }

private:
    QElapsedTimer started_;
};

} // namespace

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

std::shared_ptr<void> ManualClock::after(Duration delay, std::function<void()> fire) {
    auto t = std::make_shared<Timer>(Timer{now_ + delay, next_++, std::move(fire)});
    timers_.push_back(t);
    return t;
}

std::size_t ManualClock::pending() const {
    return std::count_if(timers_.begin(), timers_.end(), [](const auto& w) { return !w.expired(); });
}

void ManualClock::advance(Duration by) {
    const auto until = now_ + by;
    for (;;) {
        std::erase_if(timers_, [](const auto& w) { return w.expired(); });
        std::shared_ptr<Timer> first;
        for (const auto& w : timers_)
            if (auto t = w.lock(); t && t->due <= until && (!first || std::tie(t->due, t->order) < std::tie(first->due, first->order)))
                first = t;
        if (!first) break;
        // A negative delay gives a due time in the past; the clock must not step back for it.
        now_ = std::max(now_, first->due);
        // Taken out and unlisted before the call, since the callback may add timers or drop
        // handles. One that re-arms itself every 30 ms fires at 30, 60 and 90 within
        // `advance(100)` from zero.
        auto fire = std::exchange(first->fire, {});
        std::erase_if(timers_, [&](const auto& w) { return w.lock() == first; });
        if (fire) fire();
    }
    now_ = until;
}

} // namespace mgkit
