import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The working indicator at the end of the transcript, with what still runs and for how long.
// When work stops it fades first, keeps its space a moment, then gives it back (WorkingRowState).
Item {
    id: row
    objectName: "transcript-working"
    property bool isShown: false
    property var activities: []
    property double now: TranscriptUi.nowMs()
    implicitHeight: state.keepsSpace ? content.height + 10 : 0
    visible: state.keepsRow
    clip: true
    Behavior on implicitHeight { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 250 } }

    WorkingRowState {
        id: state
        isShown: row.isShown
        hasMotion: !TranscriptUi.reduceMotion
    }
    Timer {
        interval: 1000
        repeat: true
        running: row.isShown && row.activities.length > 0
        onTriggered: row.now = TranscriptUi.nowMs()
    }
    Column {
        id: content
        y: 10
        width: row.width
        spacing: 4
        opacity: row.isShown ? 1 : 0
        Behavior on opacity { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 200 } }
        BusyIndicator {
            running: row.isShown
            implicitWidth: 20
            implicitHeight: 20
        }
        Repeater {
            model: row.activities
            PlainLabel {
                required property var modelData
                title: modelData.title + (modelData.startedAt !== undefined ? "  " + TranscriptUi.elapsed(modelData.startedAt, row.now) : "")
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: palette.placeholderText
            }
        }
    }
}
