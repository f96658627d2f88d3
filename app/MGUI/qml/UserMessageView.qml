import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A prompt of the person: a bubble on the trailing side holding its parts in order (text,
// images, files, fork context, panel events, mentions); declined and queued prompts dimmed.
Item {
    id: view
    objectName: details.identifier || "user-message"
    property var details: ({})
    property HostModel host: null
    property var transcript: null
    property bool isQueued: false
    property bool isDeclined: false
    implicitHeight: bubble.height
    opacity: isQueued || isDeclined ? 0.5 : 1

    Rectangle {
        id: bubble
        anchors.right: parent.right
        width: Math.min(view.width - 80, Math.max(parts.implicitWidth, 20) + 28)
        height: parts.height + 20
        radius: 18
        color: Qt.rgba(palette.highlight.r, palette.highlight.g, palette.highlight.b, 0.25)
        Column {
            id: parts
            x: 14
            y: 10
            width: bubble.width - 28
            spacing: 8
            Row {
                visible: view.isDeclined
                spacing: 4
                Symbol { name: "hand.raised"; size: 12; color: palette.placeholderText }
                Label { text: TranscriptUi.text("declined"); font.pixelSize: 11; color: palette.placeholderText }
            }
            Repeater {
                model: view.details.parts || []
                Loader {
                    id: part
                    required property var modelData
                    width: parts.width
                    sourceComponent: {
                        switch (modelData.kind) {
                        case "image": return image;
                        case "file": return file;
                        case "fork": return fork;
                        case "friendMention": return mention;
                        case "panelEvent": return null;
                        default: return text;
                        }
                    }
                    Component {
                        id: text
                        SelectableText {
                            width: Math.min(implicitWidth, part.width)
                            text: part.modelData.text
                            transcript: view.transcript
                        }
                    }
                    Component {
                        id: image
                        AttachmentImageView {
                            host: view.host
                            transcript: view.transcript
                            attachmentId: part.modelData.attachmentId
                            maxHeight: 220
                            maxWidth: part.width
                        }
                    }
                    Component {
                        id: file
                        AttachmentFileView {
                            host: view.host
                            attachmentId: part.modelData.attachmentId
                        }
                    }
                    Component {
                        id: fork
                        ForkChip { details: part.modelData }
                    }
                    Component {
                        id: mention
                        Label { textFormat: Text.PlainText; text: "@" + part.modelData.handle; color: palette.highlight }
                    }
                }
            }
        }
    }
}
