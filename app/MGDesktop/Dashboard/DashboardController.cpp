/*
 * Resolves the Dashboard's popover and side panel to live items and carries out what their panels
 * ask for. The dashboard model holds only selections; items are looked up in the host directory at
 * each call, so none is cached here. Links and menu choices become changes of the app's selection,
 * a URL handed to the opener, or a panel request whose outcome lands in the model's action error.
 * Going to a workspace, following a link and detaching each close the popover first.
 */
#include "MGDesktop/Dashboard/DashboardController.hpp"

#include <algorithm>
#include <exception>

#include <QDesktopServices>
#include <QPointer>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Dashboard/DashboardModel.hpp"
#include "MGKit/Panels/PanelMenu.hpp"
#include "MGKit/Transcript/TranscriptLinks.hpp"

namespace mgdesktop {
namespace {

WorkspaceTab panelTab(const std::string& panelId) { return WorkspaceTab{WorkspaceTab::Kind::agentPanel, panelId}; }

// Awaits a panel request: its failure becomes the action error, its success clears it.
QCoro::Task<void> reporting(QPointer<DashboardModel> model, QCoro::Task<void> request) {
    // Stays empty when the request succeeds, so the single call after the try block both reports a
    // failure and clears an earlier one.
    QString failure;
    try {
        co_await std::move(request);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The model may be destroyed while the request is awaited; the QPointer is then null and the
    // outcome is dropped.
    if (model) model->setActionError(failure);
}

} // namespace

std::optional<mgkit::DashboardItem> DashboardController::sidePanelItem() const {
    const auto& s = app_.dashboard()->sidePanel();
    return s ? app_.hosts()->directory().dashboardItem(*s) : std::nullopt;
}

std::optional<mgkit::DashboardItem> DashboardController::popoverItem() const {
    const auto& s = app_.dashboard()->popover();
    return s ? app_.hosts()->directory().dashboardItem(*s) : std::nullopt;
}

// Closes a popover or side panel whose selection is not in the kept list. An empty list closes
// both; a place that shows nothing is left alone, since an unset selection never counts as gone.
void DashboardController::keepOnly(const std::vector<mgkit::DashboardSelection>& kept) {
    auto* d = app_.dashboard();
    auto gone = [&](const std::optional<mgkit::DashboardSelection>& s) {
        return s && std::find(kept.begin(), kept.end(), *s) == kept.end();
    };
    if (gone(d->popover())) d->setPopover(std::nullopt);
    if (gone(d->sidePanel())) d->setSidePanel(std::nullopt);
}

std::optional<mgkit::Workspace> DashboardController::workspaceOf(const mgkit::DashboardItem& item) const {
    return item.host->workspaceShowing(item.panel);
}

void DashboardController::goToWorkspace(mgkit::DashboardItem item, mgkit::Workspace workspace) {
    app_.dashboard()->setPopover(std::nullopt);
    app_.open(WorkspaceSelection{item.host->id(), workspace.id}, panelTab(item.panel.id));
}

void DashboardController::openLink(mgkit::DashboardItem item, const mg_proto::panel::PanelLink& link) {
    using namespace mg_proto::panel;
    app_.dashboard()->setPopover(std::nullopt);
    if (const auto* chat = std::get_if<PanelChatLink>(&link)) {
        auto s = item.host->sessions().find(chat->sessionId);
        // A chat the host no longer holds opens nothing, though the popover is already closed by
        // now.
        if (s == item.host->sessions().end()) return;
        app_.openChat(s->second, item.host->id(), chat->seq);
    } else if (const auto* ws = std::get_if<PanelWorkspaceLink>(&link)) {
        app_.setSelection(WorkspaceSelection{item.host->id(), ws->workspaceId});
    } else if (const auto* url = std::get_if<PanelUrlLink>(&link)) {
        // An agent's address opens only on this click, and only for the web and mail.
        if (auto u = mgkit::TranscriptLinks::openable(QString::fromStdString(url->url))) urlOpener()(*u);
    } else if (auto w = workspaceOf(item)) {
        // A file is not opened from the Dashboard: the panel opens where its files are.
        app_.open(WorkspaceSelection{item.host->id(), w->id}, panelTab(item.panel.id));
    }
}

void DashboardController::detach(mgkit::DashboardItem item) {
    app_.dashboard()->setPopover(std::nullopt);
    app_.dashboard()->setSidePanel(item.selection());
}

QVariantList DashboardController::menu(const mgkit::DashboardItem& item) const {
    // The shared panel menu: no scope choices and no delete from the Dashboard.
    return mgkit::panelContextMenu(mgkit::panelMenuEntries(item.panel, std::nullopt, workspaceOf(item).has_value(), false));
}

void DashboardController::trigger(mgkit::DashboardItem item, const QString& id) {
    if (id == QLatin1String("goToWorkspace")) {
        // The workspace is looked up again at the click: if none shows the panel now, the choice
        // does nothing.
        if (auto w = workspaceOf(item)) goToWorkspace(item, *w);
    } else if (auto request = mgkit::panelMenuRequest(*item.host, item.panel, std::nullopt, id.toStdString())) {
        // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
        // its handle, with the request kept in the coroutine's own frame.
        reporting(app_.dashboard(), std::move(*request));
    }
}

// Returns a reference to one process-wide function, so assigning to it replaces the opener for
// every later link.
std::function<void(const QUrl&)>& DashboardController::urlOpener() {
    static std::function<void(const QUrl&)> open = [](const QUrl& u) { QDesktopServices::openUrl(u); };
    return open;
}

} // namespace mgdesktop
