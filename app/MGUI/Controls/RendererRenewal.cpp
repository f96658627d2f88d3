#include "MGUI/Controls/RendererRenewal.hpp"

#include <atomic>
#include <utility>

#include <QMetaObject>
#include <QPointer>
#include <QQuickWindow>

namespace mgui::RendererRenewal {
namespace {

std::atomic<int> made{0};
constexpr const char* pendingProperty = "_mgRendererRenewalPending";

} // namespace

void request(QQuickWindow* window, std::function<void()> done) {
    if (!window || window->property(pendingProperty).toBool()) return;
    window->setProperty(pendingProperty, true);
    // In the frame's sync, before the window makes a renderer when it has none: the render thread
    // runs this while the GUI thread waits, as Qt's own clean-up does.
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [window] {
            if (QMetaObject::invokeMethod(window, "cleanupSceneGraph", Qt::DirectConnection)) ++made;
        },
        Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
    // The flag is the GUI thread's: it drops once the frame that renewed is presented. The old
    // renderer's buffers go at the frame after, as the graphics layer defers their release.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [w = QPointer<QQuickWindow>(window), done = std::move(done)]() mutable {
            if (!w) return;
            w->setProperty(pendingProperty, false);
            if (done)
                QObject::connect(w, &QQuickWindow::frameSwapped, w, std::move(done),
                                 Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            w->update();
        },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    window->update();
}

int renewals() { return made.load(); }

} // namespace mgui::RendererRenewal
