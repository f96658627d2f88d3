/*
 * Measures whether a row's children fit side by side. The setters store the ideal widths, the gap
 * and the width on offer, and emit one shared signal when a value differs; sideBySide and needed
 * are computed afresh from these on each read.
 */
#include "MGKit/Panels/PanelRowFit.hpp"

#include <numeric>

namespace mgkit {

double PanelRowFit::needed(const std::vector<double>& ideals, double spacing) {
    // Guards the unsigned size() - 1 below, which would wrap for an empty list. Three widths of
    // 100 with gaps of 8 need 316.
    if (ideals.empty()) return 0;
    return std::accumulate(ideals.begin(), ideals.end(), 0.0) + spacing * double(ideals.size() - 1);
}

bool PanelRowFit::fits(const std::vector<double>& ideals, double spacing, double available) {
    // Half a point of rounding in the measured widths does not stack a row.
    return needed(ideals, spacing) <= available + 0.5;
}

void PanelRowFit::setIdeals(const QVariantList& ideals) {
    // Setting an equal value stays silent, so bindings are not evaluated again for nothing.
    if (ideals == ideals_) return;
    ideals_ = ideals;
    emit changed();
}

void PanelRowFit::setSpacing(double spacing) {
    if (spacing == spacing_) return;
    spacing_ = spacing;
    emit changed();
}

void PanelRowFit::setAvailable(double available) {
    if (available == available_) return;
    available_ = available;
    emit changed();
}

std::vector<double> PanelRowFit::widths() const {
    std::vector<double> widths;
    widths.reserve(static_cast<std::size_t>(ideals_.size()));
    for (const auto& w : ideals_) widths.push_back(w.toDouble());
    return widths;
}

bool PanelRowFit::sideBySide() const { return fits(widths(), spacing_, available_); }

double PanelRowFit::needed() const { return needed(widths(), spacing_); }

} // namespace mgkit
