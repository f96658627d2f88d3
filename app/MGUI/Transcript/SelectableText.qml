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
    signal forkChosen()
    readOnly: true
    // Agent and host text is never markup unless the Markdown view made it so (escaped).
    textFormat: TextEdit.PlainText
    selectByMouse: true
    persistentSelection: true
    wrapMode: TextEdit.Wrap
    color: palette.text
    selectionColor: palette.highlight
    selectedTextColor: palette.highlightedText
    font.pixelSize: 14
    onLinkActivated: (link) => TranscriptUi.openLink(link)
    ToolTip.visible: hoveredLink !== ""
    ToolTip.text: TranscriptUi.linkShown(hoveredLink)
    HoverHandler {
        cursorShape: edit.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
    // Takes the press for itself, so the message around it opens no second menu of its own.
    TapHandler {
        acceptedButtons: Qt.RightButton
        gesturePolicy: TapHandler.WithinBounds
        onTapped: {
            menu.wanted = true;
            (menu.item as Menu).popup();
        }
    }
    StreamedTextFade {
        target: edit
        active: edit.fades
        cover: edit.fadeCover
    }
    // Made on the first selection or right click: a streamed reply makes a text item per
    // paragraph as it grows, and a menu each would cost a frame.
    Loader {
        id: menu
        property bool wanted: false
        active: wanted || edit.selectedText !== ""
        sourceComponent: Menu {
            parent: edit
            objectName: "selection-menu"
            MenuItem {
                objectName: "selection-copy"
                text: TranscriptUi.copyText
                Accessible.name: text
                enabled: edit.selectedText !== ""
                onTriggered: TranscriptUi.copySelection(edit.selectedText)
            }
            MenuSeparator {}
            MenuItem {
                objectName: "selection-reply"
                text: TranscriptUi.replyText
                Accessible.name: text
                visible: edit.transcript !== null
                enabled: edit.selectedText !== ""
                onTriggered: edit.transcript.reply(TranscriptUi.plainSelection(edit.selectedText))
            }
            MenuItem {
                objectName: "selection-fork"
                text: TranscriptUi.forkText
                Accessible.name: text
                visible: edit.forks
                onTriggered: edit.forkChosen()
            }
        }
    }
}
