import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// One run: its states, its start, bold while unread, and the branch or folder it ran in.
Row {
    id: row
    property string start
    property string place
    property bool unread
    property var states: []
    property string statesLabel: ""
    spacing: 8
    StateIconStack {
        id: marks
        objectName: "schedule-run-states"
        anchors.verticalCenter: parent.verticalCenter
        states: row.states
        label: row.statesLabel
        glyphSize: 16
    }
    Column {
        width: row.width - marks.width - row.spacing
        spacing: 1
        PlainLabel {
            text: row.start
            font.pixelSize: 13
            font.weight: row.unread ? Font.DemiBold : Font.Normal
            elide: Text.ElideRight
            width: parent.width
        }
        PlainLabel {
            visible: row.place !== ""
            text: row.place
            font.pixelSize: 11
            opacity: 0.7
            elide: Text.ElideRight
            width: parent.width
        }
    }
}
