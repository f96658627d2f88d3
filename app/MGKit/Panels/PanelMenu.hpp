#pragma once
// The commands of a panel's menu, for every place that offers one: going to its workspace and
// moving it to another scope where the caller can, pinning it to the dashboard, showing it at a
// glance, and deleting it where the caller can. The menu shows the panel as the caller passes
// it; a command that changes it on the host shows once the host model holds the new panel.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QVariantList>

#include <qcoro/qcorotask.h>

#include "MGKit/Panels/PanelRow.hpp"

namespace mgkit {

class HostModel;

struct PanelMenuEntry {
    std::string action;
    std::string title;
    std::string symbol;
    std::string objectName;
    bool enabled = true;
    std::optional<bool> checked; // set for the toggles
    bool separatorBefore = false;
    bool destructive = false;
    friend bool operator==(const PanelMenuEntry&, const PanelMenuEntry&) = default;
};

namespace PanelMenuText {
inline constexpr std::string_view goToWorkspace = "Go to Workspace";
inline constexpr std::string_view deleteTitle = "Delete Panel\u2026";
std::string_view pinTitle(bool isPinned);
std::string_view pinSymbol(bool isPinned);
} // namespace PanelMenuText

// "goToWorkspace" and "delete" are the caller's to carry out; the others go to the host.
std::vector<PanelMenuEntry> panelMenuEntries(const AgentPanel& panel, const std::optional<PanelScopeTargets>& targets,
                                             bool canGoToWorkspace, bool canDelete);

// The entries as the context-menu view takes them: {id, title, symbol, objectName, enabled,
// destructive, checkable, checked}, the scope choices inside the "Show for" submenu ("panel-show-for"), a
// separator ({separator: true}) after "Go to Workspace" and before the delete item.
QVariantList panelContextMenu(const std::vector<PanelMenuEntry>& entries);

// The host request of a menu action, or none when it has none (the caller's actions, a scope
// the panel has already, a choice without a scope).
std::optional<QCoro::Task<void>> panelMenuRequest(HostModel& host, const AgentPanel& panel,
                                                  const std::optional<PanelScopeTargets>& targets, std::string_view action);

} // namespace mgkit
