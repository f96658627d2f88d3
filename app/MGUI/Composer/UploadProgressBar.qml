import QtQuick

// An upload's thin progress bar: a filled capsule at least 4 points long.
Rectangle {
    id: bar
    property real progress: 0
    width: 84
    height: 4
    radius: 2
    color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.35)
    Rectangle {
        objectName: "upload-progress-fill"
        height: parent.height
        radius: 2
        width: Math.max(4, bar.progress * bar.width)
        color: bar.palette.highlight
        Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutQuad } }
    }
}
