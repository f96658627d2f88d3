import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The sheet in which a reply to a quoted passage is written: the quote, the reply's own chips and
// text, attach, Cancel and Save. Files dropped on it go with the reply.
Item {
    id: sheet
    objectName: "reply-draft-view"
    property ReplyDraft draft: null
    property ComposerModel composer: null
    readonly property ComposerModel replyComposer: draft ? draft.composer : null
    implicitWidth: 520
    implicitHeight: column.implicitHeight + 40

    readonly property ComposerChipsModel replyChips: ComposerChipsModel {}
    onReplyComposerChanged: {
        sheet.replyChips.setComposer(replyComposer);
        if (replyComposer) field.editor.forceActiveFocus();
    }

    Column {
        id: column
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 14
        PlainLabel { title: ComposerText.replyTitle; font.bold: true; font.pixelSize: 15 }
        ReplyQuoteView { width: parent.width; quote: sheet.draft ? sheet.draft.quote : "" }
        Rectangle {
            width: parent.width
            implicitHeight: box.implicitHeight + 24
            height: implicitHeight
            radius: 14
            color: Qt.rgba(sheet.palette.mid.r, sheet.palette.mid.g, sheet.palette.mid.b, 0.12)
            Column {
                id: box
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                ComposerChips { width: parent.width; chips: sheet.replyChips }
                ComposerTextField {
                    id: field
                    width: parent.width
                    composer: sheet.replyComposer
                    prompt: ComposerText.replyPlaceholder
                    identifier: "reply-field"
                    onSubmit: if (sheet.composer) sheet.composer.saveReplyDraft()
                }
                Row {
                    width: parent.width
                    spacing: 12
                    AttachButton {
                        objectName: "reply-attach-button"
                        anchors.verticalCenter: parent.verticalCenter
                        composer: sheet.replyComposer
                    }
                    Item { width: Math.max(0, parent.width - 24 - cancel.width - save.width - 36); height: 1 }
                    PlainButton {
                        id: cancel
                        objectName: "reply-cancel"
                        text: ComposerText.cancel
                        onClicked: if (sheet.composer) sheet.composer.cancelReplyDraft()
                    }
                    PlainButton {
                        id: save
                        objectName: "reply-save"
                        text: ComposerText.save
                        highlighted: true
                        enabled: sheet.replyComposer !== null && sheet.replyComposer.canSend
                        onClicked: sheet.composer.saveReplyDraft()
                    }
                }
            }
        }
    }
    AttachmentDrop {
        anchors.fill: parent
        composer: sheet.replyComposer
    }
}
