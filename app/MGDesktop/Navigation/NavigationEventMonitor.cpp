#include "MGDesktop/Navigation/NavigationEventMonitor.hpp"

#include <QMouseEvent>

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

bool NavigationEventMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_ && handle(event)) return true;
    return QObject::eventFilter(watched, event);
}

} // namespace mgdesktop
