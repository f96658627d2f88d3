/*
 * Works out what the toolbar shows for the selected workspace: its pull request and the session
 * that orchestrates it. windowToolbarItems builds a plain snapshot from the app model, and
 * WindowToolbar keeps the latest one and signals when it changes. App and host signals lead to
 * refresh, while the open methods act on the stored snapshot.
 */
#include "MGDesktop/App/WindowToolbar.hpp"

#include <QDateTime>
#include <QDesktopServices>
#include <QUrl>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Model/Orchestration.hpp"
#include "MGKit/Records/StateIcon.hpp"
#include "MGKit/Records/StatusBadgeText.hpp"
#include "MGKit/Sidebar/SidebarRow.hpp"

namespace mgdesktop {

WindowToolbarItems windowToolbarItems(const AppModel& app, bool dark, std::int64_t nowMs) {
    WindowToolbarItems out;
    auto* host = app.selectedHost();
    const auto workspace = app.selectedWorkspace();
    if (!host || !workspace) return out;
    if (const auto& pr = workspace->pullRequest) {
        out.pullRequestShown = true;
        out.pullRequestReference = mgkit::reference(*pr);
        out.pullRequestLabel = QString::fromStdString(mgkit::StatusBadgeText::pullRequest(*pr, nowMs));
        // Padded with zeros to six hex digits, so 0x00ff80 gives #00ff80. Without a colour the
        // field stays empty.
        if (auto rgb = mgkit::rgb(mgkit::badgeColor(pr->state), dark)) out.pullRequestColor = QStringLiteral("#%1").arg(*rgb, 6, 16, QLatin1Char('0'));
        // Other addresses leave the field empty, and openPullRequest then does nothing.
        if (mgkit::isWebAddress(pr->url)) out.pullRequestUrl = QString::fromStdString(pr->url);
    }
    if (auto o = mgkit::orchestrator(*host, *workspace)) {
        out.orchestratorShown = true;
        out.orchestratorTitle = QString::fromStdString(o->session.title);
        out.orchestratorSummary = QString::fromStdString(o->summary());
        out.orchestratorSessionId = o->session.id;
    }
    return out;
}

QString WindowToolbar::orchestratorSymbol() { return QString::fromUtf8(mgkit::orchestratedSymbol.data(), qsizetype(mgkit::orchestratedSymbol.size())); }

void WindowToolbar::setAppModel(AppModel* app) {
    if (app == app_) return;
    if (app_) disconnect(app_, nullptr, this, nullptr);
    app_ = app;
    if (app) {
        // A new selection may mean another host, so it goes through watchHost; a route change only
        // needs the items rebuilt.
        connect(app, &AppModel::selectionChanged, this, &WindowToolbar::watchHost);
        connect(app, &AppModel::routeChanged, this, &WindowToolbar::refresh);
    }
    watchHost();
    emit appModelChanged();
}

void WindowToolbar::setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    // Colours depend on dark_. Unlike refresh, this signals even when the items come out equal.
    items_ = app_ ? windowToolbarItems(*app_, dark_, QDateTime::currentMSecsSinceEpoch()) : WindowToolbarItems{};
    emit changed();
}

void WindowToolbar::watchHost() {
    auto* host = app_ ? app_->selectedHost() : nullptr;
    // Connections move only when the host differs, which avoids double ones, but the refresh below
    // runs either way because the workspace may have changed.
    if (host != host_) {
        if (host_) disconnect(host_, nullptr, this, nullptr);
        host_ = host;
        // The orchestrator's title and the request follow the host's tables.
        if (host) {
            connect(host, &mgkit::HostModel::workspacesChanged, this, &WindowToolbar::refresh);
            connect(host, &mgkit::HostModel::sessionsChanged, this, &WindowToolbar::refresh);
        }
    }
    refresh();
}

void WindowToolbar::refresh() {
    auto items = app_ ? windowToolbarItems(*app_, dark_, QDateTime::currentMSecsSinceEpoch()) : WindowToolbarItems{};
    // Host tables can change without touching these items, so equal results send no signal.
    if (items == items_) return;
    items_ = std::move(items);
    emit changed();
}

void WindowToolbar::openOrchestrator() {
    if (!app_ || !host_ || !items_.orchestratorShown) return;
    // The snapshot holds only the session's id, and the session may have gone since, so it is
    // looked up anew.
    auto it = host_->sessions().find(items_.orchestratorSessionId);
    if (it == host_->sessions().end()) return;
    app_->openChat(it->second, host_->id());
}

void WindowToolbar::openPullRequest() {
    if (!items_.pullRequestUrl.isEmpty()) QDesktopServices::openUrl(QUrl(items_.pullRequestUrl, QUrl::StrictMode));
}

} // namespace mgdesktop
