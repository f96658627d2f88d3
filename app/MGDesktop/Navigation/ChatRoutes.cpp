#include "MGDesktop/Navigation/ChatRoutes.hpp"

#include <algorithm>

#include <QTimer>

#include "MGKit/Workspace/WorkspaceTabTexts.hpp"

namespace mgdesktop {

namespace {
// How long a fork's new chat may take to be announced before the request is dropped.
constexpr int announceWaitMs = 10000;
} // namespace

void ChatRoutes::setAppModel(AppModel* app) {
    if (app == app_) return;
    app_ = app;
    emit inputsChanged();
}

void ChatRoutes::setHost(mgkit::HostModel* host) {
    if (host == host_) return;
    host_ = host;
    disconnect(waiting_);
    emit inputsChanged();
}

void ChatRoutes::setSessionId(const QString& id) {
    if (id.toStdString() == sessionId_) return;
    sessionId_ = id.toStdString();
    emit inputsChanged();
}

void ChatRoutes::setShowsTabs(bool shows) {
    if (shows == showsTabs_) return;
    showsTabs_ = shows;
    emit inputsChanged();
}

std::optional<std::string> ChatRoutes::workspaceOfChat() const {
    if (!host_) return std::nullopt;
    auto it = host_->sessions().find(sessionId_);
    return it == host_->sessions().end() ? std::nullopt : it->second.workspaceId;
}

bool ChatRoutes::showInPlace(const mgkit::WorkspaceTab& tab) {
    if (!showsTabs_ || !host_) return false;
    auto it = host_->sessions().find(sessionId_);
    if (it == host_->sessions().end()) return false;
    const auto tabs = mgkit::chatTabs(*host_, it->second);
    if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end()) return false;
    emit tabRequested(QString::fromStdString(tab.id()));
    return true;
}

void ChatRoutes::openKnownChat(const std::string& id) {
    if (!app_ || !host_) return;
    auto it = host_->sessions().find(id);
    if (it == host_->sessions().end()) return;
    app_->openChat(it->second, host_->id());
}

void ChatRoutes::openChat(const QString& sessionId) {
    disconnect(waiting_);
    if (!app_ || !host_ || sessionId.isEmpty()) return;
    const auto id = sessionId.toStdString();
    if (host_->sessions().contains(id)) return openKnownChat(id);
    // The reply of a fork can come before the event that announces the new chat.
    waiting_ = connect(host_, &mgkit::HostModel::sessionsChanged, this, [this, id] {
        if (!host_ || !host_->sessions().contains(id)) return;
        disconnect(waiting_);
        openKnownChat(id);
    });
    QTimer::singleShot(announceWaitMs, this, [this, connection = waiting_] {
        if (connection == waiting_) disconnect(waiting_);
    });
}

void ChatRoutes::openTerminal(qint64 terminalId) {
    if (!app_ || !host_ || terminalId < 0) return;
    const auto id = static_cast<std::uint32_t>(terminalId);
    const auto tab = mgkit::WorkspaceTab::terminal(id);
    if (showInPlace(tab)) return;
    auto it = host_->terminals().find(id);
    if (it == host_->terminals().end() || !it->second.workspaceId) return;
    app_->open(WorkspaceSelection{host_->id(), *it->second.workspaceId},
               WorkspaceTab{WorkspaceTab::Kind::terminal, std::to_string(id)});
}

void ChatRoutes::openTarget(const QString& kind, const QString& id) {
    if (!app_ || !host_ || id.isEmpty()) return;
    const auto target = id.toStdString();
    if (kind == QLatin1String("workspace")) {
        if (host_->workspaces().contains(target)) app_->setSelection(WorkspaceSelection{host_->id(), target});
    } else if (kind == QLatin1String("chat")) {
        if (host_->sessions().contains(target)) return openKnownChat(target);
        // A chat a schedule's run names that the host has not announced yet opens through the
        // run's workspace; elsewhere such a chat is not followed.
        if (auto run = host_->sessions().find(sessionId_);
            run != host_->sessions().end() && run->second.scheduleId && run->second.workspaceId)
            app_->openInWorkspace(host_->id(), target, *run->second.workspaceId);
    } else if (kind == QLatin1String("panel")) {
        const auto tab = mgkit::WorkspaceTab::agentPanel(target);
        if (showInPlace(tab)) return;
        if (auto workspace = workspaceOfChat())
            app_->open(WorkspaceSelection{host_->id(), *workspace}, WorkspaceTab{WorkspaceTab::Kind::agentPanel, target});
        // A chat outside workspaces has nowhere else to show a panel: a pinned one opens in the
        // dashboard's side panel, any other is not followed.
        else if (auto p = host_->panels().find(target); p != host_->panels().end() && p->second.pinned)
            app_->dashboard()->setSidePanel(mgkit::DashboardSelection{host_->id(), target});
    }
}

} // namespace mgdesktop
