import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// Under a chat whose agent sleeps to save memory.
Rectangle {
    id: badge
    objectName: "chat-asleep"
    radius: height / 2
    color: badge.palette.button
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    Accessible.role: Accessible.StaticText
    Accessible.name: "Asleep"
    ToolTip.text: "The agent sleeps to save memory; it wakes for the next message"
    ToolTip.visible: hover.hovered
    HoverHandler { id: hover }
    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Symbol {
            name: ChatLook.markSymbol("sleeping")
            color: ChatLook.markColor("sleeping")
            size: 12
            // Only while shown: a running loop makes the window draw frame after frame.
            SequentialAnimation on opacity {
                running: badge.visible
                loops: Animation.Infinite
                alwaysRunToEnd: true
                NumberAnimation { to: 0.4; duration: 1200 }
                NumberAnimation { to: 1; duration: 1200 }
            }
        }
        PlainLabel { title: "Asleep"; font.pixelSize: 11; color: badge.palette.placeholderText }
    }
}
