#pragma once
// The sideways scrolling of a strip of tab chips: where it stands, how far it may go, which ends
// fade, and how a wheel or trackpad turn moves it. The view reports its geometry and asks the
// model; a strip whose chips all fit lets the wheel pass on.

#include <QObject>

namespace mgkit {

struct TabStripGeometry {
    double offset = 0;         // the content's x offset; -margin at the leading end
    double contentWidth = 0;
    double containerWidth = 0;
    double margin = 0;

    double lowest() const { return -margin; }
    double highest() const;
    bool canScroll() const { return lowest() < highest(); }
    bool fadesLeading() const { return offset > lowest() + 1; }
    bool fadesTrailing() const { return offset < highest() - 1; }
    friend bool operator==(const TabStripGeometry&, const TabStripGeometry&) = default;
};

// A wheel event's sideways amount: the larger of the two deltas (the horizontal one on a tie),
// negated; line-based wheels move 16 points a line.
double sidewaysDelta(double dx, double dy, bool precise);

class TabStripScrollModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(double offset READ offset NOTIFY geometryChanged)
    Q_PROPERTY(double contentWidth READ contentWidth WRITE setContentWidth NOTIFY geometryChanged)
    Q_PROPERTY(double containerWidth READ containerWidth WRITE setContainerWidth NOTIFY geometryChanged)
    Q_PROPERTY(double margin READ margin WRITE setMargin NOTIFY geometryChanged)
    Q_PROPERTY(bool fadesLeading READ fadesLeading NOTIFY geometryChanged)
    Q_PROPERTY(bool fadesTrailing READ fadesTrailing NOTIFY geometryChanged)

public:
    static constexpr double fadeWidth = 24;
    static constexpr double defaultMargin = 12;

    explicit TabStripScrollModel(QObject* parent = nullptr) : QObject(parent) {}

    const TabStripGeometry& geometry() const noexcept { return geometry_; }
    // Equal geometries are stored silently.
    void setGeometry(TabStripGeometry g);
    double offset() const { return geometry_.offset; }
    double contentWidth() const { return geometry_.contentWidth; }
    double containerWidth() const { return geometry_.containerWidth; }
    double margin() const { return geometry_.margin; }
    void setContentWidth(double w);
    void setContainerWidth(double w);
    void setMargin(double m);
    bool fadesLeading() const { return geometry_.fadesLeading(); }
    bool fadesTrailing() const { return geometry_.fadesTrailing(); }

    // The view scrolled by itself (a flick): its offset as it reports it.
    Q_INVOKABLE void reportOffset(double offset);
    // Moves by delta within the bounds; false when the strip cannot scroll at all (then nothing
    // changes and the wheel passes on). True also when clamped at an end.
    Q_INVOKABLE bool scroll(double delta);
    Q_INVOKABLE bool wheel(double dx, double dy, bool precise) { return scroll(sidewaysDelta(dx, dy, precise)); }
    // The least move that shows a chip at x (the chips' coordinates, 0 at the first chip) of
    // that width; none when it is in view already.
    Q_INVOKABLE void reveal(double x, double width);

signals:
    void geometryChanged();

private:
    double clamped(double offset) const;
    TabStripGeometry geometry_;
};

} // namespace mgkit
