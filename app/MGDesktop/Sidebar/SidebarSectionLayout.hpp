#pragma once
// How much the section buttons show, from most to least: title and shortcut, icon and
// shortcut, title, icon, and the compact form. The row shows the first form whose buttons fit
// side by side; the last one when none does, so it never wraps.

#include <cstdint>
#include <vector>

#include <QString>

namespace mgdesktop {

enum class SidebarSectionLayout : std::uint8_t { titledWithKeys, iconWithKeys, titled, iconOnly, compact };

struct SidebarSectionLayouts {
    static const std::vector<SidebarSectionLayout>& all();
    static QString name(SidebarSectionLayout layout);
    static bool showsTitle(SidebarSectionLayout layout);
    static bool showsShortcut(SidebarSectionLayout layout);
    // In the compact form a section with activity shows its state icons in place of its symbol.
    static bool showsIcon(SidebarSectionLayout layout, bool hasStates);
    // The first form whose row (`widths`, in the order of `all()`) fits in `available`.
    static SidebarSectionLayout firstFitting(const std::vector<double>& widths, double available);
};

} // namespace mgdesktop
