import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// One agent panel of a host: its node tree, one drawn row per node, with the last failure of a
// control and the banner of held events above it; a panel whose root is a web node shows only
// its page. Links go to the embedder through openLink.
Item {
    id: view
    objectName: "agent-panel"
    property HostModel host: null
    property string panelId: ""
    readonly property AgentPanelController controller: panelController
    readonly property PanelNodesModel nodes: nodeRows
    signal openLink(var link)
    Accessible.role: Accessible.Pane
    Accessible.name: nodeRows.panelTitle

    AgentPanelController {
        id: panelController
        host: view.host
        panelId: view.panelId
    }
    PanelNodesModel {
        id: nodeRows
        controller: panelController
        onLinkOpened: (link) => view.openLink(link)
    }

    PlainLabel {
        objectName: "agent-panel-missing"
        anchors.centerIn: parent
        visible: !panelController.exists
        title: nodeRows.missingText()
        opacity: 0.6
    }

    Loader {
        anchors.fill: parent
        active: panelController.exists && nodeRows.isWebRoot
        sourceComponent: PanelWebView {
            host: view.host
            panelId: view.panelId
            web: nodeRows.rootWeb
        }
    }

    ListView {
        id: list
        objectName: "agent-panel-nodes"
        anchors.fill: parent
        visible: panelController.exists && !nodeRows.isWebRoot
        model: nodeRows
        clip: true
        reuseItems: true
        cacheBuffer: 400
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        readonly property real column: Math.min(760, width - 40)
        header: Column {
            width: list.width
            topPadding: 20
            spacing: 14
            bottomPadding: errorLine.visible || banner.visible ? 14 : 0
            Row {
                id: errorLine
                objectName: "agent-panel-error"
                x: (list.width - list.column) / 2
                visible: panelController.error !== ""
                spacing: 6
                Accessible.role: Accessible.StaticText
                Accessible.name: panelController.error
                Symbol { name: "exclamationmark.triangle.fill"; size: 14; color: "#d93a3a"; anchors.verticalCenter: parent.verticalCenter }
                PlainLabel {
                    width: list.column - 20
                    text: panelController.error
                    color: "#d93a3a"
                    wrapMode: Text.Wrap
                }
            }
            PanelWaitingBanner {
                id: banner
                x: (list.width - list.column) / 2
                width: list.column
                controller: panelController
                visible: panelController.pendingEventCount > 0
            }
        }
        footer: Item { width: 1; height: 20 }
        delegate: PanelNodeView {
            width: list.width
            column: list.column
            controller: panelController
            nodes: nodeRows
        }
    }
}
