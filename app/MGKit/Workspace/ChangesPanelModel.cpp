/*
 * Keeps a file list and a diff in step with what the host reports for one workspace. A change of
 * host, workspace or activity goes through restart, which begins a new generation and, when all
 * three inputs are present, a polling chain of fetches. Each successful fetch goes to apply, which
 * fills the rows, stores the changes and has showDiff derive the text from them and the selection.
 */
#include "MGKit/Workspace/ChangesPanelModel.hpp"

#include "MGKit/Protocol/Error.hpp"
#include "MGKit/Workspace/UnifiedDiff.hpp"

namespace mgkit {

namespace {
// The order must match the cells apply writes into each row.
const QStringList fileRoles{"path", "status", "statusColor", "additions", "deletions"};
} // namespace

ChangesPanelModel::ChangesPanelModel(QObject* parent)
    : QObject(parent), files_(new RowList(fileRoles, this)), lines_(new UnifiedDiffModel(this)) {}

void ChangesPanelModel::setHost(HostModel* host) {
    if (host == host_) return;
    host_ = host;
    emit inputsChanged();
    restart();
}

void ChangesPanelModel::setWorkspaceId(const QString& id) {
    if (id.toStdString() == workspaceId_) return;
    workspaceId_ = id.toStdString();
    emit inputsChanged();
    // The old changes and selection stay until the new workspace's first fetch.
    restart();
}

void ChangesPanelModel::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    emit inputsChanged();
    restart();
}

QString ChangesPanelModel::header() const {
    if (!changes_) return QStringLiteral("Changes");
    return QStringLiteral("%1 changed").arg(changes_->files.size());
}

QString ChangesPanelModel::detail() const {
    // The error comes first because changes_ survives a failed fetch and may still hold files.
    // Before the first reply, with no error, the answer is "diff".
    if (!error_.isEmpty()) return QStringLiteral("error");
    if (changes_ && changes_->files.empty()) return QStringLiteral("empty");
    return QStringLiteral("diff");
}

void ChangesPanelModel::setSelectedPath(const QString& path) {
    std::optional<std::string> p;
    if (!path.isEmpty()) p = path.toStdString();
    if (p == selected_) return;
    selected_ = std::move(p);
    emit selectedPathChanged();
    showDiff();
}

std::string ChangesPanelModel::selectedDiff() const {
    if (!changes_) return {};
    if (!selected_) return changes_->diff;
    return unifiedDiff::section(changes_->diff, *selected_);
}

void ChangesPanelModel::restart() {
    // A fetch still waiting and a timer callback set earlier both compare their own generation
    // with this one and drop out, so a reply for the former workspace is not applied.
    ++generation_;
    next_.reset();
    if (host_ && !workspaceId_.empty() && active_) fetch(generation_, true);
}

void ChangesPanelModel::refresh() {
    // Keeps the current generation and passes false, so the extra fetch neither cancels the
    // polling chain nor starts a second one. It does not depend on active_.
    if (host_ && !workspaceId_.empty()) fetch(generation_, false);
}

QCoro::Task<void> ChangesPanelModel::fetch(unsigned generation, bool polls) {
    // The model can be destroyed or its inputs changed during the wait. The weak pointers and the
    // id are therefore taken before co_await, and members are reached through self after it.
    QPointer<ChangesPanelModel> self(this);
    QPointer<HostModel> host = host_;
    const auto id = workspaceId_;
    std::optional<WorkspaceChanges> got;
    QString failure;
    if (!host) co_return;
    try {
        got = co_await host->changes(id);
    } catch (...) {
        failure = QString::fromStdString(describe(std::current_exception()));
    }
    if (!self || generation != self->generation_) co_return;
    if (got) {
        self->apply(*got);
    } else {
        self->error_ = failure;
        emit self->changesChanged();
    }
    // The next fetch 4 seconds after this one ended: fetch time adds to the period.
    if (polls)
        self->next_ = self->clock_->after(period, [self, generation] {
            if (self && generation == self->generation_) self->fetch(generation, true);
        });
}

void ChangesPanelModel::apply(const WorkspaceChanges& changes) {
    std::vector<RowList::Row> rows;
    for (const auto& f : changes.files)
        rows.push_back({QString::fromStdString(f.path),
                        {QString::fromStdString(f.path), QString::fromStdString(f.status),
                         QString::fromUtf8(unifiedDiff::name(unifiedDiff::statusColor(f.status)).data()),
                         QStringLiteral("+%1").arg(f.additions), QStringLiteral("\u2212%1").arg(f.deletions)}});
    files_->sync(std::move(rows));
    changes_ = changes;
    error_.clear();
    emit changesChanged();
    // Must follow the assignment to changes_, which selectedDiff reads. The selection stays even
    // when its path has left the list.
    showDiff();
}

void ChangesPanelModel::showDiff() { lines_->setDiff(QString::fromStdString(selectedDiff())); }

} // namespace mgkit
