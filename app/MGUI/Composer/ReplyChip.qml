import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A quoted reply waiting to be sent: its quote and text; clicking opens it for editing.
Rectangle {
    id: chip
    property string quote
    property string text
    property int attachmentCount
    signal open()
    signal remove()
    implicitWidth: content.implicitWidth + 16
    implicitHeight: 36
    radius: 12
    color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.25)
    Row {
        id: content
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        AbstractButton {
            objectName: "reply-chip"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: contentItem.implicitWidth
            implicitHeight: contentItem.implicitHeight
            Accessible.name: chip.quote
            onClicked: chip.open()
            contentItem: Row {
                spacing: 6
                Symbol { anchors.verticalCenter: parent.verticalCenter; name: ComposerText.replySymbol; size: 14; color: chip.palette.placeholderText }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1
                    PlainLabel {
                        width: Math.min(implicitWidth, 220)
                        text: chip.quote
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.italic: true
                        font.pixelSize: 11
                        color: chip.palette.placeholderText
                    }
                    PlainLabel {
                        visible: chip.text !== ""
                        width: Math.min(implicitWidth, 220)
                        text: chip.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: 11
                    }
                }
                Row {
                    visible: chip.attachmentCount > 0
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Symbol { name: ComposerText.paperclipSymbol; size: 10; color: chip.palette.placeholderText }
                    PlainLabel { title: chip.attachmentCount; font.pixelSize: 10; color: chip.palette.placeholderText }
                }
            }
        }
        ComposerActionButton {
            objectName: "reply-chip-remove"
            anchors.verticalCenter: parent.verticalCenter
            title: ComposerText.remove
            symbol: ComposerText.removeSymbol
            implicitWidth: 16
            implicitHeight: 16
            onClicked: chip.remove()
        }
    }
}
