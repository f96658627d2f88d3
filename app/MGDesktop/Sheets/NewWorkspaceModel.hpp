#pragma once
// The new-workspace sheet: a git project of any host, a new branch from a chosen base branch,
// and optionally a chat with one of the host's agents started in it. On success the main window
// shows the new workspace and the sheet closes.
//
// A creation that made the workspace but failed a later step (the chat, its tab) still shows
// the workspace, closes the sheet and reports the error in the main window: the sheet is never
// left open over a workspace that exists, so trying again cannot make a second one.

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGDesktop/Sheets/BaseBranchModel.hpp"
#include "mg_proto/domain/provider.hpp"

namespace mgkit {
class HostModel;
}

namespace mgdesktop {

class AppModel;

// A project across hosts; its text form is "host id/project id".
struct ProjectKey {
    std::string hostId, projectId;
    QString text() const { return QString::fromStdString(hostId + "/" + projectId); }
    // Split at the first "/"; none when either part is empty.
    static std::optional<ProjectKey> fromText(const QString& text);
    friend auto operator<=>(const ProjectKey&, const ProjectKey&) = default;
};

struct ProjectOption {
    ProjectKey key;
    QString title;
    friend bool operator==(const ProjectOption&, const ProjectOption&) = default;
};

// Every host's git projects, host by host in the directory's order, each host's by name as a
// file browser sorts them; with two or more hosts each title names its host after " — ".
std::vector<ProjectOption> projectOptions(const std::vector<mgkit::HostModel*>& hosts);

class NewWorkspaceModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(mgdesktop::AppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QVariantList projectOptions READ projectOptionRows NOTIFY optionsChanged)
    Q_PROPERTY(QString projectKey READ projectKeyText WRITE setProjectKeyText NOTIFY projectKeyChanged)
    Q_PROPERTY(QString branch READ branch WRITE setBranch NOTIFY branchChanged)
    Q_PROPERTY(mgdesktop::BaseBranchModel* baseBranch READ baseBranch CONSTANT)
    Q_PROPERTY(QVariantList agentOptions READ agentOptionRows NOTIFY optionsChanged)
    Q_PROPERTY(QString agentId READ agentIdText WRITE setAgentIdText NOTIFY agentIdChanged)
    Q_PROPERTY(bool isCreating READ isCreating NOTIFY isCreatingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY canCreateChanged)

public:
    explicit NewWorkspaceModel(QObject* parent = nullptr);

    AppModel* app() const { return app_; }
    void setApp(AppModel* app);

    std::vector<ProjectOption> projectOptions() const;
    QVariantList projectOptionRows() const;
    const std::optional<ProjectKey>& projectKey() const noexcept { return projectKey_; }
    void setProjectKey(std::optional<ProjectKey> key);
    QString projectKeyText() const { return projectKey_ ? projectKey_->text() : QString(); }
    void setProjectKeyText(const QString& text) { setProjectKey(ProjectKey::fromText(text)); }
    QString branch() const { return branch_; }
    void setBranch(const QString& branch);
    BaseBranchModel* baseBranch() const noexcept { return baseBranch_; }
    // The chosen project's host's agents; none without a project or host.
    std::vector<mg_proto::domain::AgentDefinition> agents() const;
    QVariantList agentOptionRows() const; // "No chat" (id "") first
    const std::optional<std::string>& agentId() const noexcept { return agentId_; }
    void setAgentId(std::optional<std::string> id);
    QString agentIdText() const { return agentId_ ? QString::fromStdString(*agentId_) : QString(); }
    void setAgentIdText(const QString& id) { setAgentId(id.isEmpty() ? std::nullopt : std::optional(id.toStdString())); }
    bool isCreating() const noexcept { return isCreating_; }
    QString error() const { return error_; }
    bool canCreate() const { return projectKey_ && !branch_.isEmpty() && !isCreating_; }

    mgkit::HostModel* chosenHost() const;
    std::optional<mgkit::Project> selectedProject() const;

    // The first choice as the sheet opens: the project of both ids, else the first of all; the
    // first agent of its host.
    Q_INVOKABLE void begin(const QString& initialHostId = {}, const QString& initialProjectId = {});
    // Runs the creation; it goes on when the sheet closes. False when nothing was started or
    // some step failed.
    QCoro::Task<bool> create();
    Q_INVOKABLE void createLater() { create(); }

    // Where a partly made workspace reports what went wrong.
    static QString partialFailureText(const QString& error);

signals:
    void appChanged();
    void optionsChanged();
    void projectKeyChanged();
    void branchChanged();
    void agentIdChanged();
    void isCreatingChanged();
    void errorChanged();
    void canCreateChanged();
    void finished(); // the sheet closes

private:
    // The options follow the hosts, their projects and their infos (the agents).
    void followHosts();
    void setIsCreating(bool v);
    void setError(const QString& e);
    void loadBranches();

    QPointer<AppModel> app_;
    BaseBranchModel* baseBranch_;
    std::optional<ProjectKey> projectKey_;
    QString branch_;
    std::optional<std::string> agentId_;
    bool isCreating_ = false;
    QString error_;
    unsigned branchLoad_ = 0; // a later project drops the answer for an earlier one
};

} // namespace mgdesktop
