import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The Unity editor's state for a Unity project's workspace; nothing when there is none to tell.
Item {
    id: badge
    objectName: "unity-badge"
    required property HostModel host
    required property string workspaceId
    visible: unity.visible
    implicitWidth: glyph.implicitWidth + (hover.hovered ? text.implicitWidth + 4 : 0)
    implicitHeight: Math.max(glyph.implicitHeight, text.implicitHeight)
    Accessible.role: Accessible.StaticText
    Accessible.name: unity.label

    UnityBadgeModel {
        id: unity
        host: badge.host
        workspaceId: badge.workspaceId
    }
    HoverHandler { id: hover }
    RowLayout {
        anchors.fill: parent
        spacing: 4
        Symbol {
            id: glyph
            name: unity.symbol
            size: 12
            color: ChatLook.named(unity.color, badge.palette.placeholderText)
            SequentialAnimation on opacity {
                running: unity.animated && glyph.visible
                loops: Animation.Infinite
                alwaysRunToEnd: true
                NumberAnimation { to: 0.35; duration: 700 }
                NumberAnimation { to: 1; duration: 700 }
            }
        }
        PlainLabel { id: text; visible: hover.hovered; title: unity.label; font.pixelSize: 11 }
    }
}
