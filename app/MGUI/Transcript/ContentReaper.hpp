#pragma once
// Deletes the content parked rows let go a little at a time between frames. A loader drops its
// item with `deleteLater`, so all the rows parked in one step were deleted together in the next
// pass of the event loop, a few milliseconds each (text documents, delegate models). Here an
// adopted item's deferred delete is held and done in short slices of their own, one item at
// least each time, so the frames between them go on. The loader has already stopped the item's
// bindings and taken it out of the scene.

#include <deque>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace mgui {

class ContentReaper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int sliceMs = 2;

    explicit ContentReaper(QObject* parent = nullptr);
    // What is still held is deleted now.
    ~ContentReaper() override;

    // From now on `item`'s deferred delete comes here.
    Q_INVOKABLE void adopt(QObject* item);
    // Items whose delete is held, not yet done (an item deleted meanwhile with its parent counts
    // until its turn).
    std::size_t waiting() const noexcept { return waiting_.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reap();

    std::deque<QPointer<QObject>> waiting_;
    QTimer slice_;
};

} // namespace mgui
