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

    Item {
        objectName: "terminal-view-slot"
        anchors.fill: parent
        property int terminalId: tab.terminalId
        TerminalPanelView {
            anchors.fill: parent
            host: tab.host
            terminalId: tab.terminalId
        }
    }
}
