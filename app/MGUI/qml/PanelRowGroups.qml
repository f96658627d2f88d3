import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A chat's panels in a row: the chat's own first, then its workspace's or project's, each group
// of chips apart from the other by a short divider. `chip` draws one panel (modelData).
Row {
    id: groups
    property var chatPanels: []
    property var projectPanels: []
    property Component chip
    spacing: 0
    Row {
        objectName: "panel-group-chat"
        visible: groups.chatPanels.length > 0
        spacing: 6
        Repeater {
            model: groups.chatPanels
            Loader {
                required property var modelData
                sourceComponent: groups.chip
            }
        }
    }
    Item {
        visible: groups.chatPanels.length > 0 && groups.projectPanels.length > 0
        width: 9
        height: 16
        anchors.verticalCenter: parent.verticalCenter
        Rectangle { anchors.centerIn: parent; width: 1; height: 16; color: groups.palette.mid }
    }
    Row {
        objectName: "panel-group-project"
        visible: groups.projectPanels.length > 0
        spacing: 6
        Repeater {
            model: groups.projectPanels
            Loader {
                required property var modelData
                sourceComponent: groups.chip
            }
        }
    }
}
