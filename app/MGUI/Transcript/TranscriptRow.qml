import QtQuick
import MossyGecko.UI

// One row of the transcript's stack: the live entry view 10 points below the row before, or,
// while parked, a spacer of its measured height; held at its old height just after unparking;
// at an estimated height while a row of an earlier page is still being built.
// It reports its height, plays its appearance when the pacer revealed it, and is highlighted
// while a reveal request points at it.
Item {
    id: row
    required property string rowId
    required property string entryId
    required property string view
    required property var details
    // Parking and the media reach come through this object, which notifies by itself.
    required property TranscriptRowState rowState
    // A row made for the viewport keeps its content until the stack parks it as it leaves: its
    // state parked it a frame early, while it was still in view.
    property bool isParked: rowState ? rowState.isParked && !inView : false
    property real parkedHeight: rowState ? rowState.parkedHeight : 0
    property real heldHeight: rowState ? rowState.heldHeight : -1
    // How near the screen the row is: what its media may fetch (none, headers, files).
    property int mediaReach: rowState ? rowState.mediaReach : 0
    required property bool appears
    required property bool isRevealed
    required property bool isStreaming
    required property bool isThinking
    required property bool isGroupOpen
    required property bool canFork
    required property var forkSeq
    // A row of an earlier page stands at the height the model estimated until its entry is
    // built, over the next frames; -1 for a row built at once.
    required property real estimatedHeight
    property HostModel host: null
    property var transcript: null
    // The screen's TranscriptComponents, shared by its rows.
    property var components: null
    property bool moves: false
    // A press is in flight on the transcript: the row's rise waits, so it stays under the pointer.
    property bool held: false
    onHeldChanged: if (rise.running) rise.paused = held
    // The pacer's step, in seconds: the length of every motion of the row.
    property real stepDuration: 0.22
    objectName: "transcript-row-" + rowId
    // The row's natural height: the entry and the gap above it. Parking learns this one.
    readonly property real natural: entry.item ? entry.implicitHeight + 10 : 0
    // While rows move, the shown height follows the natural one over a pacing step, the content
    // clipped at the bottom, so a row opens from the top; a new row also fades in and rises.
    // While it enters, the row opens with its fade: height, opacity and rise share one curve.
    property real shown: entering ? natural * appearance
                                  : standsAtEstimate || (estimatedHeight >= 0 && !entry.item) ? estimatedHeight : natural
    // The rows of an earlier page all keep their estimate while they are built and take their
    // own heights together, in one frame, while the view is still held on its old first row:
    // each row taking its height as it came moved every row below it, frame after frame.
    property bool standsAtEstimate: estimatedHeight >= 0
    property bool takesHeight: false
    function endEstimate() {
        if (!standsAtEstimate) return;
        takesHeight = true;
        standsAtEstimate = false;
        takesHeight = false;
    }
    // Set by the stack once the row meets the viewport: its content is made at once, in the
    // frame that shows it.
    property bool inView: false
    onInViewChanged: if (inView) endEstimate()
    property bool measured: false
    // Whether the row enters, opening from nothing while it fades in and rises: decided once,
    // when it is made, from the transcript's pacing (the stack hides a row before it is
    // complete, so `moves` is still false then). As a binding, motion starting later hid a row
    // that was already built, and nothing brought it back; the rise always runs to its end.
    property bool entering: false
    property real appearance: 1
    Component.onCompleted: {
        const paces = transcript ? transcript.isPacing && !TranscriptUi.reduceMotion : moves;
        if (!appears || !paces || estimatedHeight >= 0) return;
        entering = true;
        appearance = 0;
        // A row built at once has its height already; one built in slices rises once it has.
        if (natural > 0) riseAfterAFrame();
    }
    // The rise starts once a frame has shown the row closed and clear: started at once, a slow
    // first frame already drew it half open.
    property bool riseWaits: false
    function riseAfterAFrame() {
        if (riseWaits) return;
        const waits = FrameWaits.afterEachFrame(row, function() {
            row.riseWaits = false;
            if (row.entering && !rise.running) {
                rise.start();
                if (row.held) rise.paused = true;
            }
            return true;
        });
        if (waits) riseWaits = true;
        else rise.start();
    }
    NumberAnimation {
        id: rise
        target: row
        property: "appearance"
        from: 0
        to: 1
        duration: row.stepDuration * 1000
        easing.type: Easing.OutCubic
        onStopped: {
            row.appearance = 1;
            row.entering = false;
        }
    }
    // A row let go from its hold while its content is still being built stays at the held
    // height until it is built: ending the build at once there, in one frame, was a long hitch.
    // A row built again after parking starts with it (the hold may be over by then).
    property real keptHeight: -1
    onHeldHeightChanged: if (heldHeight >= 0) keptHeight = heldHeight
    height: isParked ? parkedHeight : heldHeight >= 0 ? heldHeight : keptHeight >= 0 && entry.status === Loader.Loading ? keptHeight : shown
    clip: heldHeight >= 0 || shown < natural
    Behavior on shown {
        enabled: row.moves && !row.entering && !row.takesHeight && (row.measured || row.appears)
        NumberAnimation { duration: row.stepDuration * 1000; easing.type: Easing.OutCubic }
    }
    // A new width makes the model forget every height; a row whose height stays tells it again
    // once the change has gone through (its media waits for its place).
    // Heights go to the model through the row's state: a property write makes no script object,
    // where every call into C++ did, and those were most of what the scroll's collections swept.
    function remeasure() {
        if (rowState && natural > 0 && !isParked) rowState.measuredHeight = natural;
    }
    // A row being made takes its width before it has a height: nothing to tell then.
    onWidthChanged: {
        if (natural <= 0) return;
        remeasures = true;
        later.running = true;
    }
    // Once the change has gone through; one timer for both, a row is built with few objects.
    property bool remeasures: false
    property bool settles: false
    Timer {
        id: later
        interval: 0
        onTriggered: {
            if (row.settles) row.measured = true;
            if (row.remeasures) row.remeasure();
            row.settles = false;
            row.remeasures = false;
        }
    }
    onNaturalChanged: {
        if (rowState && natural > 0) rowState.measuredHeight = natural;
        if (natural > 0 && !measured) {
            settles = true;
            later.running = true;
        }
        if (natural > 0 && entering && !rise.running) riseAfterAFrame();
    }
    Timer {
        running: row.standsAtEstimate
        interval: 400
        onTriggered: row.endEstimate()
    }

    // Built only while a reveal points at the row, and while it fades out after.
    Loader {
        objectName: "transcript-reveal-highlight"
        readonly property bool revealed: row.isRevealed
        x: -6
        y: 4
        width: row.width + 12
        height: row.height + 2
        // Set by the highlight while it shows at all.
        property bool fading: false
        active: revealed || fading
        sourceComponent: row.components ? row.components.revealHighlight : null
    }
    ChatEntryView {
        id: entry
        y: 10
        // The rise is a transform, not a move: moving the loader sizes it again, which changed
        // `natural` while its own change was being handled.
        transform: Translate { y: (1 - row.appearance) * 10 }
        opacity: row.appearance
        width: row.width
        active: !row.isParked
        // Out of the scene graph too, so a scroll does not walk a parked row's nodes.
        visible: !row.isParked
        // A row coming back from parking is held at its stored height, so its content can be
        // built over the next frames instead of all in the frame of the scroll step.
        // Once started in slices, a build stays in slices, until the row meets the viewport:
        // Loader then ends it at once.
        asynchronous: !row.inView && (row.isParked || row.heldHeight >= 0 || row.keptHeight >= 0 || row.estimatedHeight >= 0 || status === Loader.Loading)
        onStatusChanged: if (status === Loader.Ready) row.keptHeight = -1
        view: row.view
        details: row.details
        entryId: row.entryId
        rowId: row.rowId
        isStreaming: row.isStreaming
        isThinking: row.isThinking
        isGroupOpen: row.isGroupOpen
        canFork: row.canFork
        forkSeq: row.forkSeq
        mediaReach: row.mediaReach
        host: row.host
        transcript: row.transcript
        components: row.components
    }
}
