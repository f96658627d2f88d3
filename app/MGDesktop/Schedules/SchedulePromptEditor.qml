import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The schedule's prompt, as a small composer: slash-command suggestions, the staged items, the
// paperclip and the text, and the composer's error, which a tap clears. Files dropped on it are
// staged; attachments upload to the draft's host. Submitting saves the schedule when it can.
Item {
    id: editorView
    objectName: "schedule-prompt-editor"
    property ScheduleEditorModel editor: null
    implicitHeight: body.implicitHeight
    implicitWidth: 400

    Loader {
        id: body
        width: parent.width
        active: editorView.editor !== null
        sourceComponent: Item {
            implicitHeight: column.implicitHeight
            AttachmentDrop {
                anchors.fill: parent
                composer: column.editor.composer
            }
        Column {
            id: column
            readonly property ScheduleEditorModel editor: editorView.editor
            readonly property var texts: editorView.editor.texts
            width: parent.width
            spacing: 8

            SlashCommandList {
                width: column.width
                suggestions: column.editor.suggestions
            }
            ComposerChips {
                width: column.width
                chips: column.editor.chips
            }
            Row {
                width: column.width
                spacing: 8
                AttachButton {
                    id: attach
                    objectName: "schedule-attach-button"
                    composer: column.editor.composer
                    symbol: "paperclip"
                }
                ComposerTextField {
                    width: column.width - attach.width - 8
                    composer: column.editor.composer
                    suggestions: column.editor.suggestions
                    prompt: column.texts.promptPlaceholder
                    identifier: "schedule-prompt-field"
                    onSubmit: column.editor.submit()
                }
            }
            PlainLabel {
                objectName: "schedule-prompt-error"
                visible: column.editor.composer.hasError
                text: column.editor.composer.error
                color: "red"
                font.pixelSize: 11
                wrapMode: Text.Wrap
                width: column.width
                TapHandler { onTapped: column.editor.composer.clearError() }
            }
        }
        }
    }
}
