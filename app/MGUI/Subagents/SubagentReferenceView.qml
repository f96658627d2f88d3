import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// Where a sub-agent stands among a chat's transcript rows; a click shows it in the tray,
// expanded (`opened` carries its id to the tray's open()).
ItemDelegate {
    id: reference
    required property string subagentId
    required property string title
    property string description: ""
    property string stateMark: "doing"
    signal opened(string subagentId)
    objectName: "subagent-" + reference.title
    Accessible.name: reference.title
    ToolTip.text: "Show in the sub-agent tray"
    ToolTip.visible: hovered
    leftPadding: 12
    rightPadding: 12
    onClicked: reference.opened(reference.subagentId)
    contentItem: RowLayout {
        spacing: 8
        Symbol { name: "person.2.wave.2"; size: 14; color: ChatLook.purple; Layout.preferredWidth: 16 }
        PlainLabel { title: reference.title; font.weight: Font.Medium }
        PlainLabel {
            visible: reference.description !== ""
            title: reference.description
            elide: Text.ElideRight
            opacity: 0.7
            Layout.fillWidth: true
        }
        Item { Layout.fillWidth: reference.description === "" }
        StateMarkView { objectName: "subagent-reference-state"; mark: reference.stateMark; size: 14 }
    }
}
