import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A structured question of the agent: its fields (single or multiple choice, text, switch) and
// Submit (Ctrl+Return) and Skip while open; the answer's summary once answered. The values live
// in the card's model, kept by the transcript.
PromptCardFrame {
    id: card
    objectName: "question-card"
    property var details: ({})
    property string promptId: ""
    property var transcript: null
    readonly property bool answered: details.resolution !== undefined
    readonly property QuestionCardModel values: transcript && !answered ? transcript.questionCard(promptId) : null
    isOpen: !answered
    tint: "#3478f6"
    Accessible.name: PlainTexts.headline(details.message || "")

    // The revision makes a binding read the value again after each change of the model.
    function valueText(revision, fieldId) { return card.values.text(fieldId); }
    function valueOn(revision, fieldId) { return card.values.isOn(fieldId); }
    function submit() { card.transcript.answerQuestion(card.promptId, card.values, true); }

    CardHeader { width: parent.width; symbol: card.details.symbol || ""; text: card.details.message || "" }
    Repeater {
        model: card.answered ? [] : card.details.fields
        Column {
            id: field
            required property var modelData
            width: card.width - 28
            spacing: 6
            PlainLabel {
                visible: field.modelData.showsHeading && field.modelData.title !== ""
                width: parent.width
                title: field.modelData.title
                font.bold: true
            }
            PlainLabel {
                visible: field.modelData.detail !== ""
                width: parent.width
                text: field.modelData.detail
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: palette.placeholderText
            }
            Repeater {
                model: field.modelData.options
                AbstractButton {
                    id: option
                    required property var modelData
                    readonly property bool multiple: field.modelData.kind === "multiple"
                    readonly property bool selected: card.values !== null && card.values.revision >= 0
                        && card.values.isSelected(field.modelData.id, modelData.value)
                    objectName: modelData.identifier
                    width: field.width
                    padding: 8
                    Accessible.name: modelData.title
                    Accessible.selected: selected
                    onClicked: card.values.select(field.modelData.id, modelData.value)
                    background: Rectangle {
                        radius: 8
                        color: option.selected ? Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.12) : "transparent"
                    }
                    contentItem: Row {
                        spacing: 10
                        Symbol {
                            name: TranscriptUi.optionSymbol(option.selected, option.multiple)
                            size: 15
                            color: option.selected ? palette.highlight : palette.placeholderText
                        }
                        // Inside the card: a long title wraps to a few lines, then is cut. (The
                        // symbol is the row's first child; an id here would undo the deferral.)
                        Column {
                            width: Math.max(0, option.availableWidth - parent.children[0].width - parent.spacing)
                            spacing: 2
                            PlainLabel {
                                width: parent.width
                                title: option.modelData.title
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                            }
                            PlainLabel {
                                visible: option.modelData.detail !== ""
                                width: parent.width
                                title: option.modelData.detail
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                font.pixelSize: 11
                                color: palette.placeholderText
                            }
                        }
                    }
                }
            }
            PlainTextField {
                objectName: field.modelData.textIdentifier
                visible: field.modelData.kind === "text"
                width: parent.width
                placeholderText: PlainTexts.title(field.modelData.placeholder)
                Accessible.name: placeholderText
                // From the card's model, so a row parked and rebuilt shows what Submit sends.
                text: card.values ? card.valueText(card.values.revision, field.modelData.id) : ""
                onTextEdited: card.values.setText(field.modelData.id, text)
            }
            PlainSwitch {
                objectName: "question-switch-" + field.modelData.id
                visible: field.modelData.kind === "toggle"
                width: parent.width
                text: field.modelData.title
                Accessible.name: text
                checked: card.values ? card.valueOn(card.values.revision, field.modelData.id) : false
                onToggled: card.values.setSwitch(field.modelData.id, checked)
            }
        }
    }
    Row {
        visible: !card.answered
        spacing: 8
        PlainButton {
            objectName: "question-submit"
            text: card.details.submitText || ""
            Accessible.name: text
            highlighted: true
            onClicked: card.submit()
        }
        PlainButton {
            objectName: "question-skip"
            text: card.details.skipText || ""
            Accessible.name: text
            onClicked: card.transcript.answerQuestion(card.promptId, card.values, false)
        }
    }
    ResolvedLine {
        objectName: "question-resolved"
        visible: card.answered
        text: card.details.resolution || ""
    }
    // One card of a window takes the key: the focused one, else the one nearest the focus.
    QuestionShortcut {
        id: shortcutTarget
        card: card
        open: !card.answered && card.visible
    }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: shortcutTarget.active
        onActivated: card.submit()
    }
}
