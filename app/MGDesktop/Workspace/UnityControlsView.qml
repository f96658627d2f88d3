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
    Layout.leftMargin: 8
    Layout.rightMargin: 8
    Accessible.role: Accessible.Grouping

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
            Spinner {
                padding: 0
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
                    name: group.controls.editorSymbol
                    color: group.palette.text
                    // Primary while open, secondary otherwise, dimmer still while disabled.
                    opacity: (group.controls.isOpen ? 1 : 0.6) * (enabled ? 1 : 0.6)
                }
                Rectangle {
                    visible: group.controls.isOpen
                    width: 6
                    height: 6
                    radius: 3
                    color: ChatLook.named("green", group.palette.text)
                    x: parent.width - 4
                    y: parent.height - 4
                }
            }
            PlainLabel {
                text: group.controls.editorTitle
                wrapMode: Text.NoWrap
                Layout.minimumWidth: implicitWidth
            }
        }
    }
    Symbol {
        objectName: "unity-notice"
        color: group.palette.text
        visible: group.controls.notice !== ""
        name: group.controls.noticeSymbol
        opacity: 0.6
        Accessible.role: Accessible.StaticText
        Accessible.name: group.controls.notice
        HoverHandler { id: noticeHover }
        ToolTip.text: group.controls.notice
        ToolTip.visible: noticeHover.hovered
    }
    Rectangle { implicitWidth: 1; implicitHeight: 16; color: group.palette.mid }
    ToolButton {
        objectName: "unity-play"
        implicitWidth: 22
        padding: 4
        enabled: group.controls.canPlay
        Accessible.name: group.controls.playTitle
        ToolTip.text: group.controls.playTitle
        ToolTip.visible: hovered
        onClicked: group.controls.play()
        contentItem: Symbol {
            name: group.controls.playSymbol
            size: 14
            color: ChatLook.named(group.controls.playColor, group.palette.text)
            opacity: enabled ? 1 : 0.35
        }
    }
    ToolButton {
        objectName: "unity-stop"
        implicitWidth: 22
        padding: 4
        enabled: group.controls.canStop
        Accessible.name: group.controls.stopTitle
        ToolTip.text: group.controls.stopTitle
        ToolTip.visible: hovered
        onClicked: group.controls.stop()
        contentItem: Symbol {
            name: group.controls.stopSymbol
            size: 14
            color: group.palette.text
            opacity: enabled ? 1 : 0.35
        }
    }
}
