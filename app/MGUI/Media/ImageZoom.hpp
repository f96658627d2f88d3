#pragma once
// The image preview's zoom: a magnification over the fitted picture, 1 to 8, and a pan from the
// centre that is zero whenever the picture is fitted. The picture scales about its centre.

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace mgui {

struct ImageZoom {
    static constexpr double minimum = 1;
    static constexpr double maximum = 8;
    static constexpr double stepIn = 1.5;
    static constexpr double stepOut = 2.0 / 3.0;
    static constexpr double doubleClickScale = 2.5;
    // Pictures narrower than this are enlarged without smoothing (icons stay crisp).
    static constexpr double smoothingWidth = 64;

    double scale = 1;
    QPointF offset;

    // The product clamped to 1...8; the pan is dropped when the result is fitted.
    ImageZoom multiplied(double factor) const;
    ImageZoom zoomedIn() const { return multiplied(stepIn); }
    ImageZoom zoomedOut() const { return multiplied(stepOut); }
    ImageZoom fitted() const { return {}; }
    // Fitted again when zoomed in, else 2.5 times with the pan kept (zero at 1).
    ImageZoom doubleClicked() const;
    // A pinch's end: its magnification multiplies the current scale.
    ImageZoom pinched(double magnification) const { return multiplied(magnification); }
    // A drag's end adds its move to the pan, only while zoomed in.
    ImageZoom dragged(QPointF translation) const;

    bool isZoomed() const { return scale > 1; }
    bool canZoomIn() const { return scale < maximum; }
    bool canZoomOut() const { return scale > 1; }
    // The scale in whole percent, the fraction dropped ("337%" for 3.375).
    QString percentage() const;
    // The fit button's title: "Fit" while fitted, else the percentage.
    QString fitTitle() const;
    // Where a point of the fitted picture (in a page of that size) is drawn: scaled about the
    // page's centre, then moved by the pan and a drag in progress.
    QPointF shown(QPointF fittedPoint, QSizeF page, double pinch = 1, QPointF drag = {}) const;
    static bool smooths(double shownWidth) { return shownWidth >= smoothingWidth; }

    friend bool operator==(const ImageZoom&, const ImageZoom&) = default;
};

// One preview's zoom for its view; every new preview starts fitted.
class ImageZoomModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(QPointF offset READ offset NOTIFY changed)
    Q_PROPERTY(bool isZoomed READ isZoomed NOTIFY changed)
    Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY changed)
    Q_PROPERTY(bool canZoomOut READ canZoomOut NOTIFY changed)
    Q_PROPERTY(QString percentage READ percentage NOTIFY changed)
    Q_PROPERTY(QString fitTitle READ fitTitle NOTIFY changed)

public:
    explicit ImageZoomModel(QObject* parent = nullptr) : QObject(parent) {}
    double scale() const { return zoom_.scale; }
    QPointF offset() const { return zoom_.offset; }
    bool isZoomed() const { return zoom_.isZoomed(); }
    bool canZoomIn() const { return zoom_.canZoomIn(); }
    bool canZoomOut() const { return zoom_.canZoomOut(); }
    QString percentage() const { return zoom_.percentage(); }
    QString fitTitle() const { return zoom_.fitTitle(); }

    Q_INVOKABLE void zoomIn() { set(zoom_.zoomedIn()); }
    Q_INVOKABLE void zoomOut() { set(zoom_.zoomedOut()); }
    Q_INVOKABLE void fit() { set(zoom_.fitted()); }
    Q_INVOKABLE void doubleClick() { set(zoom_.doubleClicked()); }
    Q_INVOKABLE void zoomBy(double factor) { set(zoom_.multiplied(factor)); }
    Q_INVOKABLE void pinchEnded(double magnification) { set(zoom_.pinched(magnification)); }
    Q_INVOKABLE void dragEnded(double dx, double dy) { set(zoom_.dragged({dx, dy})); }
    Q_INVOKABLE bool smooths(double shownWidth) const { return ImageZoom::smooths(shownWidth); }

signals:
    void changed();

private:
    void set(const ImageZoom& z) {
        if (z == zoom_) return;
        zoom_ = z;
        emit changed();
    }
    ImageZoom zoom_;
};

} // namespace mgui
