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
    // What the message's attachments may fetch (see TranscriptRow).
    property int mediaReach: 2
    // Where its fork preview gives the keys back (the chat's composer).
    property Item keysReturnTo: null
    implicitHeight: bubble.height
    readonly property real maxPartWidth: Math.max(view.width - 108, 40)
    opacity: isQueued || isDeclined ? 0.5 : 1

    Rectangle {
        id: bubble
        anchors.right: parent.right
        width: Math.max(parts.implicitWidth, 20) + 28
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
                PlainLabel { title: TranscriptUi.text("declined"); font.pixelSize: 11; color: palette.placeholderText }
            }
            Repeater {
                model: view.details.parts || []
                Loader {
                    id: part
                    required property var modelData
                    // Each part is as wide as it wants up to the row's limit; the column, and so
                    // the bubble, is as wide as the widest part. The height is bound too: left to
                    // the loader, it misses the part's new height while that width settles and
                    // keeps a stale one (a prompt laid out narrow first stayed screen-tall).
                    width: Math.min(implicitWidth, view.maxPartWidth)
                    height: implicitHeight
                    sourceComponent: {
                        switch (modelData.kind) {
                        case "image": return image;
                        case "file": return file;
                        case "fork": return fork;
                        case "friendMention": return mention;
                        case "panelEvent": return panelEvent;
                        default: return text;
                        }
                    }
                    Component {
                        id: text
                        // The bubble is as wide as the text's longest line, up to the row: a
                        // wrapping text's own implicit width follows its width, so it is measured
                        // unwrapped.
                        Item {
                            implicitWidth: natural.implicitWidth + 2
                            implicitHeight: body.implicitHeight
                            PlainText {
                                id: natural
                                visible: false
                                title: part.modelData.text
                                textFormat: Text.PlainText
                                font: body.font
                            }
                            SelectableText {
                                id: body
                                objectName: "user-message-text"
                                width: parent.width
                                text: part.modelData.text
                                transcript: view.transcript
                            }
                        }
                    }
                    Component {
                        id: image
                        AttachmentImageView {
                            host: view.host
                            transcript: view.transcript
                            attachmentId: part.modelData.attachmentId
                            reach: view.mediaReach
                            maxHeight: 220
                            maxWidth: view.maxPartWidth
                        }
                    }
                    Component {
                        id: file
                        // A file line, or the video itself once its record says it is one.
                        Item {
                            implicitWidth: line.isVideo ? inline.implicitWidth : line.implicitWidth
                            implicitHeight: line.isVideo ? inline.implicitHeight : line.implicitHeight
                            AttachmentFileView {
                                id: line
                                visible: !isVideo
                                host: view.host
                                attachmentId: part.modelData.attachmentId
                            }
                            Loader {
                                id: inline
                                active: line.isVideo
                                sourceComponent: AttachmentVideoView {
                                    host: view.host
                                    transcript: view.transcript
                                    attachmentId: part.modelData.attachmentId
                                    sourceId: part.modelData.attachmentId
                                    reach: view.mediaReach
                                }
                            }
                        }
                    }
                    Component {
                        id: fork
                        ForkChip { details: part.modelData; maximumWidth: view.maxPartWidth; keysReturnTo: view.keysReturnTo }
                    }
                    Component {
                        id: panelEvent
                        PanelEventChip { host: view.host; panelId: part.modelData.panelId; summary: part.modelData.summary; label: part.modelData.label }
                    }
                    Component {
                        id: mention
                        FriendMentionChip { summary: part.modelData.summary; help: part.modelData.help }
                    }
                }
            }
        }
    }
}
