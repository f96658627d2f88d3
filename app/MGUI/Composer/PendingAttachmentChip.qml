import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// One staged upload: its icon (an image's own picture once decoded), name and state line
// (progress, size or "Upload failed"), and a remove button. An image's or video's summary opens it
// in the media viewer.
Rectangle {
    id: chip
    property string name
    property string detail
    property string uploadState
    property real progress
    property string percentText
    property string symbol
    property bool canOpen
    // A picture's bytes held here and the key of its thumbnail; none for any other file.
    property string previewKey
    property var previewData
    property string tooltip
    signal remove()
    signal open()
    implicitWidth: content.implicitWidth + 12
    implicitHeight: 36
    radius: 11
    color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.25)
    Accessible.name: name
    Accessible.description: uploadState
    PlainToolTip { text: chip.tooltip; visible: hover.hovered }
    HoverHandler { id: hover }
    Row {
        id: content
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Row {
            id: summary
            objectName: "pending-attachment-open"
            spacing: 8
            Accessible.role: chip.canOpen ? Accessible.Button : Accessible.StaticText
            Accessible.name: chip.name
            Accessible.onPressAction: if (chip.canOpen) chip.open()
            TapHandler {
                enabled: chip.canOpen
                onTapped: chip.open()
            }
            HoverHandler { enabled: chip.canOpen; cursorShape: Qt.PointingHandCursor }
            Rectangle {
                objectName: "pending-attachment-tile"
                width: 28
                height: 28
                radius: 7
                clip: true
                color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.3)
                Symbol {
                    anchors.centerIn: parent
                    visible: thumb.status !== Image.Ready
                    name: chip.symbol
                    size: 16
                    color: chip.palette.placeholderText
                }
                ThumbnailPreload {
                    id: preview
                    // No byte count is read: the empty byte array of a chip without a picture
                    // comes as a buffer with no data, whose length getter throws.
                    attachmentId: chip.previewData ? chip.previewKey : ""
                    bytes: chip.previewData ? chip.previewData : new ArrayBuffer(0)
                    maxPixelSize: 56
                }
                Image {
                    id: thumb
                    objectName: "pending-attachment-thumbnail"
                    anchors.fill: parent
                    // Decoded off this thread already; the cache it is read from lives on this one.
                    source: preview.thumbnail
                    asynchronous: false
                    fillMode: Image.PreserveAspectCrop
                    sourceSize.width: 56
                    sourceSize.height: 56
                    opacity: status === Image.Ready ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 200 } }
                }
            }
            Column {
                width: 120
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                PlainLabel {
                    width: parent.width
                    title: chip.name
                    elide: Text.ElideMiddle
                    font.pixelSize: 11
                }
                Row {
                    visible: chip.uploadState === "uploading"
                    spacing: 6
                    UploadProgressBar { anchors.verticalCenter: parent.verticalCenter; progress: chip.progress }
                    PlainLabel {
                        width: 30
                        horizontalAlignment: Text.AlignRight
                        title: chip.percentText
                        font.pixelSize: 10
                        color: chip.palette.placeholderText
                    }
                }
                PlainLabel {
                    objectName: "pending-attachment-state"
                    visible: chip.uploadState !== "uploading"
                    title: chip.detail
                    font.pixelSize: 10
                    color: chip.uploadState === "failed" ? "red" : chip.palette.placeholderText
                }
            }
        }
        ComposerActionButton {
            objectName: "pending-attachment-remove"
            anchors.verticalCenter: parent.verticalCenter
            title: ComposerText.remove
            symbol: ComposerText.removeSymbol
            implicitWidth: 16
            implicitHeight: 16
            onClicked: chip.remove()
        }
    }
}
