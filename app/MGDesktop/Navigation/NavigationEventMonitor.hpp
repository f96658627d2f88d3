#pragma once
// The mouse's back and forward buttons, and a sideways two-finger swipe on a touchpad, move
// through the navigation history while the main window shows. Such a click is taken even when
// there is nowhere to go, so it does nothing else; every other button passes on. On Linux a
// touchpad swipe arrives as wheel events with pixel deltas: a gesture that starts more sideways
// than up or down, over nothing that scrolls sideways itself, moves once when it has gone far
// enough (right is back), and its further events are taken until it ends.

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QWheelEvent;

namespace mgdesktop {

class AppModel;

class NavigationEventMonitor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* appModel READ appModel WRITE setAppModel NOTIFY changed)
    // The window whose events are watched; none stops watching.
    Q_PROPERTY(QObject* target READ target WRITE setTarget NOTIFY changed)

public:
    using QObject::QObject;
    ~NavigationEventMonitor() override;

    AppModel* appModel() const { return app_; }
    void setAppModel(AppModel* app);
    QObject* target() const { return target_; }
    void setTarget(QObject* target);

    // How far a swipe goes before it moves, in pixels; how long a pause ends a gesture that
    // sent no end, in milliseconds.
    static constexpr double swipeDistance = 80;
    static constexpr unsigned long swipePause = 300;

    // Whether the event was a navigation click or swipe (and so is used up).
    bool handle(QEvent* event);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool trackSwipe(const QWheelEvent& event);
    // Whether something under the point scrolls sideways itself, so the swipe is its own.
    bool scrollsHorizontally(QPointF at) const;

    struct Swipe {
        bool started = false, refused = false, moved = false;
        double distance = 0;
    };
    QPointer<AppModel> app_;
    QPointer<QObject> target_;
    Swipe swipe_;
    unsigned long lastWheel_ = 0;
};

} // namespace mgdesktop
