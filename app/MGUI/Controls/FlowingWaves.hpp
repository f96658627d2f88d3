#pragma once
// The flowing waves backdrop: three soft waves rolling slowly across the bottom of a view. The
// scene graph draws them as vertex-coloured triangles, the fills' gradients and fades and the
// crests' glows held in the vertices' colours, so a frame rewrites a few thousand vertices and
// paints no image. A timer asks for frames only while the item and its window are shown and
// motion is allowed, and no more often than the waves move a fraction of a pixel: they roll
// slowly, and each frame redraws the whole window.

#include <array>
#include <atomic>
#include <functional>
#include <vector>

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGGeometry>
#include <QSizeF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace mgui {

// Points of a grid laid over a wave, row after row, each row one point per column, with its
// colour premultiplied by its alpha; neighbouring rows are joined by triangles.
struct WaveMesh {
    int rows = 0;
    int columns = 0;
    std::vector<QSGGeometry::ColoredPoint2D> points;

    const QSGGeometry::ColoredPoint2D& at(int row, int column) const { return points[std::size_t(row * columns + column)]; }
};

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
    // The most any point of the crest moves in a second, in points (its rolling and breathing).
    double drift() const;
    // Where the fill's fade starts: the highest the crest can reach, never above the view.
    double fadeTop(double height) const;
    // The fill's alpha at a height, before the overall strength: from under the crest to the
    // bottom of the view.
    double fadeAlpha(double y, double height) const;
    // The area under the crest: a transparent row a pixel above it, the crest, the fade's middle
    // stop, the view's bottom and below, each row at or under the crest; the wave's colours run
    // left to right.
    WaveMesh fill(QSizeF size, double time, double strength) const;
    // The bright line along the crest in a glow of its right-hand colour that fades outwards:
    // rows across the line, the outermost transparent.
    WaveMesh crest(QSizeF size, double time, double strength) const;

    static const std::array<FlowingWave, 3>& all();
};

class FlowingWavesItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(FlowingWaves)
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
    Q_PROPERTY(bool animates READ animates WRITE setAnimates NOTIFY changed)
    Q_PROPERTY(double time READ time NOTIFY timeChanged)

public:
    explicit FlowingWavesItem(QQuickItem* parent = nullptr);

    bool dark() const noexcept { return dark_; }
    void setDark(bool dark);
    // Off when motion is reduced: the waves stay at their last time.
    bool animates() const noexcept { return animates_; }
    void setAnimates(bool animates);
    double time() const noexcept { return time_; }
    // The milliseconds between frames at that many device pixels a point: the fastest wave
    // moves a third of a pixel in them.
    static int frameInterval(double devicePixelRatio);
    int interval() const noexcept { return timer_.interval(); }
    // The clock the waves' phase follows, in seconds; tests replace it.
    std::function<double()> clock;
    // Whether the timer moves the waves now; how many frames it asked for; how many times the
    // scene graph made the waves' nodes (once, while the item stays in its window).
    bool isRunning() const noexcept { return timer_.isActive(); }
    int frameRequests() const noexcept { return frameRequests_; }
    int nodeBuilds() const noexcept { return nodeBuilds_.load(); }

signals:
    void changed();
    void timeChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void updateRunning();
    void step();
    void watchWindow();

    bool dark_ = false;
    bool animates_ = true;
    double time_ = 0;
    int frameRequests_ = 0;
    std::atomic<int> nodeBuilds_ = 0; // counted on the render thread
    QTimer timer_;
    QPointer<QQuickWindow> watched_;
    QMetaObject::Connection windowShown_;
};

} // namespace mgui
