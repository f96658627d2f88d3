/*
 * Turns a typed folder path and a chosen host into a project on that host. The stored host choice
 * is resolved against the current host list on each read, and both the enabled state and the add
 * itself build on that resolved id. The add runs as a coroutine: it marks the model busy, awaits
 * the host, stores the outcome, then selects the project's main workspace and announces success.
 */
#include "MGDesktop/Sheets/AddProjectModel.hpp"

#include "MGDesktop/App/AppModel.hpp"

#include <algorithm>

namespace mgdesktop {

bool selectMainWorkspace(AppModel& app, mgkit::HostModel& host, const std::string& projectId) {
    for (const auto& w : host.workspacesIn(projectId))
        if (w.isMain) {
            app.setSelection(WorkspaceSelection{host.id(), w.id});
            return true;
        }
    return false;
}

void AddProjectModel::setApp(AppModel* app) {
    if (app == app_) return;
    app_ = app;
    if (app_) connect(app_->hosts(), &HostList::hostsChanged, this, &AddProjectModel::changed);
    emit appChanged();
    emit changed();
}

QString AddProjectModel::hostId() const {
    if (!app_) return {};
    // A stored id counts only while the host list still has it. With "b" stored and b gone, the
    // result falls to "local", then to the first host, then to an empty string; hostId_ itself is
    // kept, so the choice comes back when b does.
    if (!hostId_.isEmpty() && app_->hosts()->host(hostId_.toStdString())) return hostId_;
    if (app_->hosts()->host("local")) return QStringLiteral("local");
    const auto& hosts = app_->hosts()->hosts();
    return hosts.empty() ? QString() : hosts.front()->hostIdText();
}

QVariantList AddProjectModel::hosts() const {
    QVariantList out;
    if (!app_) return out;
    std::vector<mgkit::HostModel*> list(app_->hosts()->hosts().begin(), app_->hosts()->hosts().end());
    // Works on a copied list, so the directory keeps its own order. Stable, so a, local, b becomes
    // local, a, b.
    std::stable_partition(list.begin(), list.end(), [](mgkit::HostModel* h) { return h->id() == "local"; });
    for (auto* h : list) out << QVariantMap{{"id", h->hostIdText()}, {"title", h->hostNameText()}};
    return out;
}

mgkit::HostModel* AddProjectModel::host() const { return app_ ? app_->hosts()->host(hostId().toStdString()) : nullptr; }

void AddProjectModel::setHostId(const QString& id) {
    if (id == hostId_) return;
    hostId_ = id;
    emit changed();
}

void AddProjectModel::setPath(const QString& p) {
    if (p == path_) return;
    path_ = p;
    emit changed();
}

QCoro::Task<bool> AddProjectModel::add() {
    if (!canAdd()) co_return false;
    // Sheet and host may both be destroyed while the await below is suspended, so each is held by
    // a guarded pointer and tested again afterwards.
    QPointer<AddProjectModel> self(this);
    QPointer<mgkit::HostModel> host(app_->hosts()->host(hostId().toStdString()));
    if (!host) co_return false;
    busy_ = true;
    emit changed();
    std::optional<mgkit::Project> project;
    QString failure;
    try {
        project = co_await host->addProject(path_.toStdString());
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // No member may be touched before this check once the coroutine has resumed.
    if (!self) co_return false;
    busy_ = false;
    error_ = failure;
    emit changed();
    if (!project || !host || !app_) co_return false;
    // The result is ignored on purpose of flow: the project exists either way, so added() is
    // emitted even when no main workspace has been reported yet.
    selectMainWorkspace(*app_, *host, project->id);
    emit added();
    co_return true;
}

} // namespace mgdesktop
