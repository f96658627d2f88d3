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
    // Where the keys go when the preview closes (the composer's text); else back where they were.
    property Item keysReturnTo: null
    signal remove()
    // The room the chip may take (the composer's chip row, the prompt's width): a long source
    // title is cut on its one line there, so the remove button stays in view.
    property real maximumWidth: Infinity
    readonly property real removeSpace: removable ? removeButton.width + 4 : 0
    // From the text's own width, not the button's: that one follows the room the chip gives it.
    implicitWidth: 16 + branch.width + 4 + summary.implicitWidth + removeSpace
    implicitHeight: button.implicitHeight + 8
    // Never below 0, though the room may be while its screen is first laid out: a list row
    // whose first item grows from a negative width moves it that far off its start.
    width: Math.max(0, Math.min(implicitWidth, maximumWidth))
    height: implicitHeight
    radius: height / 2
    color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.08)
    AbstractButton {
        id: button
        objectName: "fork-preview-button"
        x: 8
        y: 4
        width: Math.max(0, chip.width - 16 - chip.removeSpace)
        padding: 0
        Accessible.name: chip.details.summary || ""
        // Also without messages: the preview then shows its summary line alone.
        onClicked: preview.open()
        // Declared as a child and then named the content, so that the chip's widths can read its
        // parts by id (an object written inside the deferred property could not hold ids).
        contentItem: chipRow
        Row {
            id: chipRow
            spacing: 4
            Symbol { id: branch; anchors.verticalCenter: parent.verticalCenter; name: chip.details.symbol || ""; size: 12; color: palette.text }
            PlainLabel {
                id: summary
                objectName: "fork-chip-summary"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                title: chip.details.summary || ""
                font.pixelSize: 11
                elide: Text.ElideRight
                maximumLineCount: 1
                width: Math.min(implicitWidth, Math.max(0, button.width - branch.width - 4))
            }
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
        // Below the chip when it fits there, else above it when that fits, else on the larger
        // side at the height that side has; the content scrolls in what is left.
        readonly property real margin: 8
        readonly property real ideal: 520
        width: Math.min(480, Overlay.overlay ? Overlay.overlay.width - 2 * margin : 480)
        height: ideal
        margins: margin
        padding: 14
        // It takes the keys while open, so that Escape closes it, and gives them back after.
        focus: true
        property Item returnsFocusTo: null
        onAboutToShow: {
            returnsFocusTo = chip.keysReturnTo || chip.Window.activeFocusItem;
            place();
        }
        onClosed: {
            if (returnsFocusTo) returnsFocusTo.forceActiveFocus();
            returnsFocusTo = null;
        }
        // Placed again in every frame while it is open: the window may shrink under it, or the
        // chip move with its row, after it opened.
        Connections {
            target: preview.visible ? chip.Window.window : null
            function onAfterAnimating() { preview.place() }
        }
        function place() {
            const overlay = Overlay.overlay;
            if (!overlay) return;
            const top = chip.mapToItem(overlay, 0, 0).y;
            const below = overlay.height - top - chip.height - 4 - margin;
            const above = top - 4 - margin;
            const downward = below >= ideal || (above < ideal && below >= above);
            height = Math.max(0, Math.min(ideal, downward ? below : above));
            y = downward ? chip.height + 4 : -height - 4;
        }
        ScrollView {
            anchors.fill: parent
            Column {
                width: preview.availableWidth
                spacing: 14
                // A long source title wraps inside the preview rather than running past its edge.
                PlainLabel {
                    objectName: "fork-preview-summary"
                    width: preview.availableWidth
                    textFormat: Text.PlainText
                    title: chip.details.summary || ""
                    font.bold: true
                    wrapMode: Text.Wrap
                }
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
