import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The expanded sub-agent above the tray's chips: its header with a stop button while it runs,
// and its own transcript's rows, drawn with the transcript's entry views, in an area of at most
// 320 points that keeps the newest in view.
Rectangle {
    id: detail
    objectName: "subagent-detail"
    required property SubagentTray tray
    // The chat's transcript model, for the rows' actions (cards, tool rows); none outside one.
    property var transcript: null
    // What the entry rows load, made once for all of them.
    TranscriptComponents { id: entryComponents }
    radius: 16
    color: Qt.rgba(0.69, 0.32, 0.87, 0.12)
    border.color: detail.palette.mid
    border.width: 0.5
    implicitHeight: column.implicitHeight + 24

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            ItemDelegate {
                objectName: "subagent-header"
                Accessible.name: detail.tray.detailTitle
                ToolTip.text: "Collapse"
                ToolTip.visible: hovered
                Layout.fillWidth: true
                onClicked: detail.tray.collapse()
                contentItem: RowLayout {
                    spacing: 8
                    Symbol { name: "person.2.wave.2"; size: 16; color: ChatLook.purple }
                    ColumnLayout {
                        spacing: 2
                        PlainLabel { title: detail.tray.detailTitle; font.bold: true }
                        PlainLabel {
                            visible: detail.tray.detailDescription !== ""
                            text: detail.tray.detailDescription
                            opacity: 0.7
                            font.pixelSize: 11
                            maximumLineCount: 2
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    Item { Layout.fillWidth: true }
                    PlainLabel { title: detail.tray.detailElapsed; font.pixelSize: 11; font.family: "monospace" }
                    Spinner {
                        visible: detail.tray.detailRunning
                        running: visible
                        implicitWidth: 16
                        implicitHeight: 16
                    }
                    PlainLabel {
                        visible: !detail.tray.detailRunning
                        title: detail.tray.detailStateText
                        opacity: 0.7
                        font.pixelSize: 11
                    }
                }
            }
            ToolButton {
                objectName: "subagent-stop"
                visible: detail.tray.detailRunning
                Accessible.name: "Stop"
                ToolTip.text: "Stop this sub-agent"
                ToolTip.visible: hovered
                implicitWidth: 28
                implicitHeight: 28
                contentItem: Symbol { name: "stop.circle"; size: 16; color: detail.palette.highlight }
                onClicked: detail.tray.stopExpanded()
            }
            ToolButton {
                objectName: "subagent-collapse"
                Accessible.name: "Collapse"
                implicitWidth: 28
                implicitHeight: 28
                contentItem: Symbol { name: "chevron.down"; size: 14; color: detail.palette.highlight }
                onClicked: detail.tray.collapse()
            }
        }
        ListView {
            id: rows
            clip: true
            spacing: 10
            model: detail.tray.detailRows
            verticalLayoutDirection: ListView.TopToBottom
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 320)
            onCountChanged: positionViewAtEnd()
            header: ColumnLayout {
                width: rows.width
                spacing: 6
                Spinner {
                    objectName: "subagent-earlier"
                    visible: detail.tray.showsEarlier
                    running: visible
                    implicitWidth: 16
                    implicitHeight: 16
                    Layout.alignment: Qt.AlignHCenter
                }
                PlainButton {
                    objectName: "subagent-earlier-retry"
                    visible: detail.tray.loadFailed
                    text: "Load earlier messages again"
                    Accessible.name: text
                    Layout.alignment: Qt.AlignHCenter
                    onClicked: detail.tray.retryLoad()
                }
                PlainLabel {
                    visible: detail.tray.detailEmptyText !== ""
                    title: detail.tray.detailEmptyText
                    opacity: 0.7
                }
            }
            // The sub-agent's entries in the transcript's own entry views: never the latest,
            // working or forkable row, and in no open group.
            delegate: ChatEntryView {
                required entryId
                required view
                required details
                required isStreaming
                required isThinking
                width: rows.width
                host: detail.tray.host
                transcript: detail.transcript
                components: entryComponents
            }
        }
    }
}
