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
    property bool isStreaming: false
    property bool canFork: false
    property var transcript: null
    signal fork()
    implicitHeight: blocks.implicitHeight
    Accessible.name: text

    MarkdownDocument {
        id: document
        text: view.text
    }
    MarkdownView {
        id: blocks
        width: view.width
        blocks: document.model
        transcript: view.transcript
        forks: view.canFork
        fades: view.isStreaming && !TranscriptUi.reduceMotion
        onForkChosen: view.fork()
    }
    HoverHandler { id: hover; enabled: view.canFork }
    ToolButton {
        objectName: "fork-button"
        visible: view.canFork && hover.hovered
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: -6
        width: 26
        height: 26
        Accessible.name: TranscriptUi.forkText
        ToolTip.text: TranscriptUi.forkText
        ToolTip.visible: hovered
        contentItem: Symbol { name: "arrow.triangle.branch"; size: 14; color: palette.buttonText }
        onClicked: view.fork()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: view.canFork
        onTapped: forkMenu.popup()
    }
    PlainMenu {
        id: forkMenu
        PlainMenuItem {
            objectName: "fork-menu-item"
            text: TranscriptUi.forkText
            Accessible.name: text
            onTriggered: view.fork()
        }
    }
}
