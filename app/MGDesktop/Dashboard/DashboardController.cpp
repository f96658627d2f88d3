#include "MGDesktop/Dashboard/DashboardController.hpp"

#include <algorithm>
#include <exception>

#include <QDesktopServices>
#include <QPointer>

#include "MGDesktop/App/AppModel.hpp"
#include "MGDesktop/Dashboard/DashboardModel.hpp"
#include "MGKit/Transcript/TranscriptLinks.hpp"
#include "MGUI/Symbols/SymbolMap.hpp"

namespace mgdesktop {
namespace {

QVariantMap dashboardEntry(const QString& id, const QString& title, const QString& symbol, bool checkable = false, bool checked = false) {
    return {{"id", id}, {"title", title}, {"symbol", symbol}, {"checkable", checkable}, {"checked", checked}};
}

WorkspaceTab panelTab(const std::string& panelId) { return WorkspaceTab{WorkspaceTab::Kind::agentPanel, panelId}; }

// Awaits a panel request: its failure becomes the action error, its success clears it.
QCoro::Task<void> reporting(QPointer<DashboardModel> model, QCoro::Task<void> request) {
    QString failure;
    try {
        co_await std::move(request);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (model) model->setActionError(failure);
}

} // namespace

QString panelSymbolName(const std::optional<std::string>& symbol) {
    if (symbol && mgui::hasSymbol(QString::fromStdString(*symbol))) return QString::fromStdString(*symbol);
    return QStringLiteral("rectangle.3.group");
}

std::optional<mgkit::DashboardItem> DashboardController::sidePanelItem() const {
    const auto& s = app_.dashboard()->sidePanel();
    return s ? app_.hosts()->directory().dashboardItem(*s) : std::nullopt;
}

std::optional<mgkit::DashboardItem> DashboardController::popoverItem() const {
    const auto& s = app_.dashboard()->popover();
    return s ? app_.hosts()->directory().dashboardItem(*s) : std::nullopt;
}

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
        if (s == item.host->sessions().end()) return;
        if (s->second.workspaceId) {
            app_.open(WorkspaceSelection{item.host->id(), *s->second.workspaceId}, WorkspaceTab::session(s->second.id));
        } else {
            app_.showChats();
            app_.setSelectedFreeTerminal(std::nullopt);
            app_.setSelectedFreeChat(FreeChatSelection{item.host->id(), s->second.id});
        }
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
    QVariantList out;
    if (workspaceOf(item))
        out << dashboardEntry(QStringLiteral("goToWorkspace"), mgkit::DashboardText::goToWorkspace, mgkit::DashboardText::goToWorkspaceSymbol);
    out << dashboardEntry(QStringLiteral("pin"), mgkit::DashboardText::pinTitle(item.panel.pinned),
                 mgkit::DashboardText::pinSymbol(item.panel.pinned));
    out << dashboardEntry(QStringLiteral("glance"), GlanceText::show, GlanceText::symbol, true, item.panel.glance);
    return out;
}

void DashboardController::trigger(mgkit::DashboardItem item, const QString& id) {
    if (id == QLatin1String("goToWorkspace")) {
        if (auto w = workspaceOf(item)) goToWorkspace(item, *w);
    } else if (id == QLatin1String("pin")) {
        reporting(app_.dashboard(), item.host->setPanelPinned(!item.panel.pinned, item.panel.id));
    } else if (id == QLatin1String("glance")) {
        reporting(app_.dashboard(), item.host->setGlance(!item.panel.glance, item.panel.id));
    }
}

std::function<void(const QUrl&)>& DashboardController::urlOpener() {
    static std::function<void(const QUrl&)> open = [](const QUrl& u) { QDesktopServices::openUrl(u); };
    return open;
}

} // namespace mgdesktop
