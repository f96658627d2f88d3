#pragma once
// The flowing waves backdrop: three soft waves rolling slowly across the bottom of a view, drawn
// by the item itself and moved by a timer only while the item and its window are shown and
// motion is allowed. The waves are drawn through one layer image, made again only on a resize.

#include <array>
#include <chrono>
#include <functional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QQuickWindow>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace mgui {

struct FlowingWave {
    QColor from, to;
    double rest;      // resting level, a fraction of the height from the bottom
    double amplitude; // points
    double wavelength;
    double speed;
    double crestOpacity, bottomOpacity, line;

    // The x positions from -8 in steps of 4, then exactly width + 8.
    static std::vector<double> xs(double width);
    // The crest's points at that time (y grows downwards).
    std::vector<QPointF> edge(QSizeF size, double time) const;
    // The area under the crest, closed below the view.
    QPainterPath body(QSizeF size, double time) const;
    // Where the fill's fade starts: the highest the crest can reach, never above the view.
    double fadeTop(double height) const;

    static const std::array<FlowingWave, 3>& all();
};

class FlowingWavesItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(FlowingWaves)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(bool animates READ animates WRITE setAnimates NOTIFY changed)
    Q_PROPERTY(double time READ time NOTIFY timeChanged)

public:
    explicit FlowingWavesItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    bool dark() const noexcept { return dark_; }
    void setDark(bool dark);
    // Off when motion is reduced: the waves stay at their last time.
    bool animates() const noexcept { return animates_; }
    void setAnimates(bool animates);
    double time() const noexcept { return time_; }
    // The clock the waves' phase follows, in seconds; tests replace it.
    std::function<double()> clock;
    // Whether the timer moves the waves now; how many layer images painting has made.
    bool isRunning() const noexcept { return timer_.isActive(); }
    int layerAllocations() const noexcept { return layerAllocations_; }

signals:
    void changed();
    void timeChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void updateRunning();
    void step();
    void watchWindow();

    bool dark_ = false;
    bool animates_ = true;
    double time_ = 0;
    QTimer timer_;
    QImage layer_;
    int layerAllocations_ = 0;
    QPointer<QQuickWindow> watched_;
    QMetaObject::Connection windowShown_;
};

} // namespace mgui
