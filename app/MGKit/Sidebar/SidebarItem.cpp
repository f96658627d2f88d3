/*
 * Matches a query against a workspace row's texts, and trims the row to one of two tree forms.
 * Both sides of a match are folded the same way, so an accent or capital in either makes no
 * difference.
 */
#include "MGKit/Sidebar/SidebarItem.hpp"

namespace mgkit {

namespace {
QString folded(const QString& text) {
    // Compatibility decomposition splits "É" into "E" and a combining accent; the loop drops the
    // accent and case folding leaves "e".
    const auto decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing &&
            c.category() != QChar::Mark_SpacingCombining)
            out.append(c);
    return out.toCaseFolded();
}
} // namespace

bool containsFolded(const QString& text, const QString& query) { return folded(text).contains(folded(query)); }

SidebarItem SidebarItem::showingTabs(bool shows) const {
    auto out = *this;
    if (shows) {
        out.subagents.clear();
    } else {
        out.chats.clear();
        out.panels.clear();
    }
    return out;
}

bool SidebarItem::matches(const QString& query) const {
    // An empty query is contained in any text, so it matches every item.
    if (containsFolded(title(workspace), query) || containsFolded(QString::fromStdString(projectName), query) ||
        containsFolded(QString::fromStdString(hostName), query))
        return true;
    for (const auto& tag : workspace.tags)
        if (containsFolded(QString::fromStdString(tag), query)) return true;
    return false;
}

} // namespace mgkit
