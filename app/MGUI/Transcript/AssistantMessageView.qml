import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The agent's reply in Markdown, full width without a bubble. While it streams, newly arrived
// text fades in (unless motion is reduced). Where the chat can be forked here, a hover button,
// the context menu and the selection menu offer "Fork from here".
Item {
    id: view
    objectName: "assistant-message"
    property string text: ""
    // The reply's whole text as the transcript shares it; `text` is then only its start, for
    // its name. Where no source is given, the text is built.
    property var source: undefined
    property bool isStreaming: false
    property bool canFork: false
    property var transcript: null
    signal fork()
    implicitHeight: blocks.implicitHeight
    Accessible.name: text
    // Ctrl+C copies the selection across the reply's blocks (a single line loses a list marker);
    // Ctrl+A selects the whole reply, whose copy takes every block, shown or far away.
    Keys.onPressed: (event) => {
        if (event.matches(StandardKey.Copy) && messageSelection.hasSelection) {
            TranscriptUi.copySelection(messageSelection.selectedText);
            event.accepted = true;
            view.keysBack();
        } else if (event.matches(StandardKey.SelectAll)) {
            messageSelection.selectAll();
            event.accepted = true;
        } else if (event.key === Qt.Key_Escape && view.keysBeforeSelection !== null) {
            event.accepted = true;
            view.keysBack();
        }
    }
    // A press that selects gives the reply the keys, for Ctrl+C and Ctrl+A. Where they were
    // before it, they go back once the selection's gesture is over: a copy, Escape, a menu or
    // the reply sheet closed.
    property Item keysBeforeSelection: null
    function keysBack() {
        const to = view.keysBeforeSelection;
        view.keysBeforeSelection = null;
        if (to && view.activeFocus) to.forceActiveFocus();
    }
    // Given back here by a popup or sheet that closed (a reply written or cancelled): on they go.
    onActiveFocusChanged: if (activeFocus && !selecting.pressed && keysBeforeSelection !== null) keysBack()

    MessageSelection {
        id: messageSelection
        root: view
        document: document
    }
    // Behind the text: the text blocks let presses through (they do not select by themselves),
    // so a drag selects from block to block as in one document. A click on a link opens it.
    MouseArea {
        id: selecting
        objectName: "assistant-message-selection"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        cursorShape: Qt.IBeamCursor
        property bool moved: false
        onPressed: (mouse) => {
            moved = false;
            view.keysBeforeSelection = TranscriptUi.keysBeforePress(view);
            view.forceActiveFocus();
            messageSelection.press(mouse.x, mouse.y);
        }
        onPositionChanged: (mouse) => {
            if (!pressed) return;
            moved = true;
            messageSelection.extend(mouse.x, mouse.y);
        }
        onClicked: (mouse) => {
            if (moved) return;
            const link = messageSelection.linkAt(mouse.x, mouse.y);
            if (link !== "") TranscriptUi.openLink(link);
        }
        onDoubleClicked: (mouse) => messageSelection.selectWordAt(mouse.x, mouse.y)
    }

    MarkdownDocument {
        id: document
        text: view.text
        source: view.source
    }
    MarkdownView {
        id: blocks
        width: view.width
        blocks: document.model
        transcript: view.transcript
        forks: view.canFork
        selection: messageSelection
        fades: view.isStreaming && !TranscriptUi.reduceMotion
        onForkChosen: view.fork()
    }
    HoverHandler { id: hover; enabled: view.canFork }
    // The fork button and its menu are made when first wanted: a page of replies coming in
    // made a button and a menu for each of them in one frame, for none the reader points at.
    Loader {
        objectName: "fork-button-slot"
        active: view.canFork && hover.hovered
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: -6
        sourceComponent: ToolButton {
            objectName: "fork-button"
            width: 26
            height: 26
            Accessible.name: TranscriptUi.forkText
            ToolTip.text: TranscriptUi.forkText
            ToolTip.visible: hovered
            contentItem: Symbol { name: "arrow.triangle.branch"; size: 14; color: palette.buttonText }
            onClicked: view.fork()
        }
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: view.canFork
        property Item keysBefore: null
        onPressedChanged: if (pressed) keysBefore = TranscriptUi.keysBeforePress(view) ?? view.Window.activeFocusItem
        onTapped: (point) => {
            forkMenu.active = true;
            (forkMenu.item as PlainMenu).popupAfterPress(keysBefore, view.Window.activeFocusItem, point.position);
        }
    }
    Loader {
        id: forkMenu
        active: false
        sourceComponent: PlainMenu {
            parent: view
            objectName: "fork-menu"
            PlainMenuItem {
                objectName: "fork-menu-item"
                text: TranscriptUi.forkText
                symbol: "arrow.triangle.branch"
                Accessible.name: text
                onTriggered: view.fork()
            }
        }
    }
}
