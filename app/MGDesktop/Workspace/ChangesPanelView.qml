import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// The changed files of the workspace beside the diff of all of them or of the one selected,
// fetched from the host every 4 seconds while shown.
Item {
    id: panel
    objectName: "changes-panel"
    required property HostModel host
    required property string workspaceId

    ChangesPanelModel {
        id: changes
        host: panel.host
        workspaceId: panel.workspaceId
        active: panel.visible
    }

    // A pane may be narrower than the list and the preview at their least: both give way
    // alike, and the list's first width leaves the preview its least, so the preview never runs
    // past the pane's edge.
    readonly property real squeeze: Math.min(1, Math.max(0, width - 8) / (180 + 240))

    SplitView {
        anchors.fill: parent
        ColumnLayout {
            SplitView.minimumWidth: 180 * panel.squeeze
            SplitView.preferredWidth: Math.min(240, Math.max(180 * panel.squeeze, panel.width - 8 - 240 * panel.squeeze))
            SplitView.maximumWidth: 400
            spacing: 0
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 8
                PlainLabel {
                    objectName: "changes-header"
                    title: changes.header
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                }
                PlainToolButton {
                    objectName: "changes-refresh"
                    text: "\u21bb"
                    Accessible.name: "Refresh"
                    ToolTip.text: "Refresh"
                    ToolTip.visible: hovered
                    onClicked: changes.refresh()
                }
            }
            ListView {
                objectName: "changes-file-list"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: changes.files
                delegate: ItemDelegate {
                    id: row
                    required property string path
                    required property string status
                    required property string statusColor
                    required property string additions
                    required property string deletions
                    objectName: "changed-file-" + path
                    width: ListView.view.width
                    highlighted: changes.selectedPath === path
                    Accessible.name: path
                    onClicked: changes.selectedPath = (changes.selectedPath === path ? "" : path)
                    contentItem: RowLayout {
                        spacing: 8
                        PlainLabel {
                            title: row.status
                            font.family: "monospace"
                            font.bold: true
                            font.pixelSize: 11
                            // On the selection's colour every text takes the selection's text colour.
                            color: row.highlighted ? row.palette.highlightedText
                                 : row.statusColor === "green" ? "#2e9d4a" : row.statusColor === "red" ? "#d0383b"
                                 : row.statusColor === "purple" ? "#8a4fd0" : "#d9822b"
                            Layout.preferredWidth: 22
                        }
                        PlainLabel {
                            title: row.path
                            elide: Text.ElideLeft
                            color: row.highlighted ? row.palette.highlightedText : row.palette.text
                            Layout.fillWidth: true
                        }
                        PlainLabel { title: row.additions; color: row.highlighted ? row.palette.highlightedText : "#2e9d4a" }
                        PlainLabel { title: row.deletions; color: row.highlighted ? row.palette.highlightedText : "#d0383b" }
                    }
                }
            }
        }
        Item {
            SplitView.minimumWidth: 240 * panel.squeeze
            SplitView.fillWidth: true
            UnifiedDiffView {
                anchors.fill: parent
                visible: changes.detail === "diff"
                lines: changes.lines
            }
            EmptyStateView {
                objectName: changes.detail === "error" ? "changes-error" : "changes-empty"
                anchors.fill: parent
                visible: changes.detail !== "diff"
                title: changes.detailTitle
                symbol: changes.detailSymbol
                message: changes.detailMessage
            }
        }
    }
}
