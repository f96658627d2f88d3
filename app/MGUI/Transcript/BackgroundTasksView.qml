import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// At the end of a chat's transcript: the work the agent left running, with times that move on
// every second, each with a stop button.
ColumnLayout {
    id: block
    objectName: "chat-background-tasks"
    required property HostModel host
    required property string sessionId
    property alias model: tasks
    visible: tasks.visible
    spacing: 4

    // A task's title or command: its own width up to a bound, less in a narrow pane (cut in the
    // middle). Its widest is its width rounded up: the layout rounds down, which cut labels that fit.
    component YieldingLabel: PlainLabel {
        elide: Text.ElideMiddle
        Layout.fillWidth: true
        Layout.minimumWidth: Math.min(implicitWidth, 40)
        Layout.maximumWidth: Math.min(Math.ceil(implicitWidth), 260)
    }

    BackgroundTasksModel {
        id: tasks
        host: block.host
        sessionId: block.sessionId
    }

    RowLayout {
        spacing: 8
        StateMarkView {
            objectName: "chat-background-tasks-state"
            mark: "monitoring"
            size: 14
            Layout.preferredWidth: 16
        }
        PlainLabel { title: tasks.heading; color: block.palette.placeholderText }
    }
    Repeater {
        model: tasks.tasks
        delegate: RowLayout {
            id: row
            required property string taskId
            required property string title
            required property string detail
            required property string symbol
            required property string identifier
            required property string timing
            objectName: row.identifier
            spacing: 8
            // In a narrow pane the title and the command give way, never the time or the stop
            // button.
            Layout.fillWidth: true
            Symbol { name: row.symbol; size: 13; color: block.palette.placeholderText; Layout.preferredWidth: 16 }
            YieldingLabel {
                objectName: "background-task-title"
                title: row.title
                color: block.palette.placeholderText
            }
            YieldingLabel {
                objectName: "background-task-detail"
                visible: row.detail !== ""
                title: row.detail
                opacity: 0.6
            }
            PlainLabel { title: row.timing; font.family: "monospace"; opacity: 0.6 }
            ToolButton {
                objectName: "background-task-stop"
                Accessible.name: tasks.stopTitle
                ToolTip.text: tasks.stopHelp
                ToolTip.visible: hovered
                contentItem: Symbol { name: "stop.circle"; size: 14; color: block.palette.text }
                onClicked: tasks.stop(row.taskId)
            }
            Item { Layout.fillWidth: true }
        }
    }
}
