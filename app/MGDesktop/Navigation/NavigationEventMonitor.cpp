/*
 * Turns events of the watched target into goBack() and goForward() calls on the app model.
 * eventFilter() hands the target's events to handle(), which answers mouse buttons at once and
 * sends wheel events on to trackSwipe(). A swipe spans many events, so swipe_ and lastWheel_ carry
 * its state from one call to the next; returning true keeps the event from the target.
 */
#include "MGDesktop/Navigation/NavigationEventMonitor.hpp"

#include <cmath>
#include <cstdlib>

#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

#include "MGDesktop/App/AppModel.hpp"

namespace mgdesktop {

NavigationEventMonitor::~NavigationEventMonitor() { setTarget(nullptr); }

void NavigationEventMonitor::setAppModel(AppModel* app) {
    if (app == app_) return;
    app_ = app;
    emit changed();
}

void NavigationEventMonitor::setTarget(QObject* target) {
    if (target == target_) return;
    if (target_) target_->removeEventFilter(this);
    target_ = target;
    if (target_) target_->installEventFilter(this);
    emit changed();
}

bool NavigationEventMonitor::handle(QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::Wheel) return trackSwipe(*static_cast<QWheelEvent*>(event));
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) return false;
    const auto button = static_cast<QMouseEvent*>(event)->button();
    if (button != Qt::BackButton && button != Qt::ForwardButton) return false;
    // The press moves; its release and double click are used up with it.
    if (type == QEvent::MouseButtonPress && app_) {
        if (button == Qt::BackButton)
            app_->goBack();
        else
            app_->goForward();
    }
    return true;
}

bool NavigationEventMonitor::trackSwipe(const QWheelEvent& event) {
    const auto phase = event.phase();
    const auto delta = event.pixelDelta();
    const auto time = event.timestamp();
    // A gesture that sent no end is cut off by the pause: pixels at 1000 ms and again at 1400 ms
    // are two swipes. An event without pixels skips the pause test, so a late end still finds the
    // `moved` it has to report below.
    if (phase == Qt::ScrollBegin || (!delta.isNull() && time - lastWheel_ > swipePause)) swipe_ = {};
    // A mouse wheel (steps, no pixels) is never a swipe.
    if (delta.isNull() && phase != Qt::ScrollEnd) return false;
    lastWheel_ = time;
    if (phase == Qt::ScrollEnd) {
        const bool used = swipe_.moved;
        swipe_ = {};
        return used;
    }
    if (swipe_.moved) return true;
    if (swipe_.refused) return false;
    if (!swipe_.started) {
        // Decided once, on the gesture's first pixels; an exact diagonal is refused too, and later
        // events are not looked at again.
        if (std::abs(delta.x()) <= std::abs(delta.y()) || scrollsHorizontally(event.position())) {
            swipe_.refused = true;
            return false;
        }
        swipe_.started = true;
    }
    // The sum is signed, so turning round takes distance back: 50, -20 and 50 make 80, which
    // moves.
    swipe_.distance += delta.x();
    if (std::abs(swipe_.distance) < swipeDistance) return false;
    swipe_.moved = true;
    if (app_) {
        if (swipe_.distance > 0)
            app_->goBack();
        else
            app_->goForward();
    }
    return true;
}

namespace {

// Searches the item tree depth first. Only a clipping item ends its branch when the point is
// outside it, since children of other items may reach beyond their parent.
bool sidewaysScroller(const QQuickItem* item, QPointF scenePoint) {
    if (!item->isVisible()) return false;
    const auto local = item->mapFromScene(scenePoint);
    if (item->clip() && !item->contains(local)) return false;
    if (item->inherits("QQuickFlickable") && item->contains(local) &&
        item->property("contentWidth").toDouble() > item->width() + 1 && item->property("interactive").toBool())
        return true;
    const auto children = item->childItems();
    for (const auto* child : children)
        if (sidewaysScroller(child, scenePoint)) return true;
    return false;
}

} // namespace

bool NavigationEventMonitor::scrollsHorizontally(QPointF at) const {
    auto* window = qobject_cast<QQuickWindow*>(target_.data());
    return window && sidewaysScroller(window->contentItem(), at);
}

bool NavigationEventMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_ && handle(event)) return true;
    return QObject::eventFilter(watched, event);
}

} // namespace mgdesktop
