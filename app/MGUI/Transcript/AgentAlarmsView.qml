import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// At the end of a chat's transcript: the alarms its agent set, when each fires and what it will
// say, each with a cancel button or "Cancelling…".
ColumnLayout {
    id: block
    objectName: "chat-alarms"
    required property HostModel host
    required property string sessionId
    property alias model: alarms
    visible: alarms.visible
    spacing: 4

    AgentAlarmsModel {
        id: alarms
        host: block.host
        sessionId: block.sessionId
    }

    Repeater {
        model: alarms.alarms
        delegate: RowLayout {
            id: row
            required property string alarmId
            required property string symbol
            required property string title
            required property string prompt
            required property bool cancelling
            objectName: "chat-alarm-" + row.alarmId
            spacing: 8
            Symbol { name: row.symbol; size: 13; color: block.palette.placeholderText; Layout.preferredWidth: 16 }
            PlainLabel { title: row.title; color: block.palette.placeholderText }
            PlainLabel { title: row.prompt; elide: Text.ElideRight; opacity: 0.6; Layout.maximumWidth: 360 }
            PlainLabel {
                objectName: "chat-alarm-cancelling-" + row.alarmId
                visible: row.cancelling
                title: alarms.cancellingText
                color: block.palette.placeholderText
            }
            ToolButton {
                objectName: "chat-alarm-cancel-" + row.alarmId
                visible: !row.cancelling
                Accessible.name: alarms.cancelTitle
                ToolTip.text: alarms.cancelHelp
                ToolTip.visible: hovered
                contentItem: Symbol { name: "xmark"; size: 12; color: block.palette.text }
                onClicked: alarms.cancel(row.alarmId)
            }
        }
    }
}
