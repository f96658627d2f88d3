import QtQuick

// One line's slice of its block's tinted background: rounded at the top on the block's first
// line and at the bottom on its last, so stacked slices join into one rounded block. A backed
// slice is opaque first, so a lifted block covers the rows it passes.
Item {
    id: root
    property bool blockStart: false
    property bool blockEnd: false
    property color tint: palette.text
    property real tintOpacity: 0.07
    property real radius: 14
    property bool backed: false
    property color backing: palette.window
    clip: true

    Rectangle {
        id: shape
        visible: root.backed
        x: 0
        width: root.width
        y: root.blockStart ? 0 : -root.radius
        height: root.height + (root.blockStart ? 0 : root.radius) + (root.blockEnd ? 0 : root.radius)
        radius: root.radius
        color: root.backing
    }
    Rectangle {
        x: shape.x
        width: shape.width
        y: shape.y
        height: shape.height
        radius: root.radius
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, root.tintOpacity)
    }
}
