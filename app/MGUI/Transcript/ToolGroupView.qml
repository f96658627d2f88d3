import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A run of tool calls: a single call alone, or a group with a header that counts the calls
// ("Used 2 tools"), sums their time and folds the list; the calls are indented under it and joined by a guide line.
Column {
    id: view
    objectName: details.header === "alone" ? "tool-run" : (details.identifier || "tool-group")
    property var details: ({})
    // Off for the warm-up group: its header and calls carry no identifiers a real group's have.
    property bool identified: true
    property bool isOpen: false
    property var transcript: null
    property var expandedByUser: undefined
    readonly property bool alone: details.header === "alone"
    readonly property bool expanded: alone || (expandedByUser !== undefined ? expandedByUser : isOpen)
    readonly property bool mediaOpened: transcript ? transcript.openedMediaSources.indexOf(details.runId || "") >= 0 : false
    spacing: alone ? 0 : 6
    readonly property bool dark: palette.window.hslLightness < 0.5
    readonly property int fadeMs: TranscriptUi.reduceMotion ? 0 : 220
    // The calls of a group rise in as they come, while the transcript's rows move.
    readonly property bool callsRise: !alone && !!transcript && transcript.isPacing && !TranscriptUi.reduceMotion
    onMediaOpenedChanged: if (expandedByUser === undefined) expandedByUser = expanded

    AbstractButton {
        id: header
        objectName: view.identified ? "tool-group-header" : ""
        visible: !view.alone
        enabled: view.details.header === "shown"
        opacity: enabled ? 1 : 0
        width: view.width
        implicitHeight: 28
        Accessible.name: headline.text
        background: ToolStatusBackground {
            toolState: view.details.state || "completed"
            cornerRadius: 8
        }
        onClicked: {
            if (view.transcript) view.transcript.unpin();
            const was = view.expanded;
            view.expandedByUser = !was;
            if (was && view.transcript) view.transcript.toolGroupCollapsed((view.details.calls || []).map(c => c.id));
        }
        Row {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: view.details.symbol || ""
                size: 14
                color: palette.placeholderText
            }
            PlainLabel {
                id: headline
                objectName: view.identified ? "tool-group-headline" : ""
                anchors.verticalCenter: parent.verticalCenter
                title: view.details.headline || ""
                font.pixelSize: 13
            }
            PlainLabel {
                objectName: view.identified ? "tool-group-duration" : ""
                anchors.verticalCenter: parent.verticalCenter
                opacity: view.details.duration ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: view.fadeMs } }
                title: view.details.duration || ""
                font.pixelSize: 11
                // Digits of one width: the time does not jitter as it counts.
                font.family: "monospace"
                color: palette.placeholderText
            }
            Spinner {
                anchors.verticalCenter: parent.verticalCenter
                opacity: view.details.isRunning ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: view.fadeMs } }
                running: !!view.details.isRunning
                implicitWidth: 14
                implicitHeight: 14
            }
            // Calls the agent left running in the background, once none runs in the turn.
            StateIconView {
                objectName: view.identified ? "tool-group-background-icon" : ""
                anchors.verticalCenter: parent.verticalCenter
                readonly property bool shown: !view.details.isRunning && !!view.details.hasBackgroundTask
                opacity: shown ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: view.fadeMs } }
                symbol: Symbols.stateSymbol("monitoring")
                color: Symbols.stateColor("monitoring", view.dark, palette.placeholderText)
                animated: shown
                reduceMotion: TranscriptUi.reduceMotion
                size: 12
                Accessible.name: Symbols.stateLabel("monitoring")
            }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron.right"
                size: 10
                rotation: view.expanded ? 90 : 0
                color: palette.placeholderText
            }
        }
    }
    Item {
        visible: view.expanded
        width: view.width
        height: calls.height
        // The thin line that joins a group's calls under its header.
        Rectangle {
            objectName: view.identified ? "tool-group-guide" : ""
            x: 7
            y: 4
            width: 1.5
            height: Math.max(0, calls.height - 8)
            radius: 0.75
            color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.18)
            opacity: view.alone ? 0 : 1
        }
        Column {
            id: calls
            x: view.alone ? 0 : 16
            width: view.width - x
            spacing: 4
            // Keyed by call: a change of the group's details changes its calls in place, so a
            // call keeps its view (and a click on it in flight) as the turn goes on and ends.
            Repeater {
                model: KeyedRows { items: view.expanded ? (view.details.calls || []) : [] }
                ToolCallView {
                    id: callView
                    required property var item
                    width: calls.width
                    call: item
                    identified: view.identified
                    transcript: view.transcript
                    // Faded in and risen 10 points into place the first time it shows: drawn
                    // clear and low in the first frame that shows any of it, as a new row is,
                    // and rising from the next. Its row opens to make room for it a frame or two
                    // later, its content clipped at the bottom meanwhile: started at once, the
                    // rise was partly played by the time the row let the call through.
                    property real appearance: 1
                    opacity: appearance
                    transform: Translate { y: (1 - callView.appearance) * 10 }
                    // Whether the clipping items above let some of the call through.
                    function shownAtAll() {
                        const box = callView.mapToItem(null, 0, 0, callView.width, callView.height);
                        let left = box.x, top = box.y, right = box.x + box.width, bottom = box.y + box.height;
                        for (let at = callView.parent; at; at = at.parent) {
                            if (!at.clip) continue;
                            const room = at.mapToItem(null, 0, 0, at.width, at.height);
                            left = Math.max(left, room.x);
                            top = Math.max(top, room.y);
                            right = Math.min(right, room.x + room.width);
                            bottom = Math.min(bottom, room.y + room.height);
                        }
                        return right - left > 0.5 && bottom - top > 0.5;
                    }
                    Component.onCompleted: {
                        if (!view.callsRise) return;
                        appearance = 0;
                        // Each frame until one shows it; the row's opening brings those frames.
                        const waits = FrameWaits.afterEachFrame(callView, function() {
                            if (!callView.shownAtAll()) return false;
                            rise.start();
                            return true;
                        });
                        if (!waits) rise.start();
                    }
                    NumberAnimation {
                        id: rise
                        target: callView
                        property: "appearance"
                        from: 0
                        to: 1
                        duration: (view.transcript ? view.transcript.stepDuration : 0.22) * 1000
                        easing.type: Easing.OutCubic
                    }
                }
            }
        }
    }
}
