/*
 * Intercepts the deferred delete of adopted objects, queues them, and deletes them from a
 * single-shot timer that is started again while any are left.
 */
#include "MGUI/Transcript/ContentReaper.hpp"

#include <QElapsedTimer>
#include <QEvent>

namespace mgui {

ContentReaper::ContentReaper(QObject* parent) : QObject(parent) {
    slice_.setInterval(0);
    slice_.setSingleShot(true);
    connect(&slice_, &QTimer::timeout, this, &ContentReaper::reap);
}

ContentReaper::~ContentReaper() {
    for (auto& item : waiting_) delete item.data();
}

void ContentReaper::adopt(QObject* item) {
    if (item) item->installEventFilter(this);
}

bool ContentReaper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::DeferredDelete) return false;
    watched->removeEventFilter(this);
    waiting_.emplace_back(watched);
    if (!slice_.isActive()) slice_.start();
    // Swallows the event, so Qt does not delete the object and it lives until its turn in `reap`.
    return true;
}

// Needs a non-empty list, as it reads the front before checking: the timer is started only when
// something waits.
void ContentReaper::reap() {
    QElapsedTimer spent;
    spent.start();
    do {
        // Taken off the list first: deleting an item can let go of others.
        QPointer<QObject> item = waiting_.front();
        waiting_.pop_front();
        delete item.data();
    } while (!waiting_.empty() && spent.elapsed() < sliceMs);
    if (!waiting_.empty()) slice_.start();
}

} // namespace mgui
