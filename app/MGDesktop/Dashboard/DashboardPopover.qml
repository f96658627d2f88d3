import QtQuick
import QtQuick.Controls
import MossyGecko.UI
import MossyGecko.Desktop

// The popover beside the sidebar's Dashboard card: one pinned panel, 440 points wide and at most
// 560 high, with the way into the side panel. Closing it clears the Dashboard's popover.
Popup {
    id: popover
    required property AppModel appModel
    property real maxHeight: 560
    objectName: "dashboard-popover"
    visible: appModel.dashboard.hasPopover
    width: 440
    height: Math.min(maxHeight, 560)
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: appModel.dashboard.closePopover()

    DashboardPanelView {
        id: panelView
        anchors.fill: parent
        appModel: popover.appModel
        hostId: popover.appModel.dashboard.popoverHostId
        panelId: popover.appModel.dashboard.popoverPanelId
        action: Component {
            SymbolButton {
                objectName: "dashboard-detach"
                flat: true
                symbol: "sidebar.trailing"
                Accessible.name: panelView.card.detachTitle
                ToolTip.text: panelView.card.detachTitle
                ToolTip.visible: hovered
                onClicked: panelView.card.detach()
            }
        }
    }
}
