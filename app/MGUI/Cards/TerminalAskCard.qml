import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// An agent's command prepared in a terminal: the terminal, the agent's message, and Open
// terminal, Done and Cancel while open; how it ended once answered.
PromptCardFrame {
    id: card
    objectName: "terminalAskCard"
    property var details: ({})
    property string promptId: ""
    property var transcript: null
    readonly property bool answered: details.resolution !== undefined
    isOpen: !answered
    tint: "orange"
    Accessible.name: details.title || ""

    CardHeader { width: parent.width; symbol: card.details.symbol || ""; text: card.details.title || "" }
    SelectableText {
        visible: text !== ""
        width: parent.width
        text: card.details.message || ""
    }
    Row {
        visible: !card.answered
        spacing: 8
        PlainButton {
            objectName: "terminalAskOpen"
            text: card.details.openText || ""
            Accessible.name: text
            highlighted: true
            onClicked: card.transcript.openTerminal(card.details.terminalId)
        }
        PlainButton {
            objectName: "terminalAskDone"
            text: card.details.doneText || ""
            Accessible.name: text
            onClicked: card.transcript.answerTerminal(card.promptId, true)
        }
        PlainButton {
            objectName: "terminalAskCancel"
            text: card.details.cancelText || ""
            Accessible.name: text
            onClicked: card.transcript.answerTerminal(card.promptId, false)
        }
    }
    ResolvedLine {
        objectName: "terminalAskResolved"
        visible: card.answered
        symbol: card.details.resolvedSymbol || ""
        text: card.details.resolution || ""
    }
}
