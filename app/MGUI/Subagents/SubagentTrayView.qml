import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// At the foot of a chat's transcript, over the composer: a chip per sub-agent that matters now
// and, above them, the expanded one's detail.
ColumnLayout {
    id: trayView
    objectName: "subagent-tray"
    required property HostModel host
    required property string sessionId
    property alias tray: trayModel
    // The chat's transcript model, handed to the detail's rows.
    property var transcript: null
    visible: trayModel.visible
    spacing: 8

    SubagentTray {
        id: trayModel
        host: trayView.host
        sessionId: trayView.sessionId
    }

    SubagentDetailView {
        visible: trayModel.hasDetail
        opacity: visible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        tray: trayModel
        transcript: trayView.transcript
        Layout.fillWidth: true
    }
    Flickable {
        contentWidth: chips.implicitWidth
        implicitHeight: chips.implicitHeight + 4
        clip: true
        Layout.fillWidth: true
        Row {
            id: chips
            y: 2
            spacing: 8
            Repeater {
                model: trayModel.chips
                delegate: SubagentChip {
                    onToggled: trayModel.toggle(subagentId)
                    onDismissed: trayModel.dismiss(subagentId)
                }
            }
        }
    }
}
