import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// One sub-agent in the tray: its state, what it does and how long it has run; a click expands
// it, and a stopped one can be dismissed.
Rectangle {
    id: chip
    required property string subagentId
    required property string title
    required property string summary
    required property string stateText
    required property string stateMark
    required property bool isRunning
    required property string elapsed
    required property bool expanded
    signal toggled()
    signal dismissed()
    objectName: "subagent-chip-" + chip.title
    radius: height / 2
    color: chip.expanded ? Qt.rgba(0.69, 0.32, 0.87, 0.3) : chip.palette.base
    border.color: chip.palette.mid
    border.width: 0.5
    implicitHeight: row.implicitHeight + 12
    implicitWidth: row.implicitWidth + 24
    Accessible.role: Accessible.Button
    Accessible.name: chip.summary + ", " + chip.stateText

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 6
        StateMarkView {
            objectName: "subagent-chip-state"
            mark: chip.stateMark
            size: 13
            Accessible.name: chip.stateText
        }
        PlainLabel {
            title: chip.summary
            elide: Text.ElideRight
            Layout.maximumWidth: 220
        }
        PlainLabel { title: chip.elapsed; font.family: "monospace"; opacity: 0.6 }
        ToolButton {
            objectName: "subagent-dismiss"
            visible: !chip.isRunning
            Accessible.name: "Dismiss"
            ToolTip.text: "Remove from the tray"
            ToolTip.visible: hovered
            implicitWidth: 18
            implicitHeight: 18
            contentItem: Symbol { name: "xmark"; size: 9; color: chip.palette.placeholderText }
            onClicked: chip.dismissed()
        }
    }
    TapHandler {
        onTapped: chip.toggled()
    }
    HoverHandler { id: hover }
    PlainToolTip { text: chip.title; visible: hover.hovered }
}
