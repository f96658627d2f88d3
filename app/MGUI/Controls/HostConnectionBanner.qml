import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A floating capsule over a screen's top edge that lists every host still connecting or
// reconnecting, each with a spinner; it goes away once all are connected.
Item {
    id: banner
    // The hosts to watch, in the order they are listed.
    property var hosts: []

    implicitWidth: capsule.width
    implicitHeight: pending.count > 0 ? capsule.height + 8 : 8

    PendingHostsModel {
        id: pending
        hosts: banner.hosts
    }

    Rectangle {
        id: capsule
        objectName: "host-connection-banner"
        Accessible.role: Accessible.StaticText
        Accessible.name: pending.summary
        y: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(lines.implicitWidth + 28, banner.parent ? banner.parent.width - 32 : 480)
        height: lines.implicitHeight + 16
        radius: height / 2
        color: Qt.rgba(banner.palette.window.r, banner.palette.window.g, banner.palette.window.b, 0.92)
        border.color: Qt.rgba(0, 0, 0, 0.12)
        visible: opacity > 0
        opacity: pending.count > 0 ? 1 : 0
        scale: pending.count > 0 ? 1 : 0.92
        transformOrigin: Item.Top
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutBack } }

        Column {
            id: lines
            x: 14
            y: 8
            spacing: 4
            Repeater {
                model: pending
                Row {
                    id: line
                    required property string notice
                    required property string hostId
                    objectName: "host-connection-" + hostId
                    spacing: 8
                    // A spinner drawn from a symbol, so the software renderer shows it too.
                    Symbol {
                        name: "arrow.clockwise"
                        size: 14
                        color: banner.palette.text
                        anchors.verticalCenter: parent.verticalCenter
                        RotationAnimation on rotation {
                            running: line.visible
                            from: 0
                            to: 360
                            duration: 1000
                            loops: Animation.Infinite
                        }
                    }
                    PlainLabel {
                        text: line.notice
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        width: Math.min(implicitWidth, 420)
                        opacity: 0.7
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }
}
