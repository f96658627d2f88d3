import QtQuick
import QtQuick.Controls
import MossyGecko.UI
import MossyGecko.Desktop

// A live shell on the local host in the terminal panel.
ApplicationWindow {
    id: window
    objectName: "terminal-window"
    required property AppModel appModel
    property bool demo: true
    title: "Terminal"
    width: 1000
    height: 640
    visible: true

    LocalTerminalPreview {
        id: preview
        demo: window.demo
        appModel: window.appModel
    }

    TerminalPanelView {
        id: panel
        anchors.fill: parent
        visible: preview.terminalId >= 0
        host: preview.host
        terminalId: preview.terminalId
    }
    PlainLabel {
        anchors.centerIn: parent
        visible: preview.terminalId < 0
        title: preview.error !== "" ? preview.error : "Starting a shell\u2026"
    }
}
