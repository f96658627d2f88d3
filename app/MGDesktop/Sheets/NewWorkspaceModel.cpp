/*
 * Collects what a new workspace needs (project, branch name, base branch, optional agent) and
 * creates it on the project's host. The project key drives the rest: changing it starts a branch
 * load into the base branch model and switches the agents to those of its host. Options are
 * computed on demand from the hosts, whose signals are relayed so that views read them again. Both
 * coroutines, the branch load and the creation, can outlive this object, so they work on copies
 * and guarded pointers and check these after awaiting.
 */
#include "MGDesktop/Sheets/NewWorkspaceModel.hpp"

#include <algorithm>

#include <QVariantMap>

#include "MGDesktop/App/AppModel.hpp"
#include "MGKit/Protocol/Error.hpp"
#include "MGKit/Model/HostModel.hpp"
#include "MGKit/Records/StandardCompare.hpp"

namespace mgdesktop {

std::optional<ProjectKey> ProjectKey::fromText(const QString& text) {
    auto at = text.indexOf('/');
    // Covers a missing slash (-1) and an empty host part (0); "h/" fails the second test, as 1 + 1
    // reaches its size of 2. Since the split is at the first slash, "h/a/b" gives host h and
    // project a/b.
    if (at <= 0 || at + 1 >= text.size()) return std::nullopt;
    return ProjectKey{text.left(at).toStdString(), text.mid(at + 1).toStdString()};
}

std::vector<ProjectOption> projectOptions(const std::vector<mgkit::HostModel*>& hosts) {
    std::vector<ProjectOption> out;
    // Counts all hosts, not just those with git projects, so titles name their host even if only
    // one of two contributes any.
    const bool nameHosts = hosts.size() >= 2;
    for (auto* h : hosts) {
        // Pointers into the host's own project map, so sorting copies no projects; they must not
        // outlive this pass of the loop.
        std::vector<const mgkit::Project*> git;
        for (const auto& [id, p] : h->projects())
            if (p.isGit) git.push_back(&p);
        std::stable_sort(git.begin(), git.end(), [](const mgkit::Project* a, const mgkit::Project* b) {
            return mgkit::standardCompare(QString::fromStdString(a->name), QString::fromStdString(b->name)) < 0;
        });
        for (const auto* p : git) {
            QString title = mgkit::label(*p);
            if (nameHosts) title += QStringLiteral(" \u2014 ") + h->hostNameText();
            out.push_back({ProjectKey{h->id(), p->id}, title});
        }
    }
    return out;
}

NewWorkspaceModel::NewWorkspaceModel(QObject* parent) : QObject(parent), baseBranch_(new BaseBranchModel(this)) {
    // These three signals cover exactly the values canCreate() reads. A further condition there
    // needs its signal added here, or the button keeps a stale state.
    for (auto signal : {&NewWorkspaceModel::projectKeyChanged, &NewWorkspaceModel::branchChanged,
                        &NewWorkspaceModel::isCreatingChanged})
        connect(this, signal, this, &NewWorkspaceModel::canCreateChanged);
    // The agent rows share optionsChanged and come from the chosen project's host, so a new key
    // must refresh them too.
    connect(this, &NewWorkspaceModel::projectKeyChanged, this, &NewWorkspaceModel::optionsChanged);
}

void NewWorkspaceModel::setApp(AppModel* app) {
    if (app == app_) return;
    // Without this, the former app's hosts would go on triggering updates here. The lambda below
    // is connected with this as its context, so the disconnect by receiver removes it as well.
    if (app_) {
        disconnect(app_, nullptr, this, nullptr);
        disconnect(app_->hosts(), nullptr, this, nullptr);
        for (auto* h : app_->hosts()->hosts()) disconnect(h, nullptr, this, nullptr);
    }
    app_ = app;
    if (app_) {
        connect(app_->hosts(), &HostList::hostsChanged, this, [this] {
            followHosts();
            emit optionsChanged();
        });
        followHosts();
    }
    emit appChanged();
    emit optionsChanged();
}

void NewWorkspaceModel::followHosts() {
    for (auto* h : app_->hosts()->hosts()) {
        // Runs again on each change of the host list, so old connections go first; otherwise a
        // host that stays would gain three more each time and repeat its notifications. It drops
        // all connections from the host to this model, so any other one has to be made after it.
        disconnect(h, nullptr, this, nullptr);
        for (auto signal : {&mgkit::HostModel::projectsChanged, &mgkit::HostModel::infoChanged, &mgkit::HostModel::stateChanged})
            connect(h, signal, this, &NewWorkspaceModel::optionsChanged);
    }
}

std::vector<ProjectOption> NewWorkspaceModel::projectOptions() const {
    // The qualified name is needed: the member of the same name hides the free function.
    return app_ ? mgdesktop::projectOptions(app_->hosts()->hosts()) : std::vector<ProjectOption>{};
}

QVariantList NewWorkspaceModel::projectOptionRows() const {
    QVariantList out;
    for (const auto& o : projectOptions()) out << QVariantMap{{"key", o.key.text()}, {"title", o.title}};
    return out;
}

void NewWorkspaceModel::setProjectKey(std::optional<ProjectKey> key) {
    if (key == projectKey_) return;
    projectKey_ = std::move(key);
    emit projectKeyChanged();
    // Called for a cleared key too: nothing is loaded then, but the pending answer for the former
    // project is invalidated.
    loadBranches();
}

void NewWorkspaceModel::setBranch(const QString& branch) {
    if (branch == branch_) return;
    branch_ = branch;
    emit branchChanged();
}

void NewWorkspaceModel::setAgentId(std::optional<std::string> id) {
    if (id == agentId_) return;
    agentId_ = std::move(id);
    emit agentIdChanged();
}

void NewWorkspaceModel::setIsCreating(bool v) {
    if (v == isCreating_) return;
    isCreating_ = v;
    emit isCreatingChanged();
}

void NewWorkspaceModel::setError(const QString& e) {
    if (e == error_) return;
    error_ = e;
    emit errorChanged();
}

mgkit::HostModel* NewWorkspaceModel::chosenHost() const {
    return app_ && projectKey_ ? app_->hosts()->host(projectKey_->hostId) : nullptr;
}

std::optional<mgkit::Project> NewWorkspaceModel::selectedProject() const {
    auto* h = chosenHost();
    if (!h) return std::nullopt;
    // chosenHost() is non-null only when a key is set, so the key can be dereferenced here.
    auto it = h->projects().find(projectKey_->projectId);
    if (it == h->projects().end()) return std::nullopt;
    return it->second;
}

std::vector<mg_proto::domain::AgentDefinition> NewWorkspaceModel::agents() const {
    auto* h = chosenHost();
    return h ? h->agents() : std::vector<mg_proto::domain::AgentDefinition>{};
}

QVariantList NewWorkspaceModel::agentOptionRows() const {
    // The empty id is what setAgentIdText() turns into no agent, so this row needs no special
    // handling.
    QVariantList out{QVariantMap{{"id", QString()}, {"name", QStringLiteral("No chat")}}};
    for (const auto& a : agents())
        out << QVariantMap{{"id", QString::fromStdString(a.id)}, {"name", QString::fromStdString(a.name)}};
    return out;
}

void NewWorkspaceModel::begin(const QString& initialHostId, const QString& initialProjectId) {
    auto options = projectOptions();
    std::optional<ProjectKey> key;
    // Both ids are required, and they must name a listed option: a project that isn't git, or has
    // gone, falls back to the first option.
    if (!initialHostId.isEmpty() && !initialProjectId.isEmpty())
        for (const auto& o : options)
            if (o.key.hostId == initialHostId.toStdString() && o.key.projectId == initialProjectId.toStdString()) {
                key = o.key;
                break;
            }
    if (!key && !options.empty()) key = options.front().key;
    // Compared before the setter overwrites projectKey_. A changed key loads its branches inside
    // setProjectKey(), an equal one returns early there, so the load happens once in either case.
    const bool same = key == projectKey_;
    setProjectKey(key);
    // The first showing loads the branches even when the key did not change.
    if (same) loadBranches();
    // Must follow setProjectKey(), because the agents are those of the newly chosen host.
    auto list = agents();
    setAgentId(list.empty() ? std::nullopt : std::optional(list.front().id));
}

void NewWorkspaceModel::loadBranches() {
    // Raised before the early return so that losing the project also cancels a pending load.
    // Example: A loads as 1, then B as 2; if A's answer comes late, 1 differs from 2 and both its
    // list and its error are dropped.
    const unsigned generation = ++branchLoad_;
    auto* host = chosenHost();
    auto project = selectedProject();
    if (!host || !project) return;
    // The lambda captures nothing and takes everything as parameters, since parameters are kept in
    // the coroutine's frame. Captures would belong to the lambda object, which is gone once
    // loadBranches() returns, while the load may still be suspended.
    auto run = [](QPointer<NewWorkspaceModel> self, QPointer<mgkit::HostModel> host, mgkit::Project project,
                  unsigned generation) -> QCoro::Task<void> {
        std::vector<GitBranch> list;
        QString failure;
        if (!host) co_return;
        try {
            list = co_await host->branches(project.id);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!self || self->branchLoad_ != generation) co_return;
        if (!failure.isEmpty()) self->setError(failure);
        else self->baseBranch_->apply(std::move(list), project);
    };
    run(this, host, *project, generation);
}

QString NewWorkspaceModel::partialFailureText(const QString& error) {
    return QStringLiteral("The workspace was created, but its chat could not be started: ") + error;
}

namespace {

// Starts the chat in the new workspace and makes its tab the selected one.
QCoro::Task<void> startChat(QPointer<mgkit::HostModel> host, mgkit::Workspace workspace, std::string agentId) {
    // Arguments are by value so they last across the awaits, and the host is tested after the
    // first two since it can vanish during either. The throw ends in the catch of create(), where
    // the workspace already exists, so it is reported as a partial failure.
    auto session = co_await host->createSession(workspace.id, agentId, std::nullopt);
    if (!host) throw mgkit::Error(QStringLiteral("The host is gone."));
    co_await host->loadLayouts(workspace);
    if (!host) throw mgkit::Error(QStringLiteral("The host is gone."));
    co_await host->selectTab("workspace:" + workspace.id, "session:" + session.id);
}

} // namespace

QCoro::Task<bool> NewWorkspaceModel::create() {
    if (!projectKey_ || isCreating_) co_return false;
    QPointer<mgkit::HostModel> host(chosenHost());
    if (!host) co_return false;
    QPointer<NewWorkspaceModel> self(this);
    QPointer<AppModel> app(app_);
    // Copied before the first await: edits in the sheet, or its destruction, no longer affect a
    // creation under way.
    const auto key = *projectKey_;
    const auto branch = branch_.toStdString(); // as typed
    const auto base = baseBranch_->selected();
    const auto agent = agentId_;
    // Makes a second call return at the check above until this one ends.
    setIsCreating(true);

    std::optional<mgkit::Workspace> workspace;
    QString failure;
    try {
        workspace = co_await host->createWorkspace(key.projectId, branch, base);
        if (agent && host) co_await startChat(host, *workspace, *agent);
    } catch (...) {
        failure = QString::fromStdString(mgkit::describe(std::current_exception()));
    }
    // A set workspace, not the absence of an error, decides the outcome. If creation fails, the
    // sheet stays open with the error; if only the chat fails, the workspace is selected, the main
    // window gets the error, finished() is emitted and the result is false.
    if (workspace) {
        // What was made is shown, also when a later step failed.
        if (app) {
            app->setSelection(WorkspaceSelection{key.hostId, workspace->id});
            if (!failure.isEmpty()) app->setCommandError(partialFailureText(failure));
        }
        if (self) {
            self->setIsCreating(false);
            emit self->finished();
        }
        co_return failure.isEmpty();
    }
    if (self) {
        self->setError(failure);
        self->setIsCreating(false);
    }
    co_return false;
}

} // namespace mgdesktop
