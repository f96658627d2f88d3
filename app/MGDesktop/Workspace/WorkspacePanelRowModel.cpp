/*
 * Holds the state of the panel row that the workspace screen pushes in through one update call,
 * and works out which pane the row sits under. The row counts as targeted only while there is a
 * tab it could take.
 */
#include "MGDesktop/Workspace/WorkspacePanelRowModel.hpp"

namespace mgdesktop {

std::optional<std::string> panelRowPane(const mgkit::WorkspaceLayout& visible, const std::optional<std::string>& rowChat) {
    if (!visible.panes) return std::nullopt;
    if (rowChat)
        for (const auto& p : visible.panes->panes())
            if (p.selected == mgkit::WorkspaceTab::session(*rowChat)) return p.id;
    if (visible.selected)
        if (auto p = visible.panes->paneShowing(*visible.selected)) return p->id;
    return std::nullopt;
}

WorkspacePanelRowModel::WorkspacePanelRowModel(const QStringList& chipRoles, QObject* parent)
    : QObject(parent), chat_(new mgkit::RowList(chipRoles, this)), project_(new mgkit::RowList(chipRoles, this)) {}

void WorkspacePanelRowModel::update(mgkit::PanelRow row, std::optional<std::string> pane, std::optional<mgkit::WorkspaceTab> droppable,
                               std::vector<mgkit::RowList::Row> chatRows, std::vector<mgkit::RowList::Row> projectRows) {
    chat_->sync(std::move(chatRows));
    project_->sync(std::move(projectRows));
    // Compared before the new values are moved in, as the old ones are lost afterwards.
    const bool moved = row != row_ || pane != pane_ || droppable != droppable_;
    row_ = std::move(row);
    pane_ = std::move(pane);
    droppable_ = std::move(droppable);
    // Needs no signal of its own: a target implies there was a droppable tab, so losing it has
    // already set moved.
    if (!droppable_) targeted_ = false;
    if (moved) emit changed();
}

void WorkspacePanelRowModel::enter() { setTargeted(droppable_.has_value()); }

void WorkspacePanelRowModel::exit() { setTargeted(false); }

void WorkspacePanelRowModel::setTargeted(bool t) {
    if (t == targeted_) return;
    targeted_ = t;
    emit changed();
}

} // namespace mgdesktop
