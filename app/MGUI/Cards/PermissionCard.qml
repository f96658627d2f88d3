import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A permission request: the headline, the command when there is one (with its copy button),
// one button per option while open, and the option taken once answered.
PromptCardFrame {
    id: card
    objectName: "permission-card"
    property var details: ({})
    property string promptId: ""
    property var transcript: null
    readonly property bool answered: details.resolution !== undefined
    isOpen: !answered
    tint: "orange"
    Accessible.name: PlainTexts.headline(details.headline || "")

    CardHeader { width: parent.width; symbol: card.details.symbol || ""; text: card.details.headline || "" }
    Rectangle {
        visible: !!card.details.command
        width: parent.width
        height: command.height + 16
        radius: 8
        color: Qt.rgba(palette.window.r, palette.window.g, palette.window.b, 0.6)
        SelectableText {
            id: command
            objectName: "permission-command"
            x: 8
            y: 8
            width: parent.width - 60
            text: card.details.command || ""
            font.family: "monospace"
            font.pixelSize: 13
            hasMenu: false
            // On the text itself, so that it sees the press before the text takes the keys, and
            // alone: the frame's handler below takes the presses beside the text.
            TapHandler {
                acceptedButtons: Qt.RightButton
                gesturePolicy: TapHandler.WithinBounds
                property Item keysBefore: null
                onPressedChanged: if (pressed) keysBefore = card.Window.activeFocusItem
                onTapped: (point) => commandMenu.popupAfterPress(keysBefore, card.Window.activeFocusItem,
                                                                 command.mapToItem(command.parent, point.position))
            }
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            property Item keysBefore: null
            onPressedChanged: if (pressed) keysBefore = card.Window.activeFocusItem
            onTapped: (point) => commandMenu.popupAfterPress(keysBefore, card.Window.activeFocusItem, point.position)
        }
        PlainMenu {
            id: commandMenu
            objectName: "permission-command-menu"
            MenuItem {
                objectName: "permission-command-copy"
                text: TranscriptUi.copyText
                Accessible.name: text
                onTriggered: TranscriptUi.copy(card.details.command || "")
            }
        }
        CopyButton {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 2
            copiedText: card.details.command || ""
        }
    }
    Flow {
        id: options
        visible: !card.answered
        width: parent.width
        spacing: 8
        Repeater {
            model: card.answered ? [] : card.details.options
            PlainButton {
                id: option
                required property var modelData
                objectName: modelData.identifier
                // An agent's long option title is cut inside the card; the whole title shows
                // on hover.
                width: Math.min(implicitWidth, options.width)
                text: modelData.name
                Accessible.name: modelData.name
                highlighted: modelData.isProminent
                onClicked: card.transcript.choosePermission(card.promptId, modelData.id)
                PlainToolTip { visible: option.hovered && option.width < option.implicitWidth; text: option.modelData.name; delay: 600 }
            }
        }
    }
    ResolvedLine {
        objectName: "permission-resolved"
        visible: card.answered
        symbol: card.details.resolvedSymbol || ""
        text: card.details.resolution || ""
    }
}
