/*
 * Holds a list of branches, one chosen name and a filter text, and derives everything the picker
 * shows from these three. Rows, matches and labels are computed anew on each read and nothing
 * derived is cached, so the change signals must reach whatever depends on a value; the constructor
 * wires that chain. Data enters through load(), which awaits the host and hands the answer to
 * apply(), or through the setters, which stay silent on equal values.
 */
#include "MGDesktop/Sheets/BaseBranchModel.hpp"

#include <QPointer>
#include <QVariantMap>

#include "MGKit/Model/HostModel.hpp"

namespace mgdesktop {

BaseBranchModel::BaseBranchModel(QObject* parent) : QObject(parent) {
    // Rows depend on all three stored values, so each change signal leads to matchesChanged. A new
    // branch list reaches it twice, once directly and once through selectedChanged; slots on it
    // must bear being called again with nothing new.
    connect(this, &BaseBranchModel::branchesChanged, this, &BaseBranchModel::matchesChanged);
    connect(this, &BaseBranchModel::filterChanged, this, &BaseBranchModel::matchesChanged);
    // The checkmarks and the button's label follow the choice too.
    connect(this, &BaseBranchModel::branchesChanged, this, &BaseBranchModel::selectedChanged);
    connect(this, &BaseBranchModel::selectedChanged, this, &BaseBranchModel::matchesChanged);
}

void BaseBranchModel::setBranches(std::vector<GitBranch> branches) {
    if (branches == branches_) return;
    branches_ = std::move(branches);
    emit branchesChanged();
}

// The name is not checked against the list. An unlisted one is stored as given, and
// selectedIsShown() then reports false.
void BaseBranchModel::setSelected(std::optional<std::string> name) {
    if (name == selected_) return;
    selected_ = std::move(name);
    emit selectedChanged();
}

void BaseBranchModel::setFilter(const QString& filter) {
    if (filter == filter_) return;
    filter_ = filter;
    emit filterChanged();
}

std::vector<GitBranch> BaseBranchModel::matches() const {
    if (filter_.isEmpty()) return branches_;
    std::vector<GitBranch> out;
    for (const auto& b : branches_)
        if (QString::fromStdString(b.name).contains(filter_, Qt::CaseInsensitive)) out.push_back(b);
    return out;
}

std::vector<GitBranch> BaseBranchModel::localMatches() const {
    std::vector<GitBranch> out;
    // matches() returns its own vector, which lives as long as the loop, so moving branches out of
    // it leaves branches_ intact.
    for (auto& b : matches())
        if (!b.isRemote) out.push_back(std::move(b));
    return out;
}

std::vector<GitBranch> BaseBranchModel::remoteMatches() const {
    std::vector<GitBranch> out;
    for (auto& b : matches())
        if (b.isRemote) out.push_back(std::move(b));
    return out;
}

QString BaseBranchModel::symbol(const GitBranch& branch) {
    return branch.isRemote ? QStringLiteral("cloud") : QStringLiteral("arrow.triangle.branch");
}

QVariantList BaseBranchModel::rows(const std::vector<GitBranch>& list) const {
    QVariantList out;
    for (const auto& b : list) {
        const auto name = QString::fromStdString(b.name);
        // selected_ is an optional: with nothing chosen it equals no name, so no row is marked,
        // not even one with an empty name.
        out << QVariantMap{{"name", name},
                           {"isRemote", b.isRemote},
                           {"isSelected", selected_ == b.name},
                           {"section", b.isRemote ? QStringLiteral("Remote") : QStringLiteral("Local")},
                           {"title", (b.isRemote ? QStringLiteral("\u2601 ") : QStringLiteral("\u2387 ")) + name}};
    }
    return out;
}

QVariantList BaseBranchModel::localMatchRows() const { return rows(localMatches()); }
QVariantList BaseBranchModel::remoteMatchRows() const { return rows(remoteMatches()); }

QVariantList BaseBranchModel::matchRows() const { return localMatchRows() + remoteMatchRows(); }

QString BaseBranchModel::noMatchesText() const { return QStringLiteral("No Results for \u201c%1\u201d").arg(filter_); }

namespace {
// The result points into the vector passed in and is valid only until that vector changes or dies;
// callers here use it at once and don't keep it.
const GitBranch* findBranch(const std::vector<GitBranch>& branches, const std::optional<std::string>& name) {
    if (!name) return nullptr;
    for (const auto& b : branches)
        if (b.name == *name) return &b;
    return nullptr;
}
} // namespace

QString BaseBranchModel::selectedLabel() const {
    auto* b = findBranch(branches_, selected_);
    // The placeholder appears both with no choice and with a choice the list doesn't hold.
    return b ? QString::fromStdString(b->name) : QStringLiteral("Loading\u2026");
}
bool BaseBranchModel::selectedIsRemote() const {
    auto* b = findBranch(branches_, selected_);
    return b && b->isRemote;
}
bool BaseBranchModel::selectedIsShown() const { return findBranch(branches_, selected_) != nullptr; }

// The project is taken by value because the coroutine needs it after the await, when a caller's
// object could be gone. If the model dies meanwhile, the answer is dropped.
QCoro::Task<void> BaseBranchModel::load(mgkit::HostModel& host, mgkit::Project project) {
    QPointer<BaseBranchModel> self(this);
    auto list = co_await host.branches(project.id);
    if (self) apply(std::move(list), project);
}

void BaseBranchModel::apply(std::vector<GitBranch> list, const mgkit::Project& project) {
    std::optional<std::string> choice;
    // The choice is copied out before the list is moved away below. With main and dev listed, a
    // default of dev gives dev, an unlisted default gives main, and an empty list gives no choice.
    if (project.defaultBranch && findBranch(list, project.defaultBranch)) choice = project.defaultBranch;
    else if (!list.empty()) choice = list.front().name;
    setBranches(std::move(list));
    setSelected(std::move(choice));
    setFilter({});
}

bool BaseBranchModel::submitFilter() {
    // Takes the host's order, not the local-first order of matchRows(): with origin/x listed
    // before x, the filter "x" chooses origin/x. An empty filter matches everything, so the first
    // branch is chosen.
    auto m = matches();
    if (m.empty()) return false;
    setSelected(m.front().name);
    return true;
}

} // namespace mgdesktop
