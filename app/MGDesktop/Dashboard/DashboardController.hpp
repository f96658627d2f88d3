#pragma once
// The Dashboard's actions over the app model: finding the side panel's and the popover's items,
// closing what left the Dashboard, the way to a panel's workspace, following a panel's links,
// moving a panel into the side panel, and the panel menu's requests. It holds no state: build one
// whenever it is needed.

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QUrl>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include "MGKit/Directory/CrossHostItems.hpp"
#include "mg_proto/panel/link.hpp"

namespace mgdesktop {

class AppModel;

// The texts of the at-a-glance option of a panel.
struct GlanceText {
    static inline const QString show = QStringLiteral("Show at a glance");
    static inline const QString title = QStringLiteral("At a glance");
    static inline const QString symbol = QStringLiteral("lock.iphone");
    static QString accessibilityValue(bool isGlance) { return isGlance ? title : QString(); }
};

class DashboardController {
public:
    explicit DashboardController(AppModel& app) : app_(app) {}

    std::optional<mgkit::DashboardItem> sidePanelItem() const;
    std::optional<mgkit::DashboardItem> popoverItem() const;
    // The current Dashboard: a popover or side panel whose panel is not among them closes.
    void keepOnly(const std::vector<mgkit::DashboardSelection>& kept);

    // The workspace that shows the panel now; none offers no way to a workspace.
    std::optional<mgkit::Workspace> workspaceOf(const mgkit::DashboardItem& item) const;
    // Items are taken by value: closing the popover may end the card that passed its own.
    // Closes the popover and opens the panel as a tab of that workspace.
    void goToWorkspace(mgkit::DashboardItem item, mgkit::Workspace workspace);
    // A link the user activated in the panel; the popover closes whatever the link.
    void openLink(mgkit::DashboardItem item, const mg_proto::panel::PanelLink& link);
    // The popover's panel moves into the side panel, replacing what it showed.
    void detach(mgkit::DashboardItem item);

    // The context menu of a Dashboard panel: {id, title, symbol, checked} entries, the way to its
    // workspace only when one shows it, never deleting nor a choice of scope.
    QVariantList menu(const mgkit::DashboardItem& item) const;
    // Runs a menu entry; a failed request becomes the Dashboard's action error, a success
    // clears it.
    void trigger(mgkit::DashboardItem item, const QString& id);

    // How an address is handed to the person's browser; tests replace it.
    static std::function<void(const QUrl&)>& urlOpener();

private:
    AppModel& app_;
};

} // namespace mgdesktop
