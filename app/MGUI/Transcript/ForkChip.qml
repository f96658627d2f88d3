import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The fork context of a prompt as a chip: "Forked from … · n messages"; a click opens the
// preview of the copied messages. In the composer it also has a remove button.
Rectangle {
    id: chip
    objectName: "fork-chip"
    property var details: ({})
    property bool removable: false
    signal remove()
    implicitWidth: button.implicitWidth + 16 + (removable ? removeButton.width + 4 : 0)
    implicitHeight: button.implicitHeight + 8
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.08)
    AbstractButton {
        id: button
        objectName: "fork-preview-button"
        x: 8
        y: 4
        Accessible.name: chip.details.summary || ""
        // Also without messages: the preview then shows its summary line alone.
        onClicked: preview.open()
        contentItem: Row {
            spacing: 4
            Symbol { anchors.verticalCenter: parent.verticalCenter; name: chip.details.symbol || ""; size: 12; color: palette.text }
            PlainLabel { anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText; title: chip.details.summary || ""; font.pixelSize: 11; elide: Text.ElideRight }
        }
    }
    ToolButton {
        id: removeButton
        objectName: "fork-remove"
        visible: chip.removable
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 4
        width: 18
        height: 18
        padding: 0
        Accessible.name: ComposerText.remove
        ToolTip.text: ComposerText.remove
        ToolTip.visible: hovered
        contentItem: Symbol { name: "xmark.circle.fill"; size: 13; color: palette.placeholderText }
        onClicked: chip.remove()
    }
    Popup {
        id: preview
        objectName: "fork-preview"
        width: 480
        height: 520
        padding: 14
        ScrollView {
            anchors.fill: parent
            Column {
                width: preview.availableWidth
                spacing: 14
                PlainLabel { objectName: "fork-preview-summary"; textFormat: Text.PlainText; title: chip.details.summary || ""; font.bold: true }
                Repeater {
                    model: chip.details.messages || []
                    Column {
                        id: message
                        objectName: "fork-preview-message"
                        required property var modelData
                        width: preview.availableWidth
                        spacing: 4
                        PlainLabel { textFormat: Text.PlainText; title: message.modelData.sender; font.pixelSize: 11; font.bold: true; color: palette.placeholderText }
                        MarkdownDocument { id: document; text: message.modelData.text }
                        MarkdownView { width: parent.width; blocks: document.blocks }
                        Repeater {
                            model: message.modelData.attachments
                            Row {
                                required property var modelData
                                spacing: 4
                                Symbol { name: parent.modelData.symbol; size: 12; color: palette.placeholderText }
                                PlainLabel { textFormat: Text.PlainText; title: parent.modelData.name; font.pixelSize: 11; color: palette.placeholderText }
                            }
                        }
                    }
                }
            }
        }
    }
}
