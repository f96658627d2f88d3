import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A chat's panels in a row: the chat's own first, then its workspace's or project's, each group
// of chips apart from the other by a short divider. `chip` is the delegate of one panel, given
// the row of its group's model (a list model or an array).
Row {
    id: groups
    property var chatPanels: []
    property var projectPanels: []
    property Component chip
    spacing: 0
    Row {
        objectName: "panel-group-chat"
        visible: chatChips.count > 0
        spacing: 6
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            id: chatChips
            model: groups.chatPanels
            delegate: groups.chip
        }
    }
    Item {
        objectName: "panel-group-divider"
        visible: chatChips.count > 0 && projectChips.count > 0
        width: 9
        height: 16
        anchors.verticalCenter: parent.verticalCenter
        Rectangle { anchors.centerIn: parent; width: 1; height: 16; color: groups.palette.mid }
    }
    Row {
        objectName: "panel-group-project"
        visible: projectChips.count > 0
        spacing: 6
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            id: projectChips
            model: groups.projectPanels
            delegate: groups.chip
        }
    }
}
