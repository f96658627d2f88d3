#pragma once
// The base branch of a new workspace: the project's branches as the host lists them (its order
// is kept everywhere), a default choice, and the filter of the popover list split into local and
// remote branches. Equal assignments notify nobody.

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include "MGKit/Records/Projects.hpp"
#include "mg_proto/domain/git.hpp"

namespace mgkit {
class HostModel;
}

namespace mgdesktop {

using mg_proto::domain::GitBranch;

class BaseBranchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A sheet owns it.")
    Q_PROPERTY(QString selected READ selectedText NOTIFY selectedChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(bool hasBranches READ hasBranches NOTIFY branchesChanged)
    // The row of the picker's button: the chosen branch, or "Loading…".
    Q_PROPERTY(QString selectedLabel READ selectedLabel NOTIFY selectedChanged)
    Q_PROPERTY(bool selectedIsRemote READ selectedIsRemote NOTIFY selectedChanged)
    Q_PROPERTY(bool selectedIsShown READ selectedIsShown NOTIFY selectedChanged)
    // Rows of {name, isRemote, isSelected}.
    Q_PROPERTY(QVariantList localMatches READ localMatchRows NOTIFY matchesChanged)
    Q_PROPERTY(QVariantList remoteMatches READ remoteMatchRows NOTIFY matchesChanged)
    // Both, local first. Each row: name, isRemote, isSelected, section ("Local" or "Remote") and
    // title (the name after the branch's symbol).
    Q_PROPERTY(QVariantList matchRows READ matchRows NOTIFY matchesChanged)
    Q_PROPERTY(bool hasMatches READ hasMatches NOTIFY matchesChanged)
    Q_PROPERTY(QString noMatchesText READ noMatchesText NOTIFY matchesChanged)

public:
    explicit BaseBranchModel(QObject* parent = nullptr);

    const std::vector<GitBranch>& branches() const noexcept { return branches_; }
    void setBranches(std::vector<GitBranch> branches);
    const std::optional<std::string>& selected() const noexcept { return selected_; }
    void setSelected(std::optional<std::string> name);
    QString selectedText() const { return selected_ ? QString::fromStdString(*selected_) : QString(); }
    QString filter() const { return filter_; }
    void setFilter(const QString& filter);
    bool hasBranches() const { return !branches_.empty(); }

    // Branches whose name holds the filter (case ignored, as typed), in the host's order.
    std::vector<GitBranch> matches() const;
    std::vector<GitBranch> localMatches() const;
    std::vector<GitBranch> remoteMatches() const;
    QVariantList localMatchRows() const;
    QVariantList remoteMatchRows() const;
    QVariantList matchRows() const;
    bool hasMatches() const { return !matches().empty(); }
    QString noMatchesText() const;

    QString selectedLabel() const;
    bool selectedIsRemote() const;
    bool selectedIsShown() const;

    // Loads the project's branches; a failure is thrown and changes nothing. Picks the
    // project's default branch when listed, else the first, and clears the filter.
    QCoro::Task<void> load(mgkit::HostModel& host, mgkit::Project project);
    // The second half of load(): the listed branches and the default choice.
    void apply(std::vector<GitBranch> branches, const mgkit::Project& project);

    // Return in the filter field: the first match in the host's order; false with none.
    Q_INVOKABLE bool submitFilter();
    Q_INVOKABLE void choose(const QString& name) { setSelected(name.toStdString()); }

    // "cloud" for a remote branch, "arrow.triangle.branch" for a local one.
    static QString symbol(const GitBranch& branch);

signals:
    void branchesChanged();
    void selectedChanged();
    void filterChanged();
    void matchesChanged();

private:
    QVariantList rows(const std::vector<GitBranch>& list) const;

    std::vector<GitBranch> branches_;
    std::optional<std::string> selected_;
    QString filter_;
};

} // namespace mgdesktop
