import QtQuick
import MossyGecko.UI

// A terminal tab: the host's terminal in the shared terminal panel; a new terminal gets a new
// view.
Item {
    id: tab
    objectName: "terminal-tab"
    required property HostModel host
    required property int terminalId
    Accessible.name: "Terminal"
    // Shown, the terminal is where the keys come home.
    readonly property bool shownInWindow: visible && Window.window !== null
    onShownInWindowChanged: if (shownInWindow) KeysHome.offer(panel.screen)

    Item {
        objectName: "terminal-view-slot"
        anchors.fill: parent
        property int terminalId: tab.terminalId
        TerminalPanelView {
            id: panel
            anchors.fill: parent
            host: tab.host
            terminalId: tab.terminalId
        }
    }
}
