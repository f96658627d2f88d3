/*
 * Describes the forms of the section buttons and picks one by measured width. The order of `all()`
 * ties it together: callers pass one width per form in that order, and the choice goes by
 * position.
 */
#include "MGDesktop/Sidebar/SidebarSectionLayout.hpp"

namespace mgdesktop {

// Built at the first call and kept, so the reference stays valid.
const std::vector<SidebarSectionLayout>& SidebarSectionLayouts::all() {
    static const std::vector<SidebarSectionLayout> every{SidebarSectionLayout::titledWithKeys, SidebarSectionLayout::iconWithKeys,
                                                         SidebarSectionLayout::titled, SidebarSectionLayout::iconOnly,
                                                         SidebarSectionLayout::compact};
    return every;
}

QString SidebarSectionLayouts::name(SidebarSectionLayout layout) {
    switch (layout) {
    case SidebarSectionLayout::titledWithKeys: return QStringLiteral("titledWithKeys");
    case SidebarSectionLayout::iconWithKeys: return QStringLiteral("iconWithKeys");
    case SidebarSectionLayout::titled: return QStringLiteral("titled");
    case SidebarSectionLayout::iconOnly: return QStringLiteral("iconOnly");
    case SidebarSectionLayout::compact: break;
    }
    return QStringLiteral("compact");
}

bool SidebarSectionLayouts::showsTitle(SidebarSectionLayout layout) {
    return layout == SidebarSectionLayout::titledWithKeys || layout == SidebarSectionLayout::titled;
}

bool SidebarSectionLayouts::showsShortcut(SidebarSectionLayout layout) {
    return layout == SidebarSectionLayout::titledWithKeys || layout == SidebarSectionLayout::iconWithKeys;
}

bool SidebarSectionLayouts::showsIcon(SidebarSectionLayout layout, bool hasStates) {
    return layout != SidebarSectionLayout::compact || !hasStates;
}

// With widths 420, 300, 260, 140, 90 and 280 available, the first two are too wide and `titled` is
// chosen. A width of zero or less is passed over, and a short list is read only to its end.
SidebarSectionLayout SidebarSectionLayouts::firstFitting(const std::vector<double>& widths, double available) {
    const auto& every = all();
    for (std::size_t i = 0; i < every.size() && i < widths.size(); ++i)
        if (widths[i] > 0 && widths[i] <= available) return every[i];
    return SidebarSectionLayout::compact;
}

} // namespace mgdesktop
