#include "MGUI/Controls/FrameWaits.hpp"

#include <memory>

#include <QDebug>
#include <QQuickItem>
#include <QQuickWindow>

namespace mgui {

bool FrameWaits::afterEachFrame(QQuickItem* owner, const QJSValue& step) const {
    QQuickWindow* window = owner ? owner->window() : nullptr;
    if (!window || !step.isCallable()) return false;
    auto connection = std::make_shared<QMetaObject::Connection>();
    // The owner is the connection's context: its destruction ends the wait, also between the
    // window's handlers of one frame.
    *connection = QObject::connect(window, &QQuickWindow::afterAnimating, owner, [connection, step]() mutable {
        const QJSValue done = step.call();
        // A step that threw would throw again on every frame: said once, and the wait ends.
        if (done.isError()) {
            qWarning().noquote() << done.property(QStringLiteral("fileName")).toString() + QLatin1Char(':') +
                                        done.property(QStringLiteral("lineNumber")).toString() + QStringLiteral(": ") + done.toString();
            QObject::disconnect(*connection);
        } else if (done.toBool()) {
            QObject::disconnect(*connection);
        }
    });
    window->update();
    return true;
}

} // namespace mgui
