import QtQuick
import MossyGecko.UI

// One row of the transcript's stack: the live entry view 10 points below the row before, or,
// while parked, a spacer of its measured height; held at its old height just after unparking.
// It reports its height, plays its appearance when the pacer revealed it, and is highlighted
// while a reveal request points at it.
Item {
    id: row
    required property int index
    required property string rowId
    required property string entryId
    required property string view
    required property var details
    required property bool isParked
    required property real parkedHeight
    required property real heldHeight
    required property bool appears
    required property bool isRevealed
    required property bool isStreaming
    required property bool isThinking
    required property bool isGroupOpen
    required property bool canFork
    required property var forkSeq
    property HostModel host: null
    property var transcript: null
    property bool moves: false
    objectName: "transcript-row-" + rowId
    height: isParked ? parkedHeight : heldHeight >= 0 ? heldHeight : (entry.item ? entry.height + 10 : 0)
    clip: heldHeight >= 0
    onHeightChanged: if (transcript) transcript.rowMeasured(rowId, height)
    Component.onCompleted: if (transcript) transcript.rowMeasured(rowId, height)

    Rectangle {
        objectName: "transcript-reveal-highlight"
        x: -6
        y: 4
        width: parent.width + 12
        height: parent.height + 2
        radius: 12
        color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.12)
        opacity: row.isRevealed ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 200 } }
    }
    ChatEntryView {
        id: entry
        y: 10
        width: row.width
        active: !row.isParked
        view: row.view
        details: row.details
        entryId: row.entryId
        row: row.index
        isStreaming: row.isStreaming
        isThinking: row.isThinking
        isGroupOpen: row.isGroupOpen
        canFork: row.canFork
        forkSeq: row.forkSeq
        host: row.host
        transcript: row.transcript
        NumberAnimation on opacity {
            id: appear
            running: false
            from: 0
            to: 1
            duration: 250
            easing.type: Easing.OutCubic
        }
        Component.onCompleted: if (row.appears && row.moves) appear.start()
    }
}
