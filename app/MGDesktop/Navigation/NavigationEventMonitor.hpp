#pragma once
// The mouse's back and forward buttons move through the navigation history while the main
// window shows. Such a click is taken even when there is nowhere to go, so it does nothing else;
// every other button passes on. (Linux gives no swipe events to follow.)

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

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

    // Whether the event was a navigation click (and so is used up).
    bool handle(QEvent* event);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<AppModel> app_;
    QPointer<QObject> target_;
};

} // namespace mgdesktop
