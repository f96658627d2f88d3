import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The toolbar's Unity group for a workspace of a Unity project: the editor button, the notice,
// play and stop.
RowLayout {
    id: group
    objectName: "unity-controls"
    required property UnityToolbarModel controls
    spacing: 4
    visible: controls.shows

    ToolButton {
        objectName: "unity-editor"
        enabled: group.controls.canUseEditor
        Accessible.name: group.controls.editorTitle
        Accessible.description: group.controls.status
        ToolTip.text: group.controls.status
        ToolTip.visible: hovered
        onClicked: group.controls.useEditor()
        contentItem: RowLayout {
            spacing: 6
            BusyIndicator {
                visible: group.controls.isBusy
                running: visible
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
            }
            Item {
                visible: !group.controls.isBusy
                implicitWidth: 16
                implicitHeight: 16
                Symbol {
                    anchors.fill: parent
                    name: "cube.fill"
                    color: group.palette.text
                    opacity: group.controls.isOpen ? 1 : 0.6
                }
                Rectangle {
                    visible: group.controls.isOpen
                    width: 6
                    height: 6
                    radius: 3
                    color: "#2e9d4a"
                    x: parent.width - 4
                    y: parent.height - 4
                }
            }
            Label { text: group.controls.editorTitle }
        }
    }
    Symbol {
        objectName: "unity-notice"
        color: group.palette.text
        visible: group.controls.notice !== ""
        name: "info.circle"
        opacity: 0.6
        Accessible.name: group.controls.notice
        HoverHandler { id: noticeHover }
        ToolTip.text: group.controls.notice
        ToolTip.visible: noticeHover.hovered
    }
    Rectangle { implicitWidth: 1; implicitHeight: 16; color: group.palette.mid }
    ToolButton {
        objectName: "unity-play"
        implicitWidth: 22
        enabled: group.controls.canPlay
        Accessible.name: group.controls.playTitle
        ToolTip.text: group.controls.playTitle
        ToolTip.visible: hovered
        onClicked: group.controls.play()
        contentItem: Symbol {
            name: group.controls.playSymbol
            color: group.controls.playColor === "green" ? "#2e9d4a" : group.controls.playColor === "orange" ? "#d9822b" : group.palette.text
        }
    }
    ToolButton {
        objectName: "unity-stop"
        implicitWidth: 22
        enabled: group.controls.canStop
        Accessible.name: "Stop"
        ToolTip.text: "Stop"
        ToolTip.visible: hovered
        onClicked: group.controls.stop()
        contentItem: Symbol { name: "stop.fill"; color: group.palette.text }
    }
}
