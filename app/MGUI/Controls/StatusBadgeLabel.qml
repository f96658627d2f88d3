import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import MossyGecko.UI

// The callout bubble of hover labels and status badges: one line of caption text on a rounded
// body whose small arrow points down at the view below it.
Item {
    id: bubble
    objectName: "status-badge-label"
    property string text: ""
    readonly property real arrowWidth: 10
    readonly property real arrowHeight: 5
    readonly property color fill: Qt.lighter(bubble.palette.window, 1.08)
    readonly property color edge: Qt.rgba(bubble.palette.text.r, bubble.palette.text.g, bubble.palette.text.b, 0.18)
    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4 + arrowHeight
    Accessible.role: Accessible.ToolTip
    Accessible.name: bubble.text

    Rectangle {
        id: body
        width: bubble.width
        height: bubble.height - bubble.arrowHeight
        radius: 5
        color: bubble.fill
        border.color: bubble.edge
        border.width: 1
    }
    Shape {
        x: bubble.width / 2 - bubble.arrowWidth / 2
        y: body.height - 1
        width: bubble.arrowWidth
        height: bubble.arrowHeight + 1
        ShapePath {
            fillColor: bubble.fill
            strokeColor: bubble.edge
            strokeWidth: 1
            startX: 0; startY: 0
            PathLine { x: bubble.arrowWidth / 2; y: bubble.arrowHeight + 1 }
            PathLine { x: bubble.arrowWidth; y: 0 }
        }
    }
    PlainLabel {
        id: label
        x: 6
        y: 2
        text: bubble.text
        font.pixelSize: 11
        color: bubble.palette.text
        wrapMode: Text.NoWrap
    }
}
