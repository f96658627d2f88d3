#include "MGUI/Controls/FlowingWaves.hpp"

#include <utility>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QQuickWindow>

#include "MGKit/Model/ReduceMotion.hpp"

namespace mgui {

const std::array<FlowingWave, 3>& FlowingWave::all() {
    static const std::array<FlowingWave, 3> waves{{
        {QColor(184, 22, 79), QColor(226, 56, 106), 0.34, 12, 560, 0.45, 0.32, 0.04, 0.18},
        {QColor(226, 56, 106), QColor(255, 106, 43), 0.31, 11, 500, -0.55, 0.30, 0.04, 0.22},
        {QColor(255, 106, 43), QColor(255, 138, 61), 0.28, 10, 440, 0.65, 0.28, 0.04, 0.28},
    }};
    return waves;
}

std::vector<double> FlowingWave::xs(double width) {
    std::vector<double> out;
    for (double x = -8; x < width + 8; x += 4) out.push_back(x);
    out.push_back(width + 8);
    return out;
}

std::vector<QPointF> FlowingWave::edge(QSizeF size, double time) const {
    const double k = 2 * std::numbers::pi / wavelength;
    const double p = time * speed * 0.6;
    const double b = (1 - rest) * size.height();
    const double a = (0.9 + 0.1 * std::sin(9 * rest + 0.15 * time)) * amplitude;
    std::vector<QPointF> out;
    for (double x : xs(size.width())) {
        const double s1 = std::sin(k * x - p);
        const double s2 = std::sin(0.62 * k * x + 0.5 * p + 1.3);
        const double s3 = std::sin(0.29 * k * x - 0.3 * p + 2.1);
        out.emplace_back(x, b - (0.7 * s1 + 0.3 * (0.6 * s2 + 0.4 * s3)) * a);
    }
    return out;
}

QPainterPath FlowingWave::body(QSizeF size, double time) const {
    const auto points = edge(size, time);
    QPainterPath path(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    path.lineTo(size.width() + 8, size.height() + 8);
    path.lineTo(-8, size.height() + 8);
    path.closeSubpath();
    return path;
}

double FlowingWave::fadeTop(double height) const { return std::max(0.0, (1 - rest) * height - amplitude); }

FlowingWavesItem::FlowingWavesItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    clock = [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
    animates_ = !mgkit::reduceMotionRequested();
    setAcceptedMouseButtons(Qt::NoButton);
    timer_.setInterval(33); // about 30 frames a second
    connect(&timer_, &QTimer::timeout, this, &FlowingWavesItem::step);
}

void FlowingWavesItem::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    emit changed();
    update();
}

void FlowingWavesItem::setAnimates(bool animates) {
    if (animates == animates_) return;
    animates_ = animates;
    emit changed();
    updateRunning();
}

void FlowingWavesItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) watchWindow();
    if (change == ItemVisibleHasChanged || change == ItemSceneChange) updateRunning();
}

void FlowingWavesItem::watchWindow() {
    if (window() == watched_) return;
    disconnect(windowShown_);
    watched_ = window();
    // A minimised or hidden window draws nothing, so the waves wait for it to come back.
    if (watched_) windowShown_ = connect(watched_, &QWindow::visibilityChanged, this, &FlowingWavesItem::updateRunning);
}

void FlowingWavesItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    updateRunning();
}

void FlowingWavesItem::updateRunning() {
    // Only while shown, with room to draw, and motion allowed; a pause keeps the last frame and
    // resumes at the clock's phase.
    // An item made with its parent already in a window got no scene change of its own.
    watchWindow();
    const auto* w = window();
    const bool shown = w && w->visibility() != QWindow::Hidden && w->visibility() != QWindow::Minimized;
    const bool run = animates_ && isVisible() && shown && width() > 0 && height() > 0;
    if (run && !timer_.isActive()) {
        step();
        timer_.start();
    } else if (!run) {
        timer_.stop();
    }
}

void FlowingWavesItem::step() {
    time_ = clock();
    emit timeChanged();
    // A window wholly covered shows no frame: the phase moves on, nothing is drawn.
    if (window() && !window()->isExposed()) return;
    update();
}

void FlowingWavesItem::paint(QPainter* painter) {
    const QSizeF size(width(), height());
    if (size.isEmpty()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    const double strength = dark_ ? 0.8 : 0.672;
    for (const auto& w : FlowingWave::all()) {
        // The fill: the wave's colours left to right, fading from under the crest to the bottom.
        QLinearGradient across(0, 0, size.width(), 0);
        across.setColorAt(0, w.from);
        across.setColorAt(1, w.to);
        QLinearGradient down(0, w.fadeTop(size.height()), 0, size.height());
        auto alpha = [&](double a) { return QColor(0, 0, 0, int(std::clamp(a * strength, 0.0, 1.0) * 255)); };
        down.setColorAt(0, alpha(w.crestOpacity));
        down.setColorAt(0.45, alpha((w.crestOpacity - w.bottomOpacity) * 0.35 + w.bottomOpacity));
        down.setColorAt(1, alpha(w.bottomOpacity));
        const auto body = w.body(size, time_);
        if (layer_.size() != size.toSize()) {
            layer_ = QImage(size.toSize(), QImage::Format_ARGB32_Premultiplied);
            ++layerAllocations_;
        }
        layer_.fill(Qt::transparent);
        {
            QPainter p(&layer_);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(body, across);
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.fillRect(layer_.rect(), down);
        }
        painter->drawImage(0, 0, layer_);
        // The bright line along the crest, in a glow of its right-hand colour: a soft shadow of
        // radius 2 that follows the line, drawn as wider strokes that fade outwards.
        painter->setOpacity(w.line * strength);
        const auto points = w.edge(size, time_);
        for (const auto& [width, alpha] : {std::pair{1.4 + 4.0, 0.3}, std::pair{1.4 + 2.0, 0.6}}) {
            QColor glow = w.to;
            glow.setAlphaF(float(alpha * 0.9));
            painter->setPen(QPen(glow, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawPolyline(points.data(), int(points.size()));
        }
        painter->setPen(QPen(QBrush(across), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->drawPolyline(points.data(), int(points.size()));
        painter->setOpacity(1);
    }
}

} // namespace mgui
