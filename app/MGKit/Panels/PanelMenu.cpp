/*
 * Builds a panel's menu as a flat list of entries, reshapes that list for the context-menu view,
 * and maps a chosen action back to a host request. The action strings tie the three steps
 * together, so they must match in each. Nothing here changes the panel; checks and titles follow
 * the record passed in.
 */
#include "MGKit/Panels/PanelMenu.hpp"

#include <QVariantMap>

#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/Coding.hpp"

namespace mgkit {

std::string_view PanelMenuText::pinTitle(bool isPinned) { return isPinned ? "Remove from Dashboard" : "Pin to Dashboard"; }
std::string_view PanelMenuText::pinSymbol(bool isPinned) { return isPinned ? "pin.slash" : "pin"; }

namespace {

// Used both to build and to recognise scope entries, so the prefix can change in this one place.
std::string scopeAction(PanelScopeTargets::Choice c) { return "scope-" + std::string(PanelScopeTargets::id(c)); }

} // namespace

std::vector<PanelMenuEntry> panelMenuEntries(const AgentPanel& panel, const std::optional<PanelScopeTargets>& targets,
                                             bool canGoToWorkspace, bool canDelete) {
    std::vector<PanelMenuEntry> out;
    if (canGoToWorkspace)
        out.push_back({"goToWorkspace", std::string(PanelMenuText::goToWorkspace), "arrow.forward.circle", "", true, std::nullopt, false});
    if (targets) {
        // A choice the targets have no scope for is still listed, but disabled and unchecked. The
        // separator goes before the chat choice only if an entry precedes it.
        for (auto c : PanelScopeTargets::choices) {
            const auto scope = targets->scope(c);
            out.push_back({scopeAction(c), std::string(PanelScopeText::showFor) + ": " + std::string(PanelScopeTargets::title(c)),
                           std::string(PanelScopeText::showForSymbol), PanelScopeTargets::accessibilityIdentifier(c),
                           scope.has_value(), scope && *scope == panel.scope, out.size() > 0 && c == PanelScopeTargets::Choice::chat});
        }
    }
    // Pin shows its state through its title and symbol and has no check mark, unlike glance below.
    out.push_back({"pin", std::string(PanelMenuText::pinTitle(panel.pinned)), std::string(PanelMenuText::pinSymbol(panel.pinned)),
                   "", true, std::nullopt, !out.empty()});
    out.push_back({"glance", std::string(GlanceText::show), std::string(GlanceText::symbol), "", true, panel.glance, false});
    if (canDelete) out.push_back({"delete", std::string(PanelMenuText::deleteTitle), "trash", "", true, std::nullopt, true, true});
    return out;
}

// Ignores separatorBefore and places its own separators. A full list becomes Go to Workspace,
// separator, Show for, pin, glance, separator, delete.
QVariantList panelContextMenu(const std::vector<PanelMenuEntry>& entries) {
    const QVariantMap separator{{QStringLiteral("separator"), true}};
    auto item = [](const PanelMenuEntry& e, std::string_view title) {
        QVariantMap m{{QStringLiteral("id"), qs(e.action)}, {QStringLiteral("title"), qs(title)},
                      {QStringLiteral("symbol"), qs(e.symbol)}, {QStringLiteral("enabled"), e.enabled},
                      {QStringLiteral("objectName"), qs(e.objectName)}, {QStringLiteral("destructive"), e.destructive}};
        // Entries without a check state leave both keys out, so false means an unchecked toggle
        // and not a plain command.
        if (e.checked) {
            m[QStringLiteral("checkable")] = true;
            m[QStringLiteral("checked")] = *e.checked;
        }
        return m;
    };
    QVariantList out, scopes;
    for (const auto& e : entries) {
        bool isScope = false;
        for (auto c : PanelScopeTargets::choices)
            if (e.action == scopeAction(c)) {
                // The short title is enough here, because the submenu already carries the "Show
                // for" text.
                scopes << item(e, PanelScopeTargets::title(c));
                isScope = true;
            }
        if (isScope) continue;
        // Collected scopes are written out when the next other entry arrives, so a scope entry
        // must have one after it; panelMenuEntries provides this by adding pin after the scopes.
        if (!scopes.isEmpty()) {
            out << QVariantMap{{QStringLiteral("id"), QStringLiteral("showFor")}, {QStringLiteral("title"), qs(PanelScopeText::showFor)},
                               {QStringLiteral("symbol"), qs(PanelScopeText::showForSymbol)},
                               {QStringLiteral("objectName"), QStringLiteral("panel-show-for")}, {QStringLiteral("children"), scopes}};
            scopes.clear();
        }
        if (e.action == "delete" && !out.isEmpty()) out << separator;
        out << item(e, e.title);
        if (e.action == "goToWorkspace") out << separator;
    }
    return out;
}

// The new pin and glance values are the opposite of those in the passed panel, so it should be the
// same record the menu was built from.
std::optional<QCoro::Task<void>> panelMenuRequest(HostModel& host, const AgentPanel& panel,
                                                  const std::optional<PanelScopeTargets>& targets, std::string_view action) {
    if (action == "pin") return host.setPanelPinned(!panel.pinned, panel.id);
    if (action == "glance") return host.setGlance(!panel.glance, panel.id);
    if (targets)
        for (auto c : PanelScopeTargets::choices)
            if (action == scopeAction(c)) {
                auto scope = targets->scope(c);
                // Switching the checked choice off does nothing: a panel always has one scope.
                if (!scope || *scope == panel.scope) return std::nullopt;
                return host.setScope(*scope, panel.id);
            }
    // Also the answer for goToWorkspace, delete, an unknown action, and scope actions when no
    // targets are given.
    return std::nullopt;
}

} // namespace mgkit
