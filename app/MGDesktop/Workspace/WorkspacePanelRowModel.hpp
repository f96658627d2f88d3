#pragma once
// The panel row of a workspace screen: the chips of the agent panels of the chat in front and of
// its workspace and project that no pane holds, in two groups, under the tab bar of the pane that
// shows that chat; and the drop target that takes a panel dragged out of a pane back into it.

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "MGKit/Layout/WorkspaceLayout.hpp"
#include "MGKit/Panels/PanelRow.hpp"
#include "MGKit/Records/RowList.hpp"

namespace mgdesktop {

// The pane under whose tab bar the row belongs: the first pane whose selected tab is the row
// chat, else the pane showing the selected tab; none in the flat arrangement.
std::optional<std::string> panelRowPane(const mgkit::WorkspaceLayout& visible, const std::optional<std::string>& rowChat);

class WorkspacePanelRowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workspace screen holds it.")
    Q_PROPERTY(mgkit::RecordListModel* chatChips READ chatChips CONSTANT)
    Q_PROPERTY(mgkit::RecordListModel* projectChips READ projectChips CONSTANT)
    // "" for the flat tab bar.
    Q_PROPERTY(QString paneId READ paneId NOTIFY changed)
    // Panels to show, or a placed panel being dragged that could be dropped here.
    Q_PROPERTY(bool shows READ shows NOTIFY changed)
    Q_PROPERTY(bool isTargeted READ isTargeted NOTIFY changed)

public:
    // `chipRoles`: the roles of a tab chip, as the pane tab bars have them.
    WorkspacePanelRowModel(const QStringList& chipRoles, QObject* parent = nullptr);

    mgkit::RecordListModel* chatChips() const { return chat_; }
    mgkit::RecordListModel* projectChips() const { return project_; }
    QString paneId() const { return QString::fromStdString(pane_.value_or("")); }
    bool shows() const noexcept { return !row_.isEmpty() || droppable_.has_value(); }
    bool isTargeted() const noexcept { return targeted_; }
    const mgkit::PanelRow& row() const noexcept { return row_; }
    const std::optional<std::string>& pane() const noexcept { return pane_; }
    // The tab a drop onto the row would take out of the panes.
    const std::optional<mgkit::WorkspaceTab>& droppable() const noexcept { return droppable_; }

    // `chatRows` and `projectRows`: one chip row a panel, in the row's order.
    void update(mgkit::PanelRow row, std::optional<std::string> pane, std::optional<mgkit::WorkspaceTab> droppable,
                std::vector<mgkit::RowList::Row> chatRows, std::vector<mgkit::RowList::Row> projectRows);
    // A drag over the row: targeted only by a tab it would take.
    Q_INVOKABLE void enter();
    Q_INVOKABLE void exit();

signals:
    void changed();

private:
    void setTargeted(bool t);

    mgkit::RowList* chat_;
    mgkit::RowList* project_;
    mgkit::PanelRow row_;
    std::optional<std::string> pane_;
    std::optional<mgkit::WorkspaceTab> droppable_;
    bool targeted_ = false;
};

} // namespace mgdesktop
