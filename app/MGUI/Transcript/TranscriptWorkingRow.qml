import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The working indicator at the end of the transcript: what still runs and for how long.
// When work stops it fades first, keeps its space a moment, then gives it back (WorkingRowState).
Item {
    id: row
    objectName: "transcript-working"
    property bool isShown: false
    property var activities: []
    implicitHeight: state.keepsSpace ? content.height + 10 : 0
    visible: state.keepsRow
    clip: true
    Behavior on implicitHeight { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 250 } }

    WorkingRowState {
        id: state
        isShown: row.isShown
        hasMotion: !TranscriptUi.reduceMotion
    }
    // Not only hidden: the indicator's one-second clock stops once the row is gone.
    WorkingIndicator {
        id: content
        y: 10
        width: row.width
        activities: row.activities
        visible: row.isShown || state.keepsRow
        opacity: row.isShown ? 1 : 0
        Behavior on opacity { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 200 } }
    }
}
