#include "MGUI/Controls/FlowingWaves.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QSGGeometryNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>

#include "MGKit/Model/ReduceMotion.hpp"

namespace mgui {

namespace {

// How strongly the waves show: brighter on a dark window.
double wavesStrength(bool dark) { return dark ? 0.8 : 0.672; }

// The colour of the wave's left-to-right gradient at x, held at its ends outside the view.
QColor wavesAcross(const FlowingWave& w, double x, double width) {
    const double t = width > 0 ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    auto mix = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(mix(w.from.redF(), w.to.redF()), mix(w.from.greenF(), w.to.greenF()),
                            mix(w.from.blueF(), w.to.blueF()));
}

// A point of colour (r, g, b) already multiplied by its alpha a, all from 0 to 1.
QSGGeometry::ColoredPoint2D wavesVertex(QPointF p, double r, double g, double b, double a) {
    auto byte = [](double v) { return uchar(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    QSGGeometry::ColoredPoint2D v;
    v.set(float(p.x()), float(p.y()), byte(r), byte(g), byte(b), byte(a));
    return v;
}

QSGGeometry::ColoredPoint2D wavesVertex(QPointF p, const QColor& c, double a) {
    return wavesVertex(p, c.redF() * a, c.greenF() * a, c.blueF() * a, a);
}

} // namespace

const std::array<FlowingWave, 3>& FlowingWave::all() {
    static const std::array<FlowingWave, 3> waves{{
        {QColor(184, 22, 79), QColor(226, 56, 106), 0.34, 12, 560, 0.45, 0.32, 0.04, 0.18},
        {QColor(226, 56, 106), QColor(255, 106, 43), 0.31, 11, 500, -0.55, 0.30, 0.04, 0.22},
        {QColor(255, 106, 43), QColor(255, 138, 61), 0.28, 10, 440, 0.65, 0.28, 0.04, 0.28},
    }};
    return waves;
}

std::vector<double> FlowingWave::xs(double width) {
    // Points 16 px apart stay within 0.05 px of the curve; the software rasteriser's cost goes
    // with the triangles between them more than with the pixels they cover.
    std::vector<double> out;
    for (double x = -8; x < width + 8; x += 16) out.push_back(x);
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

double FlowingWave::drift() const {
    // The crest is b - shape * swing: the swing breathes by at most 0.1 * 0.15 of the amplitude
    // a second over a shape of at most 1, and the shape's three terms (weights 0.7, 0.3 * 0.6 and
    // 0.3 * 0.4) turn at 1, 0.5 and 0.3 times the phase's rate under a swing of at most the
    // amplitude.
    const double phaseRate = 0.6 * std::abs(speed);
    return amplitude * (0.015 + phaseRate * (0.7 + 0.18 * 0.5 + 0.12 * 0.3));
}

double FlowingWave::fadeTop(double height) const { return std::max(0.0, (1 - rest) * height - amplitude); }

double FlowingWave::fadeAlpha(double y, double height) const {
    const double top = fadeTop(height);
    const double t = height > top ? std::clamp((y - top) / (height - top), 0.0, 1.0) : 0.0;
    const double middle = (crestOpacity - bottomOpacity) * 0.35 + bottomOpacity;
    if (t <= 0.45) return crestOpacity + (middle - crestOpacity) * t / 0.45;
    return middle + (bottomOpacity - middle) * (t - 0.45) / 0.55;
}

WaveMesh FlowingWave::fill(QSizeF size, double time, double strength) const {
    const auto points = edge(size, time);
    const double height = size.height();
    const double top = fadeTop(height);
    // Rows where the fade turns, so that the colours between rows are straight blends.
    const std::array<double, 3> below{top + 0.45 * (height - top), height, height + 8};
    // Above the crest, a transparent row a pixel higher smooths its edge.
    WaveMesh mesh{5, int(points.size()), {}};
    mesh.points.resize(std::size_t(mesh.rows * mesh.columns));
    for (int c = 0; c < mesh.columns; ++c) {
        const auto crest = points[std::size_t(c)];
        const auto colour = wavesAcross(*this, crest.x(), size.width());
        mesh.points[std::size_t(c)] = wavesVertex(crest - QPointF(0, 1), colour, 0);
        for (int r = 1; r < mesh.rows; ++r) {
            const QPointF p(crest.x(), r == 1 ? crest.y() : std::max(crest.y(), below[std::size_t(r - 2)]));
            mesh.points[std::size_t(r * mesh.columns + c)] =
                wavesVertex(p, colour, std::clamp(fadeAlpha(p.y(), height) * strength, 0.0, 1.0));
        }
    }
    return mesh;
}

WaveMesh FlowingWave::crest(QSizeF size, double time, double strength) const {
    const auto points = edge(size, time);
    // A line of 1.4 over two glows of 3.4 and 5.4, the wider fainter; each row across the line
    // holds what those layers give at its distance from the middle.
    const double o = std::clamp(line * strength, 0.0, 1.0);
    const double outer = 0.3 * 0.9 * o;
    const double inner = 1 - (1 - outer) * (1 - 0.6 * 0.9 * o);
    struct Row {
        double offset;
        int layer; // 0 nothing, 1 the outer glow, 2 both glows, 3 the line over them
    };
    static constexpr std::array<Row, 8> rows{{{-3.2, 0}, {-2.2, 1}, {-1.2, 2}, {-0.5, 3}, {0.5, 3}, {1.2, 2}, {2.2, 1}, {3.2, 0}}};
    WaveMesh mesh{int(rows.size()), int(points.size()), {}};
    mesh.points.resize(std::size_t(mesh.rows * mesh.columns));
    const auto& glow = to;
    for (int c = 0; c < mesh.columns; ++c) {
        const auto p = points[std::size_t(c)];
        const auto before = points[std::size_t(std::max(0, c - 1))];
        const auto after = points[std::size_t(std::min(mesh.columns - 1, c + 1))];
        const QPointF along = after - before;
        const double length = std::hypot(along.x(), along.y());
        const QPointF normal = length > 0 ? QPointF(along.y() / length, -along.x() / length) : QPointF(0, -1);
        const auto line = wavesAcross(*this, p.x(), size.width());
        for (int r = 0; r < mesh.rows; ++r) {
            const QPointF at = p + normal * rows[std::size_t(r)].offset;
            auto& v = mesh.points[std::size_t(r * mesh.columns + c)];
            switch (rows[std::size_t(r)].layer) {
            case 0: v = wavesVertex(at, glow, 0); break;
            case 1: v = wavesVertex(at, glow, outer); break;
            case 2: v = wavesVertex(at, glow, inner); break;
            default: {
                const double under = inner * (1 - o);
                v = wavesVertex(at, line.redF() * o + glow.redF() * under, line.greenF() * o + glow.greenF() * under,
                                line.blueF() * o + glow.blueF() * under, o + under);
            }
            }
        }
    }
    return mesh;
}

namespace {

QSGGeometryNode* wavesNode() {
    auto* node = new QSGGeometryNode;
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    geometry->setVertexDataPattern(QSGGeometry::StreamPattern);
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

// Writes a frame's mesh into its node: the triangles between rows are made again only when the
// grid's shape changed (a resize), the points every frame.
void loadWavesMesh(QSGGeometryNode* node, const WaveMesh& mesh) {
    auto* geometry = node->geometry();
    const int vertices = mesh.rows * mesh.columns;
    const int indices = mesh.rows > 1 && mesh.columns > 1 ? 6 * (mesh.rows - 1) * (mesh.columns - 1) : 0;
    if (geometry->vertexCount() != vertices || geometry->indexCount() != indices) {
        geometry->allocate(vertices, indices);
        auto* index = geometry->indexDataAsUInt();
        for (int r = 0; r + 1 < mesh.rows; ++r)
            for (int c = 0; c + 1 < mesh.columns; ++c) {
                const auto a = quint32(r * mesh.columns + c), b = a + 1, d = a + quint32(mesh.columns), e = d + 1;
                for (quint32 i : {a, b, d, d, b, e}) *index++ = i;
            }
        geometry->markIndexDataDirty();
    }
    std::memcpy(geometry->vertexDataAsColoredPoint2D(), mesh.points.data(), mesh.points.size() * sizeof(mesh.points[0]));
    geometry->markVertexDataDirty();
    node->markDirty(QSGNode::DirtyGeometry);
}

// Where the scene graph draws with QPainter (the software renderer), which leaves geometry of
// its own undrawn: the same waves painted, the fills' gradients and the crests' strokes.
class WavesPainterNode : public QSGRenderNode {
public:
    QQuickWindow* window = nullptr; // set at each sync, which the window outlives
    QSizeF size;
    double time = 0;
    double strength = 0;

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return QRectF(QPointF(), size); }
    void render(const RenderState* state) override {
        auto* painter = window ? static_cast<QPainter*>(window->rendererInterface()->getResource(window, QSGRendererInterface::PainterResource)) : nullptr;
        if (!painter || size.isEmpty()) return;
        painter->save();
        painter->setTransform(matrix()->toTransform());
        if (const auto* clip = state->clipRegion(); clip && !clip->isEmpty()) painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setOpacity(inheritedOpacity());
        for (const auto& w : FlowingWave::all()) {
            // The fill: the wave's colours left to right, faded from under the crest down, made
            // in a layer of its own so that the fade masks only the fill.
            QLinearGradient across(0, 0, size.width(), 0);
            across.setColorAt(0, w.from);
            across.setColorAt(1, w.to);
            QLinearGradient down(0, w.fadeTop(size.height()), 0, size.height());
            auto alpha = [&](double a) { return QColor(0, 0, 0, int(std::clamp(a * strength, 0.0, 1.0) * 255)); };
            down.setColorAt(0, alpha(w.crestOpacity));
            down.setColorAt(0.45, alpha((w.crestOpacity - w.bottomOpacity) * 0.35 + w.bottomOpacity));
            down.setColorAt(1, alpha(w.bottomOpacity));
            const auto edge = w.edge(size, time);
            QPainterPath body(edge.front());
            for (const auto& p : edge) body.lineTo(p);
            body.lineTo(size.width() + 8, size.height() + 8);
            body.lineTo(-8, size.height() + 8);
            body.closeSubpath();
            if (layer_.size() != size.toSize()) layer_ = QImage(size.toSize(), QImage::Format_ARGB32_Premultiplied);
            layer_.fill(Qt::transparent);
            {
                QPainter p(&layer_);
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(body, across);
                p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                p.fillRect(layer_.rect(), down);
            }
            painter->drawImage(0, 0, layer_);
            // The crest: a line in the wave's colours over its glow.
            painter->setOpacity(inheritedOpacity() * w.line * strength);
            for (const auto& [width, a] : {std::pair{1.4 + 4.0, 0.3}, std::pair{1.4 + 2.0, 0.6}}) {
                QColor glow = w.to;
                glow.setAlphaF(float(a * 0.9));
                painter->setPen(QPen(glow, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter->drawPolyline(edge.data(), int(edge.size()));
            }
            painter->setPen(QPen(QBrush(across), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->drawPolyline(edge.data(), int(edge.size()));
            painter->setOpacity(inheritedOpacity());
        }
        painter->restore();
    }

private:
    QImage layer_;
};

} // namespace

FlowingWavesItem::FlowingWavesItem(QQuickItem* parent) : QQuickItem(parent) {
    clock = [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
    animates_ = !mgkit::reduceMotionRequested();
    setFlag(ItemHasContents);
    // The waves run a little past the view's sides and bottom.
    setClip(true);
    setAcceptedMouseButtons(Qt::NoButton);
    timer_.setInterval(frameInterval(1));
    connect(&timer_, &QTimer::timeout, this, &FlowingWavesItem::step);
}

int FlowingWavesItem::frameInterval(double devicePixelRatio) {
    double fastest = 0;
    for (const auto& w : FlowingWave::all()) fastest = std::max(fastest, w.drift());
    const double ms = 1000.0 / 3 / (fastest * std::max(1.0, devicePixelRatio));
    return std::clamp(int(ms), 16, 250);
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
    QQuickItem::itemChange(change, value);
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
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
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
    // A window moved to a denser screen shows the same motion as more pixels.
    if (const int interval = frameInterval(w ? w->effectiveDevicePixelRatio() : 1); interval != timer_.interval())
        timer_.setInterval(interval);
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
    ++frameRequests_;
    update();
}

QSGNode* FlowingWavesItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    const QSizeF size(width(), height());
    if (size.isEmpty()) {
        delete old;
        return nullptr;
    }
    const double strength = wavesStrength(dark_);
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto* node = static_cast<WavesPainterNode*>(old);
        if (!node) {
            node = new WavesPainterNode;
            ++nodeBuilds_;
        }
        node->window = window();
        node->size = size;
        node->time = time_;
        node->strength = strength;
        node->markDirty(QSGNode::DirtyMaterial);
        return node;
    }
    // Back to front, each wave's fill and then its crest.
    auto* root = old;
    if (!root) {
        root = new QSGNode;
        for (std::size_t i = 0; i < 2 * FlowingWave::all().size(); ++i) root->appendChildNode(wavesNode());
        ++nodeBuilds_;
    }
    auto* node = static_cast<QSGGeometryNode*>(root->firstChild());
    for (const auto& w : FlowingWave::all()) {
        loadWavesMesh(node, w.fill(size, time_, strength));
        node = static_cast<QSGGeometryNode*>(node->nextSibling());
        loadWavesMesh(node, w.crest(size, time_, strength));
        node = static_cast<QSGGeometryNode*>(node->nextSibling());
    }
    return root;
}

} // namespace mgui
