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
    // The message's selection, which takes the cells in as text blocks: a copy across the table
    // has its cells tab-separated, a row a line.
    property var selection: null
    property var transcript: null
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
                Rectangle {
                    required property var modelData
                    required property int index
                    width: view.cellWidth
                    height: headerCell.implicitHeight
                    color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.06)
                    SelectableText {
                        id: headerCell
                        objectName: "markdown-table-cell"
                        width: parent.width
                        padding: 6
                        text: parent.modelData
                        textFormat: TextEdit.RichText
                        font.bold: true
                        horizontalAlignment: view.alignment(parent.index)
                        selection: view.selection
                        selectionSeparator: parent.index === 0 ? "\n" : "\t"
                        transcript: view.transcript
                    }
                }
            }
            Repeater {
                model: {
                    const cells = [];
                    for (const row of (view.table.rowsHtml || []))
                        for (let c = 0; c < view.columns; ++c) cells.push(row[c] || "");
                    return cells;
                }
                Rectangle {
                    required property var modelData
                    required property int index
                    readonly property int column: index % Math.max(1, view.columns)
                    width: view.cellWidth
                    // A row's cells stand as tall as its tallest.
                    height: bodyCell.implicitHeight
                    color: "transparent"
                    border.color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.08)
                    SelectableText {
                        id: bodyCell
                        objectName: "markdown-table-cell"
                        width: parent.width
                        padding: 6
                        text: parent.modelData
                        textFormat: TextEdit.RichText
                        horizontalAlignment: view.alignment(parent.column)
                        selection: view.selection
                        selectionSeparator: parent.column === 0 ? "\n" : "\t"
                        transcript: view.transcript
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
