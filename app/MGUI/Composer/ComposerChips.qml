import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// The row above a composer's text: the waiting fork, panel events, replies, staged uploads and
// items being prepared. It takes no room when there is nothing to show. A staged image or video
// opens in the media viewer with the other staged ones.
ListView {
    id: row
    objectName: "composer-chips"
    required property ComposerChipsModel chips
    // The composer's text, where the keys go back when a chip's preview closes.
    property Item field: null
    orientation: ListView.Horizontal
    spacing: 8
    model: chips
    visible: count > 0
    implicitHeight: count > 0 ? 36 : 0
    height: implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    add: Transition {
        NumberAnimation { properties: "opacity"; from: 0; to: 1; duration: 200 }
        NumberAnimation { properties: "scale"; from: 0.85; to: 1; duration: 200; easing.type: Easing.OutQuad }
    }
    remove: Transition {
        NumberAnimation { properties: "opacity"; to: 0; duration: 200 }
        NumberAnimation { properties: "scale"; to: 0.85; duration: 200 }
    }
    displaced: Transition { NumberAnimation { properties: "x"; duration: 200; easing.type: Easing.OutQuad } }

    MediaViewerLoader { id: viewer; objectName: "composer-media-viewer"; host: row.chips.host }

    delegate: Loader {
        id: chip
        required property int index
        required property string kind
        required property string title
        required property string detail
        required property string state
        required property real progress
        required property string percentText
        required property string symbol
        required property bool canOpen
        required property string tooltip
        required property string identifier
        required property int attachmentCount
        required property string itemId
        required property var previewData
        required property var details
        required property string panelId
        y: Math.max(0, (row.height - height) / 2)
        sourceComponent: kind === "upload" ? uploadChip : kind === "preparing" ? preparingChip
                                                       : kind === "reply" ? replyChip
                                                       : kind === "fork" ? forkChip
                                                       : kind === "panelEvent" ? panelEventChip : noteChip
        Component {
            id: uploadChip
            PendingAttachmentChip {
                objectName: chip.identifier
                name: chip.title
                detail: chip.detail
                uploadState: chip.state
                progress: chip.progress
                percentText: chip.percentText
                symbol: chip.symbol
                canOpen: chip.canOpen
                previewKey: "staged:" + chip.itemId
                previewData: chip.previewData
                tooltip: chip.tooltip
                onRemove: row.chips.remove(chip.index)
                onOpen: {
                    const media = row.chips.openMedia(chip.index);
                    if (media) viewer.open(media);
                }
            }
        }
        Component {
            id: preparingChip
            PreparingAttachmentChip {
                objectName: chip.identifier
                kind: chip.title
                symbol: chip.symbol
            }
        }
        Component {
            id: replyChip
            ReplyChip {
                quote: chip.title
                text: chip.detail
                attachmentCount: chip.attachmentCount
                onOpen: row.chips.open(chip.index)
                onRemove: row.chips.remove(chip.index)
            }
        }
        Component {
            id: forkChip
            ForkChip {
                details: chip.details
                removable: true
                maximumWidth: row.width
                keysReturnTo: row.field
                PlainToolTip { visible: forkHover.hovered; text: chip.tooltip; delay: 600 }
                HoverHandler { id: forkHover }
                onRemove: row.chips.remove(chip.index)
            }
        }
        Component {
            id: panelEventChip
            PanelEventChip {
                host: row.chips.host
                panelId: chip.panelId
                summary: chip.title
                label: chip.detail
                removable: true
                onRemove: row.chips.remove(chip.index)
            }
        }
        Component {
            id: noteChip
            // Anything else that waits: its summary and a remove button.
            Rectangle {
                objectName: chip.identifier
                implicitWidth: noteRow.implicitWidth + 16
                implicitHeight: 30
                radius: 11
                color: Qt.rgba(palette.mid.r, palette.mid.g, palette.mid.b, 0.25)
                PlainToolTip { visible: noteHover.hovered; text: chip.tooltip; delay: 600 }
                HoverHandler { id: noteHover }
                Row {
                    id: noteRow
                    anchors.centerIn: parent
                    spacing: 6
                    Symbol { anchors.verticalCenter: parent.verticalCenter; name: chip.symbol; size: 14; color: palette.placeholderText }
                    PlainLabel { anchors.verticalCenter: parent.verticalCenter; title: chip.title; elide: Text.ElideMiddle; width: Math.min(implicitWidth, 220) }
                    ComposerActionButton {
                        objectName: chip.identifier + "-remove"
                        anchors.verticalCenter: parent.verticalCenter
                        title: ComposerText.remove
                        symbol: ComposerText.removeSymbol
                        implicitWidth: 16
                        implicitHeight: 16
                        onClicked: row.chips.remove(chip.index)
                    }
                }
            }
        }
    }
}
