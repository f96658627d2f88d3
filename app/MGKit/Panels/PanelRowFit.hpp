#pragma once
// How a row node lays out its children: all side by side when their ideal widths and the gaps
// between them fit the width offered, else all under one another. Never some of each.

#include <vector>

#include <QObject>
#include <QVariantList>

namespace mgkit {

class PanelRowFit : public QObject {
    Q_OBJECT
    // The ideal width of each child, in order.
    Q_PROPERTY(QVariantList ideals READ ideals WRITE setIdeals NOTIFY changed)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY changed)
    Q_PROPERTY(double available READ available WRITE setAvailable NOTIFY changed)
    Q_PROPERTY(bool sideBySide READ sideBySide NOTIFY changed)
    // The width the children take side by side, gaps included.
    Q_PROPERTY(double needed READ needed NOTIFY changed)
    Q_PROPERTY(double flexibleWidth READ flexible CONSTANT)

public:
    // The gap between a row's children, either way.
    static constexpr double rowSpacing = 8;
    // The ideal width of a child that takes what it is given (text, progress, a field, a table):
    // it fits side by side in this much, wrapping or squeezing, and no less.
    static constexpr double flexibleWidth = 200;

    explicit PanelRowFit(QObject* parent = nullptr) : QObject(parent) {}

    static double needed(const std::vector<double>& ideals, double spacing);
    static bool fits(const std::vector<double>& ideals, double spacing, double available);

    QVariantList ideals() const { return ideals_; }
    void setIdeals(const QVariantList& ideals);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    double available() const { return available_; }
    void setAvailable(double available);
    bool sideBySide() const;
    double needed() const;

    static double flexible() { return flexibleWidth; }

signals:
    void changed();

private:
    std::vector<double> widths() const;

    QVariantList ideals_;
    double spacing_ = rowSpacing;
    double available_ = 0;
};

} // namespace mgkit
