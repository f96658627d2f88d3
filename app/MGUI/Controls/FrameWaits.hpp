#pragma once
// A view's wait for the frames of its window, bound to the view: the step runs after each frame
// the window animates until it answers true, and never once the view is gone. A script handler
// connected to the window outlived a row destroyed before its frame and threw on every frame
// after (its disconnect named the gone row).

#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace mgui {

class FrameWaits : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FrameWaits(QObject* parent = nullptr) : QObject(parent) {}
    // Calls `step` after each animated frame of `owner`'s window (asking for one) until it
    // returns true or `owner` is destroyed. False, with nothing waiting, where `owner` has no
    // window: the caller goes on at once.
    Q_INVOKABLE bool afterEachFrame(QQuickItem* owner, const QJSValue& step) const;
};

} // namespace mgui
