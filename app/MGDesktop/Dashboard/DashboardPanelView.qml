import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// A pinned panel at full size: a header with its symbol, title and place (or the pin button's
// failure, in red), the way to its workspace and the pin button, a divider, and the panel itself.
ColumnLayout {
    id: view
    required property AppModel appModel
    required property string hostId
    required property string panelId
    property alias card: card
    // The presenter's header button.
    property Component action
    objectName: "dashboard-panel-view"
    spacing: 0

    DashboardPanelCard {
        id: card
        appModel: view.appModel
        hostId: view.hostId
        panelId: view.panelId
    }

    // The presenter's header: "Dashboard" and its button.
    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 14
        Layout.rightMargin: 14
        Layout.topMargin: 6
        Layout.bottomMargin: 6
        spacing: 6
        Symbol { name: card.dashboardSymbol; size: 11; color: view.palette.placeholderText }
        PlainLabel {
            title: card.dashboardTitle
            font.pixelSize: 11
            font.weight: Font.Medium
            color: view.palette.placeholderText
        }
        Item { Layout.fillWidth: true }
        Loader { sourceComponent: view.action }
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: view.palette.mid }

    Item {
        objectName: "dashboard-panel-header"
        visible: card.found
        Layout.fillWidth: true
        implicitHeight: header.implicitHeight + 20
        // The panel's menu over the whole header; the buttons take their own clicks.
        ContextMenuArea {
            entries: () => card.menu()
            onChosen: (entry) => card.trigger(entry.id)
        }
        RowLayout {
            id: header
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 10
            Symbol { name: card.symbol; size: 20; color: view.palette.placeholderText }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                PlainLabel {
                    objectName: "dashboard-panel-title"
                    title: card.title
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                PlainLabel {
                    objectName: "dashboard-panel-location"
                    title: card.location
                    font.pixelSize: 11
                    color: card.locationIsError ? "red" : view.palette.placeholderText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
            }
            SymbolButton {
                objectName: "dashboard-go-to-workspace"
                visible: card.canGoToWorkspace
                flat: true
                symbol: card.goToWorkspaceSymbol
                Accessible.name: card.goToWorkspaceTitle
                ToolTip.text: card.goToWorkspaceTitle
                ToolTip.visible: hovered
                onClicked: card.goToWorkspace()
            }
            SymbolButton {
                objectName: card.pinIdentifier
                flat: true
                symbol: card.pinSymbol
                Accessible.name: card.pinTitle
                ToolTip.text: card.pinTitle
                ToolTip.visible: hovered
                onClicked: card.togglePin()
            }
        }
    }
    Rectangle { visible: card.found; Layout.fillWidth: true; implicitHeight: 1; color: view.palette.mid }

    // The panel's nodes, drawn by the shared panel view.
    AgentPanelView {
        objectName: "dashboard-panel-content"
        visible: card.found
        host: card.host
        panelId: card.panelId
        onOpenLink: (link) => card.openLink(link)
        Layout.fillWidth: true
        Layout.fillHeight: true
        // The panel's menu over its body too; other presses reach the controls.
        ContextMenuArea {
            objectName: "dashboard-panel-body-menu"
            z: 1
            entries: () => card.menu()
            onChosen: (entry) => card.trigger(entry.id)
        }
    }
    Item { visible: !card.found; Layout.fillHeight: true }
}
