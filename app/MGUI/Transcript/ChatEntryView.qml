import QtQuick
import MossyGecko.UI

// One transcript entry in the view of its kind; the row hands it the flags the model worked out.
Loader {
    property string view: ""
    property var details: ({})
    property string entryId: ""
    property string rowId: ""
    property bool isStreaming: false
    property bool isThinking: false
    property bool isGroupOpen: false
    property bool canFork: false
    property var forkSeq: undefined
    // What the entry's media may fetch; everything where no transcript says otherwise.
    property int mediaReach: 2
    property HostModel host: null
    property var transcript: null
    // The screen's TranscriptComponents: the views are shared by every entry, and each finds
    // its flags here, in its parent.
    property var components: null
    sourceComponent: components ? components.entry(view) : null
    // Let go when the row is parked; deleted between frames, not all in the next one.
    onLoaded: ContentReaper.adopt(item)
}
