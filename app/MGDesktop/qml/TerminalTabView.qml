import QtQuick
import MossyGecko.UI

// A terminal tab: the host's terminal in the shared terminal view, dropped in here; a new
// terminal gets a new view.
Item {
    id: tab
    objectName: "terminal-panel"
    required property HostModel host
    required property int terminalId
    Accessible.name: "Terminal"

    Item {
        objectName: "terminal-view-slot"
        anchors.fill: parent
        property int terminalId: tab.terminalId
    }
}
