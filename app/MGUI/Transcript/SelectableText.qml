import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// Text the person can select and copy, plain or rich (escaped Markdown runs). A click on a link
// opens it only when it is a web or mail address; the address shows before. The selection's
// menu offers Copy, Reply and, where the row gives one, Fork from here.
TextEdit {
    id: edit
    property var transcript: null
    property bool forks: false
    // Newly arrived text fades in over the given background.
    property bool fades: false
    property color fadeCover: palette.base
    // A message's selection across its blocks (MessageSelection), which then drives this one;
    // `selectionPrefix` goes before this text in a copy that takes its start.
    property var selection: null
    property string selectionPrefix: ""
    // The reply's top-level block this text belongs to (-1 where every block is made).
    property int selectionBlock: -1
    // What joins this text to the one before it in such a copy: a line break, or a tab between
    // the cells of a table row.
    property string selectionSeparator: ""
    // What Copy and Reply take: the message's whole selection where there is one.
    readonly property string chosenText: selection !== null && selection.hasSelection ? selection.selectedText
                                                                                     : selectedText
    // Off where the view around gives the text a menu of its own.
    property bool hasMenu: true
    signal forkChosen()
    readOnly: true
    // Agent and host text is never markup unless the Markdown view made it so (escaped).
    textFormat: TextEdit.PlainText
    selectByMouse: selection === null
    persistentSelection: true
    wrapMode: TextEdit.Wrap
    color: palette.text
    selectionColor: palette.highlight
    selectedTextColor: palette.highlightedText
    font.pixelSize: 14
    onLinkActivated: (link) => TranscriptUi.openLink(link)
    // Ctrl+C copies as the menu's Copy does: a single line without its list marker.
    Keys.onPressed: (event) => {
        if (event.matches(StandardKey.Copy) && edit.chosenText !== "") {
            TranscriptUi.copySelection(edit.chosenText);
            event.accepted = true;
            edit.keysBack();
        } else if (event.key === Qt.Key_Escape && edit.keysBeforeSelection !== null) {
            event.accepted = true;
            edit.keysBack();
        }
    }
    // A press that selects gives the text the keys, for Ctrl+C. Where they were before it, they
    // go back once the selection's gesture is over: a copy, Escape, its menu or the reply sheet
    // closed. Inside a message's selection the message does this.
    property Item keysBeforeSelection: null
    function keysBack() {
        const to = edit.keysBeforeSelection;
        edit.keysBeforeSelection = null;
        if (to && edit.activeFocus) to.forceActiveFocus();
    }
    PointHandler {
        id: selectingPress
        acceptedButtons: Qt.LeftButton
        enabled: edit.selectByMouse
        onActiveChanged: if (active) edit.keysBeforeSelection = TranscriptUi.keysBeforePress(edit)
    }
    // Given back here by a popup or sheet that closed (a reply written or cancelled): on they go.
    onActiveFocusChanged: if (activeFocus && !selectingPress.active && keysBeforeSelection !== null) keysBack()
    readonly property bool replies: edit.transcript !== null && edit.transcript.canReply
    // The covers take the colour the text stands on, tints of its row included.
    function startFading() {
        edit.fadeCover = TranscriptUi.backgroundOf(edit, palette.base);
        fade.active = true;
    }
    Component.onCompleted: {
        if (selection !== null) selection.add(edit, selectionPrefix, selectionSeparator, selectionBlock);
        if (fades) startFading();
    }
    // Only one text shows a selection: the one the person selected in last.
    onSelectedTextChanged: if (selection === null && selectedText !== "") TranscriptUi.textSelected(edit)
    onSelectionPrefixChanged: if (selection !== null) selection.add(edit, selectionPrefix, selectionSeparator, selectionBlock)
    HoverHandler {
        cursorShape: edit.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
    // Takes the press for itself, so the message around it opens no second menu of its own.
    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: edit.hasMenu
        gesturePolicy: TapHandler.WithinBounds
        // Handlers see the press before the text takes the keys for it.
        property Item keysBefore: null
        onPressedChanged: if (pressed) keysBefore = TranscriptUi.keysBeforePress(edit) ?? edit.Window.activeFocusItem
        onTapped: (point) => {
            menu.wanted = true;
            (menu.item as PlainMenu).popupAfterPress(keysBefore, edit.Window.activeFocusItem, point.position);
        }
    }
    // The address a link opens, as plain text (the attached tool tip would read it as markup);
    // made only while a link is under the pointer.
    Loader {
        active: edit.hoveredLink !== ""
        sourceComponent: PlainToolTip {
            objectName: "link-address"
            parent: edit
            visible: true
            text: TranscriptUi.linkShown(edit.hoveredLink)
        }
    }
    // Made once the text first streams, and kept so its last covers fade out: a finished
    // reply's paragraphs never stream and need none.
    onFadesChanged: if (fades) startFading()
    Loader {
        id: fade
        active: false
        sourceComponent: StreamedTextFade {
            objectName: "streamed-text-fade"
            parent: edit
            target: edit
            active: edit.fades
            cover: edit.fadeCover
        }
    }
    // Made on the first selection or right click: a streamed reply makes a text item per
    // paragraph as it grows, and a menu each would cost a frame.
    Loader {
        id: menu
        property bool wanted: false
        active: edit.hasMenu && (wanted || edit.chosenText !== "")
        sourceComponent: PlainMenu {
            parent: edit
            objectName: "selection-menu"
            PlainMenuItem {
                objectName: "selection-copy"
                text: TranscriptUi.copyText
                // Its title stands where the symbols' titles do.
                symbolColumn: edit.replies || edit.forks
                Accessible.name: text
                enabled: edit.chosenText !== ""
                onTriggered: TranscriptUi.copySelection(edit.chosenText)
            }
            MenuSeparator {
                visible: edit.replies || edit.forks
                height: visible ? implicitHeight : 0
            }
            PlainMenuItem {
                objectName: "selection-reply"
                text: TranscriptUi.replyText
                symbol: "arrowshape.turn.up.left"
                Accessible.name: text
                visible: edit.replies
                height: visible ? implicitHeight : 0
                enabled: edit.chosenText !== ""
                onTriggered: edit.transcript.reply(TranscriptUi.plainSelection(edit.chosenText))
            }
            PlainMenuItem {
                objectName: "selection-fork"
                text: TranscriptUi.forkText
                symbol: "arrow.triangle.branch"
                Accessible.name: text
                visible: edit.forks
                height: visible ? implicitHeight : 0
                onTriggered: edit.forkChosen()
            }
        }
    }
}
