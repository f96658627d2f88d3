/*
 * Copies each menu entry, in order, into a string-keyed map, converting its texts to QString;
 * "action" and "id" carry the same value.
 */
#include "MGDesktop/Panels/PanelMenuItems.hpp"

#include "MGKit/Records/Coding.hpp"

namespace mgdesktop {

QVariantList panelMenuItems(const std::vector<mgkit::PanelMenuEntry>& entries) {
    using mgkit::qs;
    QVariantList out;
    for (const auto& e : entries) {
        QVariantMap m{{QStringLiteral("action"), qs(e.action)},     {QStringLiteral("id"), qs(e.action)},
                      {QStringLiteral("title"), qs(e.title)},       {QStringLiteral("symbol"), qs(e.symbol)},
                      {QStringLiteral("enabled"), e.enabled},       {QStringLiteral("separatorBefore"), e.separatorBefore}};
        if (!e.objectName.empty()) m[QStringLiteral("objectName")] = qs(e.objectName);
        // The key is left out when there is no check state, so an entry that is unchecked (false)
        // still differs from one that can't be checked.
        if (e.checked) m[QStringLiteral("checked")] = *e.checked;
        out << m;
    }
    return out;
}

} // namespace mgdesktop
