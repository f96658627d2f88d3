/*
 * Builds incubating QML objects in short slices fitted into the time a frame leaves over. A
 * presented frame posts an event, the event runs one slice, and the slice asks for another frame
 * while objects remain, which keeps the loop going. The idle timer, put off by each such frame,
 * carries the work on when no frames come.
 */
#include "MGUI/Controls/FrameIncubator.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>

namespace mgui {

namespace {

double frameIntervalMs(const QQuickWindow* window) {
    const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    const double rate = screen ? screen->refreshRate() : 0;
    // A missing screen or a rate below 1 counts as 60 Hz, which also keeps the division from zero.
    return rate >= 1 ? 1000.0 / rate : 1000.0 / 60.0;
}

} // namespace

// The slice is the smaller of what the frame leaves and what remains of maxSliceMs. With an
// interval of 16.7, a cost of 6 and 1 already spent, the frame leaves 9.7 less reserveMs. The
// result is rounded down and never falls below minSliceMs, so building advances even when frames
// overrun.
int IncubationBudget::sliceMs(double frameIntervalMs, double frameCostMs, double spentMs) {
    const double spent = std::max(0.0, spentMs);
    const double left = std::min(frameIntervalMs - std::max(0.0, frameCostMs) - reserveMs - spent, maxSliceMs - spent);
    if (!std::isfinite(left)) return minSliceMs;
    return int(std::clamp(std::floor(left), double(minSliceMs), double(maxSliceMs)));
}

FrameIncubator::FrameIncubator(QObject* parent) : QObject(parent) {
    idle_.setSingleShot(true);
    idle_.setInterval(int(std::ceil(frameIntervalMs(nullptr))));
    connect(&idle_, &QTimer::timeout, this, [this] {
        if (incubatingObjectCount() == 0) return;
        ++timerSlices_;
        // No frame is waiting on this slice, so it may take the longest time.
        slice(IncubationBudget::maxSliceMs, nullptr);
    });
}

void FrameIncubator::install(QQmlEngine& engine) {
    // A controller already set on the engine stays; a new one is the engine's child and is deleted
    // with it.
    if (!engine.incubationController()) engine.setIncubationController(new FrameIncubator(&engine));
}

void FrameIncubator::incubatingObjectCountChanged(int count) {
    if (count == 0) {
        idle_.stop();
        return;
    }
    watchWindows();
    requestFrame();
    // A running timer is left alone, so that a steady flow of new objects can't keep putting it
    // off.
    if (!idle_.isActive()) idle_.start();
}

FrameIncubator::Watched* FrameIncubator::watched(const QObject* window) {
    for (auto& w : windows_)
        if (w.window == window) return &w;
    return nullptr;
}

void FrameIncubator::watchWindows() {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const Watched& w) { return !w.window; }),
                   windows_.end());
    for (QWindow* top : QGuiApplication::topLevelWindows()) {
        auto* window = qobject_cast<QQuickWindow*>(top);
        if (!window || watched(window)) continue;
        windows_.push_back({window, {}});
        window->installEventFilter(this);
        // Queued where the frame is presented on a render thread.
        connect(window, &QQuickWindow::frameSwapped, this, [this, w = QPointer<QQuickWindow>(window)] {
            if (w) presented(w);
        });
    }
}

bool FrameIncubator::eventFilter(QObject* object, QEvent* event) {
    // The frame's cost is measured from this request until its presentation is handled.
    if (event->type() == QEvent::UpdateRequest)
        if (auto* w = watched(object)) w->frame.start();
    return QObject::eventFilter(object, event);
}

void FrameIncubator::presented(QQuickWindow* window) {
    // Every frame puts the timer off: it stands in only where no frames come.
    if (incubatingObjectCount() == 0 || slicePending_) return;
    idle_.start();
    auto* w = watched(window);
    // A frame whose start wasn't seen counts as costing nothing.
    const double cost = w && w->frame.isValid() ? double(w->frame.nsecsElapsed()) / 1e6 : 0.0;
    if (w) w->frame.invalidate();
    // Once the frame's own work is done: not inside the render loop's pass, and after what the
    // frame's presentation set going (the rows made ahead of a scroll), which takes from it.
    presentedAt_.start();
    next_ = {frameIntervalMs(window), cost, window};
    // One slice waits at a time: frames presented by other windows before it runs add none.
    slicePending_ = true;
    QCoreApplication::postEvent(this, new QEvent(sliceEvent()), Qt::LowEventPriority);
}

QEvent::Type FrameIncubator::sliceEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool FrameIncubator::event(QEvent* event) {
    if (event->type() != sliceEvent()) return QObject::event(event);
    slicePending_ = false;
    const auto next = std::exchange(next_, {});
    // The time the event waited since the presentation counts as spent and shortens the slice.
    slice(IncubationBudget::sliceMs(next.intervalMs, next.costMs, double(presentedAt_.nsecsElapsed()) / 1e6), next.window);
    return true;
}

void FrameIncubator::slice(int ms, QQuickWindow* window) {
    if (incubatingObjectCount() == 0) return;
    incubateFor(ms);
    ++slices_;
    if (incubatingObjectCount() == 0) return;
    // What was built shows in the next frame, which brings the next slice.
    if (window && window->isExposed()) window->update();
    else requestFrame();
    // Should the requested frame not come, the timer runs the next slice.
    idle_.start();
}

void FrameIncubator::requestFrame() {
    for (auto& w : windows_)
        if (w.window && w.window->isExposed()) w.window->update();
}

} // namespace mgui
