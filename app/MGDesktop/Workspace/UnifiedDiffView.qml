import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A unified diff line by line: added lines on green, removed on red, hunk headers blue, file
// headers dimmed. Scrolls both ways; short diffs sit at the top left; rows are built lazily.
ListView {
    id: view
    objectName: "unified-diff"
    required property UnifiedDiffModel lines
    property real widest: 0
    model: lines
    clip: true
    topMargin: 8
    bottomMargin: 8
    flickableDirection: Flickable.AutoFlickIfNeeded
    contentWidth: Math.max(width, widest)
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    ScrollBar.horizontal: ScrollBar {}

    delegate: Rectangle {
        id: line
        required property int index
        required property string text
        required property string ink
        required property string tint
        objectName: "diff-line-" + index
        width: Math.max(view.width, view.widest)
        height: lineText.implicitHeight
        color: tint === "added" ? Qt.rgba(0.2, 0.7, 0.3, 0.15) : tint === "removed" ? Qt.rgba(0.85, 0.2, 0.2, 0.15) : "transparent"
        TextEdit {
            id: lineText
            x: 10
            text: line.text
            readOnly: true
            selectByMouse: true
            font.family: "monospace"
            font.pixelSize: 12
            color: line.ink === "hunk" ? "#2f6fd6"
                 : line.ink === "header" ? Qt.rgba(view.palette.text.r, view.palette.text.g, view.palette.text.b, 0.55)
                 : view.palette.text
            onImplicitWidthChanged: view.widest = Math.max(view.widest, implicitWidth + 20)
            Component.onCompleted: view.widest = Math.max(view.widest, implicitWidth + 20)
        }
    }
}
