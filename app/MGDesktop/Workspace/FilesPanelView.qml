import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI
import MossyGecko.Desktop

// The worktree's folders, listed as they are opened, beside the preview of the selected file.
Item {
    id: panel
    objectName: "files-panel"
    required property HostModel host
    required property string workspaceId
    required property string revealedPath

    FilesPanelModel {
        id: files
        host: panel.host
        workspaceId: panel.workspaceId
        revealedPath: panel.revealedPath
    }

    // A pane may be narrower than the list and the preview at their least: both give way
    // alike, and the list's first width leaves the preview its least, so the preview never runs
    // past the pane's edge.
    readonly property real squeeze: Math.min(1, Math.max(0, width - 8) / (180 + 240))

    SplitView {
        anchors.fill: parent
        ListView {
            objectName: "files-tree"
            SplitView.minimumWidth: 180 * panel.squeeze
            SplitView.preferredWidth: Math.min(240, Math.max(180 * panel.squeeze, panel.width - 8 - 240 * panel.squeeze))
            SplitView.maximumWidth: 420
            clip: true
            model: files.rows
            delegate: ItemDelegate {
                id: row
                required property string path
                required property string name
                required property bool isDirectory
                required property int depth
                required property bool expanded
                objectName: isDirectory ? "folder-" + path : "file-" + path
                width: ListView.view.width
                height: 26
                highlighted: !isDirectory && files.selectedPath === path
                Accessible.name: name
                leftPadding: 8 + depth * 16
                contentItem: RowLayout {
                    spacing: 6
                    PlainLabel { title: row.isDirectory ? (row.expanded ? "\u25be" : "\u25b8") : ""; Layout.preferredWidth: 10 }
                    Symbol { name: row.isDirectory ? "folder" : "doc"; size: 14; color: row.palette.text }
                    PlainLabel { title: row.name; elide: Text.ElideRight; Layout.fillWidth: true }
                }
                onClicked: row.isDirectory ? files.toggle(row.path) : files.select(row.path)
            }
        }
        Item {
            SplitView.minimumWidth: 240 * panel.squeeze
            SplitView.fillWidth: true
            EmptyStateView {
                anchors.fill: parent
                visible: files.preview === "none" || files.preview === "binary"
                title: files.previewTitle
                symbol: files.previewSymbol
                message: files.sizeText
            }
            ScrollView {
                objectName: "file-preview-text"
                anchors.fill: parent
                visible: files.preview === "text"
                clip: true
                PlainTextArea {
                    text: files.previewText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.NoWrap
                    font.family: "monospace"
                    font.pixelSize: 12
                    padding: 10
                    background: null
                }
            }
            Image {
                objectName: "file-preview-image"
                anchors.fill: parent
                anchors.margins: 16
                visible: files.preview === "image"
                source: files.preview === "image" ? files.imageUrl : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
        }
    }
}
