import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The scrolling transcript of one chat. The C++ model decides which rows exist, which are parked,
// how tall the stack is and where the viewport goes; this view stacks the rows (sitting at the
// bottom when they are fewer than a screenful), reports its scrolling and row heights, keeps the
// end in view while pinned, and offers the jump to the latest row.
Item {
    id: transcriptView
    property HostModel host: null
    property string sessionId: ""
    // The window's requests to show a journal entry; this chat's is taken when it shows.
    property TranscriptReveal reveal: null
    property real padding: 16
    property real maxContentWidth: 820
    // Off where the person only reads the chat: a reply would have no composer to go to.
    property bool canReply: true
    // Where the rows' popovers and menus give the keys back when they close (the chat's
    // composer); none gives them back where they were.
    property Item keysReturnTo: null
    readonly property ChatTranscriptModel model: chatModel
    // The trailing rows move like the entries: over the pacer's step, only while it paces.
    readonly property bool trailingMoves: !TranscriptUi.reduceMotion && chatModel.isPacing
    implicitWidth: 900
    implicitHeight: 700

    // A row after the entries (background tasks, alarms, the asleep badge, a queued prompt): it
    // opens from the top and fades in when it comes, and closes when it goes.
    component TrailingRow: Item {
        id: trailingRow
        property bool isShown: true
        property real natural: 0
        property bool moves: false
        property real duration: 0.22
        height: isShown ? natural : 0
        visible: height > 0
        clip: height < natural
        opacity: isShown ? 1 : 0
        Behavior on height {
            enabled: trailingRow.moves
            NumberAnimation { duration: trailingRow.duration * 1000; easing.type: Easing.OutCubic }
        }
        Behavior on opacity {
            enabled: trailingRow.moves
            NumberAnimation { duration: trailingRow.duration * 1000; easing.type: Easing.OutCubic }
        }
    }

    // What the rows load, made once for all of them.
    TranscriptComponents { id: rowComponents; keysReturnTo: transcriptView.keysReturnTo }
    ChatTranscriptModel {
        id: chatModel
        host: transcriptView.host
        sessionId: transcriptView.sessionId
        reveal: transcriptView.reveal
        reduceMotion: TranscriptUi.reduceMotion
        // Rows stay built for a screen reader, which reads the whole transcript.
        screenReader: TranscriptUi.screenReader
        canReply: transcriptView.canReply
        naturalHeight: entries.height + trailing.height
        rowsTop: stack.y + entries.y + rowsSlot.y
        rowsLaidOut: rowStack.laidOutRows
        onScrollRequested: (rowId, anchor, offset) => transcriptView.scrollTo(rowId, anchor, offset)
        onOpenSubagentRequested: (subagentId) => tray.tray.open(subagentId)
    }

    // While a press is in flight the rows stay where the person pressed them: the stack keeps
    // at least its height of the press (a working row giving its space back moved every row
    // above it down under the pointer) and the view waits to follow the end, so the release
    // lands on what the press did.
    // Its top stays put as well: rows sitting at the bottom of a short chat rose as the last
    // words grew in under them.
    property real heldStackHeight: -1
    property real heldStackY: -1
    readonly property real shownStackHeight: heldStackHeight >= 0 ? Math.max(heldStackHeight, chatModel.stackHeight)
                                                                  : chatModel.stackHeight
    function pressChanged(active) {
        if (active) {
            heldStackHeight = chatModel.stackHeight;
            heldStackY = stack.y;
            return;
        }
        heldStackHeight = -1;
        heldStackY = -1;
        if (chatModel.isPinnedToBottom) transcriptView.toEnd();
    }
    function toEnd() {
        if (pressing.active) return;
        flick.contentY = Math.max(0, flick.contentHeight - flick.height);
    }
    function scrollTo(rowId, anchor, offset) {
        if (rowId === "transcript-bottom") {
            transcriptView.toEnd();
            return;
        }
        const i = chatModel.indexOfRow(rowId);
        const item = i >= 0 ? rowStack.itemAt(i) : null;
        if (!item) return;
        // From the stack's top as its bindings will place it: asked while the content grows,
        // the stack may not have moved yet.
        const stackHeight = heldStackHeight >= 0 ? Math.max(heldStackHeight, chatModel.stackHeight) : chatModel.stackHeight;
        const stackY = heldStackY >= 0 ? heldStackY : content.height - transcriptView.padding - stackHeight;
        const y = stackY + item.mapToItem(stack, 0, 0).y;
        let target = y - (offset || 0);
        if (anchor === ChatTranscriptModel.AnchorCenter) target = y + item.height / 2 - flick.height / 2;
        else if (anchor === ChatTranscriptModel.AnchorBottom) target = y + item.height - flick.height;
        flick.contentY = Math.max(0, Math.min(target, flick.contentHeight - flick.height));
    }
    // Rows above the viewport came in (an earlier page) or took other heights: the view follows
    // the rows in it, in the layout that moved them, so none of them moves. Not while pinned
    // (the end is followed). The content's new height may not be laid out yet, so only the top
    // bounds the view here.
    // A write to the view's place ends a fling or the wheel's motion: it goes on from the new
    // place at the speed it had, aimed at the new top, the model told of no pause.
    // The view stands on whole pixels: what a follow's rounding left is given to the next one,
    // so that follows after follows add up to what the rows moved.
    property bool reaiming: false
    property real aimedVelocity: 0
    property real followLeft: 0
    // Slower than this a motion has ended: a flick aimed at under a pixel's travel never ends in
    // Qt, the view counted as moving for good with nothing moving.
    readonly property real slowestAim: 75
    function keepRowsInView(dy) {
        if (chatModel.isPinnedToBottom) return;
        // Aimed again already in this frame, Qt reads the new motion's speed as 0 until it has
        // moved once: the speed it was aimed at goes on.
        const speed = !flick.flicking ? 0 : flick.verticalVelocity !== 0 ? flick.verticalVelocity : aimedVelocity;
        const velocity = Math.abs(speed) < slowestAim ? 0 : speed;
        reaiming = velocity !== 0;
        aimedVelocity = velocity;
        const to = Math.max(0, flick.contentY + dy + followLeft);
        flick.contentY = to;
        followLeft = Math.abs(to - flick.contentY) < 1 ? to - flick.contentY : 0;
        if (reaiming) flick.flick(0, -velocity);
        reaiming = false;
        // Aimed where there is nowhere to go (the top), no motion starts again: the person's
        // scroll ended here, and the model, told nothing, counted them as scrolling for good.
        if (velocity !== 0 && !flick.flicking) transcriptView.tellPhase();
    }
    function phase() {
        if (flick.dragging) return ChatTranscriptModel.PhaseInteracting;
        if (flick.flicking) return ChatTranscriptModel.PhaseDecelerating;
        return ChatTranscriptModel.PhaseIdle;
    }

    // The geometry goes to the model after the bindings of this change have settled. Started
    // by a property write, not `restart()`: each call from script into C++ makes a script
    // object, and this runs on every step of a scroll.
    Timer {
        id: reportLater
        interval: 0
        onTriggered: chatModel.scrollGeometry(flick.contentY, flick.height, flick.contentHeight)
    }
    // The model judges a scroll's start from where the view stands: a follow not yet reported
    // left it at the place before, at the top, asking for a page the view had moved away from.
    function tellPhase() {
        if (reportLater.running) {
            reportLater.running = false;
            chatModel.scrollGeometry(flick.contentY, flick.height, flick.contentHeight);
        }
        chatModel.setScrollPhase(phase());
    }
    Rectangle {
        anchors.fill: parent
        color: palette.base
    }
    Column {
        objectName: "chat-loading"
        visible: chatModel.isLoading
        anchors.centerIn: parent
        spacing: 8
        Spinner { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
        PlainLabel { title: TranscriptUi.loadingText; color: palette.placeholderText }
    }
    Flickable {
        id: flick
        objectName: "chat-transcript"
        visible: !chatModel.isLoading
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: foot.top
        contentWidth: width
        contentHeight: content.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        pixelAligned: true
        ScrollBar.vertical: ScrollBar {}
        onContentYChanged: reportLater.running = true
        onHeightChanged: {
            if (chatModel.isPinnedToBottom) transcriptView.toEnd();
            reportLater.running = true;
        }
        onWidthChanged: chatModel.setViewportWidth(width)
        onContentHeightChanged: {
            if (chatModel.isPinnedToBottom) transcriptView.toEnd();
            reportLater.running = true;
        }
        onDraggingChanged: transcriptView.tellPhase()
        onFlickingChanged: {
            if (!flicking && !transcriptView.reaiming) transcriptView.aimedVelocity = 0;
            if (!transcriptView.reaiming) transcriptView.tellPhase();
        }
        Component.onCompleted: chatModel.setViewportWidth(width)
        Connections {
            target: chatModel
            function onStateChanged() {
                if (chatModel.isPinnedToBottom && flick.contentY !== Math.max(0, flick.contentHeight - flick.height)) transcriptView.toEnd();
            }
        }

        Item {
            id: content
            width: flick.width
            height: Math.max(flick.height, transcriptView.shownStackHeight + 2 * transcriptView.padding,
                             transcriptView.heldStackY >= 0 ? transcriptView.heldStackY + transcriptView.shownStackHeight + transcriptView.padding : 0)
            Item {
                id: stack
                width: Math.min(content.width, transcriptView.maxContentWidth)
                x: (content.width - width) / 2
                height: transcriptView.shownStackHeight
                y: transcriptView.heldStackY >= 0 ? transcriptView.heldStackY : content.height - transcriptView.padding - height
                Column {
                    id: entries
                    x: transcriptView.padding
                    width: stack.width - 2 * transcriptView.padding
                    Spinner {
                        objectName: "earlier-messages"
                        visible: chatModel.hasEarlier
                        running: visible && TranscriptUi.inViewport(stack.y + entries.y + y, height, flick.contentY, flick.height)
                        anchors.horizontalCenter: parent.horizontalCenter
                        implicitWidth: 24
                        implicitHeight: 24
                    }
                    // The rows stand from the one at the viewport's top, so a page coming in
                    // above or rows taking their heights move only the rows beyond them; rows
                    // far from the viewport are hidden.
                    Item {
                        id: rowsSlot
                        width: entries.width
                        height: rowStack.implicitHeight
                        TranscriptRowStack {
                            id: rowStack
                            y: -firstRowY
                            width: rowsSlot.width
                            viewTop: flick.contentY - stack.y - entries.y - rowsSlot.y
                            viewHeight: flick.height
                            cullMargin: flick.height
                            culls: !TranscriptUi.screenReader
                            model: chatModel
                            estimateRole: "estimatedHeight"
                            stateRole: "rowState"
                            onRowsAboveResized: (dy) => transcriptView.keepRowsInView(dy)
                            delegate: TranscriptRow {
                                width: rowStack.width
                                host: transcriptView.host
                                transcript: chatModel
                                components: rowComponents
                                // A row the stack hides reads neither, so a change of the
                                // pacer's motion re-evaluates only the rows near the viewport,
                                // not every row a long chat has built.
                                moves: visible && !TranscriptUi.reduceMotion && !flick.dragging && chatModel.isPacing
                                stepDuration: visible ? chatModel.stepDuration : 0.22
                                held: visible && pressing.active
                            }
                        }
                    }
                }
                Column {
                    id: trailing
                    x: transcriptView.padding
                    width: stack.width - 2 * transcriptView.padding
                    anchors.bottom: parent.bottom
                    TranscriptWorkingRow {
                        width: trailing.width
                        isShown: chatModel.showsWorking
                        activities: chatModel.workingActivities
                    }
                    // What the agent left running, its alarms and its sleep, under the work.
                    TrailingRow {
                        width: trailing.width
                        isShown: chatModel.hasBackgroundTasks
                        natural: tasks.implicitHeight + 10
                        moves: transcriptView.trailingMoves
                        duration: chatModel.stepDuration
                        BackgroundTasksView {
                            id: tasks
                            y: 10
                            width: parent.width
                            host: transcriptView.host
                            sessionId: transcriptView.sessionId
                        }
                    }
                    TrailingRow {
                        width: trailing.width
                        isShown: chatModel.hasAlarms
                        natural: alarms.implicitHeight + 10
                        moves: transcriptView.trailingMoves
                        duration: chatModel.stepDuration
                        AgentAlarmsView {
                            id: alarms
                            y: 10
                            width: parent.width
                            host: transcriptView.host
                            sessionId: transcriptView.sessionId
                        }
                    }
                    TrailingRow {
                        width: trailing.width
                        isShown: chatModel.showsAsleepBadge
                        natural: asleep.implicitHeight + 10
                        moves: transcriptView.trailingMoves
                        duration: chatModel.stepDuration
                        AsleepBadge { id: asleep; y: 10 }
                    }
                    Repeater {
                        model: chatModel.queuedPrompts
                        TrailingRow {
                            required property var modelData
                            width: trailing.width
                            natural: queued.height + 10
                            moves: transcriptView.trailingMoves
                            duration: chatModel.stepDuration
                            UserMessageView {
                                id: queued
                                y: 10
                                width: parent.width
                                details: parent.modelData
                                host: transcriptView.host
                                transcript: chatModel
                                isQueued: true
                                ToolTip.text: TranscriptUi.queuedHelp
                                ToolTip.visible: hover.hovered
                                HoverHandler { id: hover }
                            }
                        }
                    }
                }
            }
            Item {
                objectName: "transcript-bottom"
                y: content.height - 1
                width: 1
                height: 1
            }
        }
    }
    // Sees every press on the transcript without taking it from the rows under it.
    Item {
        anchors.fill: flick
        PointHandler {
            id: pressing
            objectName: "transcript-press"
            acceptedButtons: Qt.LeftButton
            onActiveChanged: transcriptView.pressChanged(active)
        }
    }
    // The tool rows' one warm-up of the app's run, at the bottom of the rows, barely visible.
    ToolRowWarmUp {
        width: Math.min(flick.width, transcriptView.maxContentWidth) - 2 * transcriptView.padding
        anchors.horizontalCenter: flick.horizontalCenter
        anchors.bottom: flick.bottom
        anchors.bottomMargin: transcriptView.padding
    }
    // The sub-agent tray at the foot, over the composer, while it has sub-agents to show.
    Item {
        id: foot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: tray.visible ? tray.implicitHeight + 8 : 0
        SubagentTrayView {
            id: tray
            host: transcriptView.host
            sessionId: transcriptView.sessionId
            transcript: chatModel
            width: Math.min(foot.width, transcriptView.maxContentWidth) - 2 * transcriptView.padding
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
        }
    }
    RoundButton {
        objectName: "jump-to-latest"
        readonly property bool shown: !chatModel.isLoading && chatModel.showsJumpToLatest
        visible: opacity > 0
        opacity: shown ? 1 : 0
        scale: shown ? 1 : 0.8
        Behavior on opacity { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        Behavior on scale { enabled: !TranscriptUi.reduceMotion; NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: foot.top
        anchors.bottomMargin: 12
        width: 36
        height: 36
        Accessible.name: TranscriptUi.jumpText
        ToolTip.text: TranscriptUi.jumpText
        ToolTip.visible: hovered
        contentItem: Symbol { name: TranscriptUi.jumpSymbol; size: 15; color: palette.buttonText }
        onClicked: chatModel.jumpToLatest()
    }
    PlainLabel {
        objectName: "transcript-error"
        visible: chatModel.lastError !== ""
        title: chatModel.lastError
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 8
        padding: 8
        color: "white"
        background: Rectangle { radius: 8; color: "#c0392b" }
    }
}
