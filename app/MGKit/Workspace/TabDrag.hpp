#pragma once
// The drag of a workspace tab between panes: which tab is dragged and which pane target the
// pointer is over. A drag carries no data; every target reads the tab from this one model of
// the screen, and a drop hands tab and target to the screen, which changes the layout.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "MGKit/Layout/WorkspaceLayout.hpp"

namespace mgkit {

struct PanePlacement {
    enum class Case : std::uint8_t { edge, tabBar };
    Case kind = Case::tabBar;
    PaneEdge edge = PaneEdge::left;
    std::size_t index = 0;

    static PanePlacement atEdge(PaneEdge e) { return {Case::edge, e, 0}; }
    static PanePlacement atIndex(std::size_t i) { return {Case::tabBar, PaneEdge::left, i}; }
    friend bool operator==(const PanePlacement&, const PanePlacement&) = default;
};

struct PaneDrop {
    std::string paneId;
    PanePlacement placement;
    friend bool operator==(const PaneDrop&, const PaneDrop&) = default;
};

// The insertion index over a tab bar: how many of the pane's chips (in tab order; none for a
// chip not measured yet) have their middle strictly left of x.
std::size_t insertionIndex(const std::vector<std::optional<double>>& midpoints, double x);

class TabDragModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString draggedTab READ draggedTabId NOTIFY draggedTabChanged)

public:
    explicit TabDragModel(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<WorkspaceTab>& draggedTab() const noexcept { return draggedTab_; }
    QString draggedTabId() const { return draggedTab_ ? QString::fromStdString(draggedTab_->id()) : QString(); }
    const std::optional<PaneDrop>& drop() const noexcept { return drop_; }
    // Equal values are stored silently.
    void setDraggedTab(std::optional<WorkspaceTab> tab);
    void setDrop(std::optional<PaneDrop> drop);

    // A drag starts: any earlier dragged tab is replaced.
    void begin(const WorkspaceTab& tab) { setDraggedTab(tab); }
    std::optional<PanePlacement> preview(const std::string& paneId) const;
    void hover(const PaneDrop& target) { setDrop(target); }
    // The pointer left a target of that pane: the hover goes only when it is of the same kind
    // (tab bar or edge), so leaving the tab bar for the content keeps the content's hover.
    void exit(const std::string& paneId, PanePlacement::Case kind);
    // The dragged tab when it is an agent panel the layout's panes hold.
    std::optional<WorkspaceTab> draggedPlacedPanel(const WorkspaceLayout& layout) const;
    // A handled drop clears both.
    void finish();

signals:
    void draggedTabChanged();
    void dropChanged();

private:
    std::optional<WorkspaceTab> draggedTab_;
    std::optional<PaneDrop> drop_;
};

} // namespace mgkit
