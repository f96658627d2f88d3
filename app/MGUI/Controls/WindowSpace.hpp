#pragma once
// WindowSpaceReader, put behind a view: how tall the window's content is and how much of it lies
// below the reader, reported after each move or resize, and only when a number changed.

#include <limits>

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace mgui {

struct WindowSpace {
    // Before the first measurement both are infinite.
    double contentHeight = std::numeric_limits<double>::infinity();
    double belowView = std::numeric_limits<double>::infinity();
    friend bool operator==(const WindowSpace&, const WindowSpace&) = default;
};

class WindowSpaceReader : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY spaceChanged)
    Q_PROPERTY(double belowView READ belowView NOTIFY spaceChanged)
    Q_PROPERTY(int reports READ reports NOTIFY spaceChanged)

public:
    explicit WindowSpaceReader(QQuickItem* parent = nullptr);
    const WindowSpace& space() const noexcept { return space_; }
    double contentHeight() const { return space_.contentHeight; }
    double belowView() const { return space_.belowView; }
    int reports() const noexcept { return reports_; }

signals:
    void spaceChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void schedule();
    void report();

    WindowSpace space_;
    bool reported_ = false;
    bool scheduled_ = false;
    int reports_ = 0;
    QMetaObject::Connection resize_;
};

} // namespace mgui
