import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// One fenced code block: its code in a monospaced face, scrolling sideways when a line is too
// long, with its copy button at the top trailing corner.
Rectangle {
    id: block
    objectName: "code-block"
    property string code: ""
    property string language: ""
    // The message's selection across its blocks, or null to select here alone.
    property var selection: null
    // The reply's top-level block this code stands in, for the selection.
    property int selectionBlock: -1
    property var transcript: null
    property bool forks: false
    signal forkChosen()
    implicitHeight: lines.height + 20
    radius: 8
    color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.06)
    border.color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.1)
    Flickable {
        id: scroller
        x: 10
        y: 10
        width: parent.width - 20
        height: lines.height
        contentWidth: lines.width
        contentHeight: lines.height
        clip: true
        interactive: contentWidth > width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: ScrollBar { policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }
        // With the selection's menu of every transcript text: Copy, Reply, Fork from here.
        SelectableText {
            id: lines
            objectName: "code-block-text"
            width: Math.max(implicitWidth, scroller.width)
            text: block.code
            wrapMode: TextEdit.NoWrap
            transcript: block.transcript
            forks: block.forks
            selection: block.selection
            selectionBlock: block.selectionBlock
            font.family: "monospace"
            font.pixelSize: 13
            onForkChosen: block.forkChosen()
        }
    }
    CopyButton {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        copiedText: block.code
    }
}
