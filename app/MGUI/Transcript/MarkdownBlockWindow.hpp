#pragma once
// Which blocks of a long reply have their items: those within a window's height of the part of
// the window the reply shows, and those the selection holds. Every other block stands as a
// spacer of its last measured height, or of an estimate until it was made once, so a reply of
// thousands of blocks draws and visits only the few dozen near the viewport.
//
// The slots are the items of the `repeater`, which the window follows; it sets a slot's `near`
// property when it enters or leaves the range, once per frame at most and only on the slots
// that changed. (Each slot registering from its script made a script object per call.)

#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QVariant>
#include <vector>
#include <QtQml/qqmlregistration.h>

namespace mgui {

class MarkdownBlockWindow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The item the slots stand in, one under the other in index order.
    Q_PROPERTY(QQuickItem* column READ column WRITE setColumn NOTIFY columnChanged)
    // The Repeater making the slots, in index order.
    Q_PROPERTY(QQuickItem* repeater READ repeater WRITE setRepeater NOTIFY repeaterChanged)
    // Off, the window leaves the slots as they are (the view then makes every block).
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    // Indices of blocks kept whatever their distance (the selection's ends).
    Q_PROPERTY(QVariantList held READ held WRITE setHeld NOTIFY heldChanged)
    // The blocks with items now, for tests and the screen reader's whole view.
    Q_PROPERTY(int nearCount READ nearCount NOTIFY nearChanged)

public:
    explicit MarkdownBlockWindow(QObject* parent = nullptr);

    QQuickItem* column() const { return column_; }
    void setColumn(QQuickItem* column);
    QQuickItem* repeater() const { return repeater_; }
    void setRepeater(QQuickItem* repeater);
    bool enabled() const noexcept { return enabled_; }
    void setEnabled(bool on);
    QVariantList held() const;
    void setHeld(const QVariantList& held);
    int nearCount() const { return int(near_.size()); }

    void place(QQuickItem* slot, int index);
    void leave(QQuickItem* slot, int index);
    // The height a block of the model is likely to take at a width before it was ever made.
    Q_INVOKABLE static qreal estimate(const QVariant& block, qreal width);
    // Finds the range now rather than at the next frame.
    Q_INVOKABLE void update();

signals:
    void columnChanged();
    void repeaterChanged();
    void enabledChanged();
    void heldChanged();
    void nearChanged();

private slots:
    void added(int index, QQuickItem* slot) { place(slot, index); }
    void removed(int index, QQuickItem* slot) { leave(slot, index); }

private:
    void watchWindow(QQuickWindow* window);
    void followFrames();
    void setNear(int index, bool near);

    QPointer<QQuickItem> column_;
    QPointer<QQuickItem> repeater_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection frames_;
    bool enabled_ = false;
    QSet<int> held_;
    QSet<int> near_;
    std::vector<QPointer<QQuickItem>> slots_;
};

} // namespace mgui
