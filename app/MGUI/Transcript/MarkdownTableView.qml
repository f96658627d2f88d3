import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A Markdown table: the header row in bold, then the body rows; a table the block model flags
// as wide scrolls sideways instead of squeezing its columns. A table too large to draw whole
// shows its first rows and columns and a line counting the rest.
Flickable {
    id: view
    objectName: "markdown-table"
    property var table: ({})
    readonly property int columns: (table.headerHtml || []).length
    readonly property real cellWidth: table.isWide ? 200 : Math.max(60, width / Math.max(1, columns))
    implicitHeight: content.height
    height: content.height
    contentWidth: content.width
    contentHeight: content.height
    clip: true
    interactive: contentWidth > width
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.horizontal: ScrollBar { policy: view.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

    function alignment(column) {
        const a = (view.table.alignments || [])[column];
        return a === "center" ? Text.AlignHCenter : a === "right" ? Text.AlignRight : Text.AlignLeft;
    }

    Column {
        id: content
        spacing: 4
        Grid {
            id: grid
            columns: Math.max(1, view.columns)
            rowSpacing: 0
            columnSpacing: 0
            Repeater {
                model: view.table.headerHtml || []
                Label {
                    required property var modelData
                    required property int index
                    width: view.cellWidth
                    padding: 6
                    text: modelData
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    font.bold: true
                    horizontalAlignment: view.alignment(index)
                    background: Rectangle { color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.06) }
                }
            }
            Repeater {
                model: {
                    const cells = [];
                    for (const row of (view.table.rowsHtml || []))
                        for (let c = 0; c < view.columns; ++c) cells.push(row[c] || "");
                    return cells;
                }
                Label {
                    required property var modelData
                    required property int index
                    width: view.cellWidth
                    padding: 6
                    text: modelData
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    horizontalAlignment: view.alignment(index % Math.max(1, view.columns))
                    onLinkActivated: (link) => TranscriptUi.openLink(link)
                    background: Rectangle {
                        color: "transparent"
                        border.color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.08)
                    }
                }
            }
        }
        Label {
            objectName: "markdown-table-more"
            visible: text !== ""
            leftPadding: 6
            text: view.table.moreText || ""
            textFormat: Text.PlainText
            color: palette.placeholderText
            font.pixelSize: 12
            Accessible.name: text
        }
    }
}
