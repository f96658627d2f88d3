import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The side panel at the window's trailing edge: one pinned panel kept open while the user works
// elsewhere, until "Close Side Panel" or until it leaves the Dashboard.
Item {
    id: side
    required property AppModel appModel
    objectName: "dashboard-side-panel"
    implicitWidth: 400
    // Shown exactly while the Dashboard finds its panel.
    readonly property bool shown: panelView.card.found

    Rectangle { anchors.left: parent.left; anchors.top: parent.top; anchors.bottom: parent.bottom; width: 1; color: side.palette.mid }

    DashboardPanelView {
        id: panelView
        anchors.fill: parent
        anchors.leftMargin: 1
        appModel: side.appModel
        hostId: side.appModel.dashboard.sidePanelHostId
        panelId: side.appModel.dashboard.sidePanelPanelId
        action: Component {
            SymbolButton {
                objectName: "dashboard-side-panel-close"
                flat: true
                symbol: "xmark"
                Accessible.name: panelView.card.closeTitle
                ToolTip.text: panelView.card.closeTitle
                ToolTip.visible: hovered
                onClicked: side.appModel.dashboard.closeSidePanel()
            }
        }
    }
}
