import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// One file edit: its path, then the removed and added lines, worked out off the GUI thread once
// per edit; past the line limit it says so instead.
Column {
    id: view
    objectName: "diff-view"
    property string key: ""
    property string path: ""
    property var oldText: undefined
    property string newText: ""
    spacing: 4
    DiffModel {
        id: diff
        key: view.key
        path: view.path
        oldText: view.oldText
        newText: view.newText
    }
    PlainLabel {
        objectName: "diff-path"
        title: view.path
        font.family: "monospace"
        font.pixelSize: 12
        font.bold: true
        elide: Text.ElideMiddle
        width: view.width
    }
    PlainLabel {
        objectName: "diff-too-large"
        visible: diff.isTooLarge
        title: diff.tooLargeText
        color: palette.placeholderText
    }
    Rectangle {
        visible: diff.isReady && !diff.isTooLarge
        width: view.width
        height: lines.height
        radius: 6
        clip: true
        color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.04)
        Column {
            id: lines
            width: parent.width
            Repeater {
                model: diff
                Rectangle {
                    id: line
                    required property string text
                    required property bool isRemoved
                    width: lines.width
                    height: label.implicitHeight
                    color: isRemoved ? Qt.rgba(0.85, 0.2, 0.2, 0.15) : Qt.rgba(0.2, 0.7, 0.3, 0.15)
                    PlainLabel {
                        id: label
                        objectName: line.isRemoved ? "diff-removed" : "diff-added"
                        x: 6
                        width: parent.width - 12
                        text: line.text
                        font.family: "monospace"
                        font.pixelSize: 12
                        wrapMode: Text.WrapAnywhere
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
