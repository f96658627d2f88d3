import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A web node's page under a toolbar: back, forward, reload, title, zoom and opening the page
// in the browser. The page itself stands behind a Loader: without a web engine (the offscreen
// tests) the toolbar shows alone.
Item {
    id: view
    objectName: "web-panel"
    property HostModel host: null
    property string panelId: ""
    property var web: ({})
    readonly property PanelWebController controller: web_
    readonly property var page: pageLoader.item
    implicitHeight: 400
    Accessible.role: Accessible.Pane
    Accessible.name: web_.title

    PanelWebController {
        id: web_
        host: view.host
        panelId: view.panelId
        web: view.web
    }

    Row {
        id: toolbar
        x: 12
        width: parent.width - 24
        height: 36
        spacing: 12
        SymbolButton {
            objectName: "web-panel-back"
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            symbol: "chevron.left"
            Accessible.name: "Back"
            ToolTip.text: "Back"
            ToolTip.visible: hovered
            enabled: view.page !== null && view.page.canGoBack
            onClicked: view.page.goBack()
        }
        SymbolButton {
            objectName: "web-panel-forward"
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            symbol: "chevron.right"
            Accessible.name: "Forward"
            ToolTip.text: "Forward"
            ToolTip.visible: hovered
            enabled: view.page !== null && view.page.canGoForward
            onClicked: view.page.goForward()
        }
        SymbolButton {
            objectName: "web-panel-reload"
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            symbol: "arrow.clockwise"
            Accessible.name: "Reload"
            ToolTip.text: "Reload"
            ToolTip.visible: hovered
            onClicked: if (view.page) view.page.reload()
        }
        PlainLabel {
            anchors.verticalCenter: parent.verticalCenter
            width: toolbar.width - 5 * 40 - 60 - (open.visible ? 40 : 0)
            title: web_.title
            elide: Text.ElideRight
            opacity: 0.65
        }
        Spinner {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            visible: web_.isLoading
            running: visible
        }
        SymbolButton {
            objectName: "web-panel-zoom-out"
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            symbol: "minus.magnifyingglass"
            Accessible.name: "Zoom Out"
            ToolTip.text: "Zoom Out"
            ToolTip.visible: hovered
            onClicked: web_.zoomBy(-0.1)
        }
        PlainButton {
            objectName: "web-panel-zoom"
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: web_.zoomText
            font.pixelSize: 11
            Accessible.name: "Actual Size"
            ToolTip.text: "Actual Size"
            ToolTip.visible: hovered
            onClicked: web_.resetZoom()
        }
        SymbolButton {
            objectName: "web-panel-zoom-in"
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            symbol: "plus.magnifyingglass"
            Accessible.name: "Zoom In"
            ToolTip.text: "Zoom In"
            ToolTip.visible: hovered
            onClicked: web_.zoomBy(0.1)
        }
        SymbolButton {
            id: open
            objectName: "web-panel-open"
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            visible: web_.hasBrowserUrl
            symbol: "safari"
            Accessible.name: "Open in Browser"
            ToolTip.text: "Open in Browser"
            ToolTip.visible: hovered
            onClicked: web_.openInBrowser()
        }
    }
    Rectangle { id: rule; anchors.top: toolbar.bottom; width: parent.width; height: 1; color: view.palette.mid }

    Item {
        anchors.top: rule.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        Loader {
            id: pageLoader
            anchors.fill: parent
            active: web_.showsPages && web_.profile !== null
            // Made with its controller: the page never sees a null profile.
            Component.onCompleted: setSource("qrc:/MossyGecko/UI/web/PanelWebPage.qml", {controller: web_})
        }
        Rectangle {
            objectName: "web-panel-failure"
            anchors.fill: parent
            visible: web_.error !== ""
            color: view.palette.window
            Column {
                anchors.centerIn: parent
                width: Math.min(parent.width - 40, 420)
                spacing: 8
                Symbol { anchors.horizontalCenter: parent.horizontalCenter; name: "exclamationmark.triangle"; size: 28; opacity: 0.6 }
                PlainLabel { anchors.horizontalCenter: parent.horizontalCenter; title: web_.failureTitle; font.pixelSize: 17; font.weight: Font.DemiBold }
                PlainLabel { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: web_.error; opacity: 0.7 }
            }
        }
    }
}
