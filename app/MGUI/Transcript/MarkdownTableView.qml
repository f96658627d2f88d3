import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A Markdown table: the header row in bold, then the body rows; a table the block model flags
// as wide scrolls sideways instead of squeezing its columns. A table too large to draw whole
// shows its first rows and columns and a line counting the rest. The body rows come a few a
// frame, each in its own row of cells.
Flickable {
    id: view
    objectName: "markdown-table"
    property var table: ({})
    // The message's selection, which takes the cells in as text blocks: a copy across the table
    // has its cells tab-separated, a row a line.
    property var selection: null
    // The reply's top-level block the table stands in, for the selection.
    property int selectionBlock: -1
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

    // The tallest cell of a row: every cell box takes it, so a wrapped cell's neighbours reach
    // down to the row's end. Untyped, as the boxes' own property is unknown to the linter.
    function tallest(cells) {
        let h = 0;
        for (let i = 0; i < cells.length; ++i) h = Math.max(h, cells[i].cellHeight || 0);
        return h;
    }

    function alignment(column) {
        const a = (view.table.alignments || [])[column];
        return a === "center" ? Text.AlignHCenter : a === "right" ? Text.AlignRight : Text.AlignLeft;
    }

    Column {
        id: content
        spacing: 4
        Column {
            Row {
                id: headerRow
                objectName: "markdown-table-header"
                Repeater {
                    model: view.table.headerHtml || []
                    Rectangle {
                        required property var modelData
                        required property int index
                        readonly property real cellHeight: headerCell.implicitHeight
                        width: view.cellWidth
                        height: view.tallest(headerRow.children)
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
                            selectionBlock: view.selectionBlock
                            transcript: view.transcript
                        }
                    }
                }
            }
            // Each body row is made by the incubator, a few a frame: thousands of cells made in
            // one frame held the window for half a second. Every cell has its column's width, so
            // the rows still line up under the header.
            Repeater {
                model: view.table.rowsHtml || []
                Loader {
                    id: bodyRow
                    required property var modelData
                    asynchronous: true
                    // The borders of a row's cells under all of its texts: a border between
                    // two texts kept each cell apart from its neighbours when the renderer
                    // batches what it draws, and thousands of cells took thousands of batches,
                    // whose buffers the renderer keeps for the window's life.
                    sourceComponent: Item {
                        id: bodyCells
                        objectName: "markdown-table-row"
                        width: cellTexts.width
                        height: cellTexts.height
                        Row {
                            Repeater {
                                model: view.columns
                                Rectangle {
                                    objectName: "markdown-table-cell-border"
                                    width: view.cellWidth
                                    height: bodyCells.height
                                    color: "transparent"
                                    border.color: Qt.rgba(palette.text.r, palette.text.g, palette.text.b, 0.08)
                                }
                            }
                        }
                        Row {
                            id: cellTexts
                            Repeater {
                                model: view.columns
                                Item {
                                    required property int index
                                    readonly property real cellHeight: bodyCell.implicitHeight
                                    width: view.cellWidth
                                    height: view.tallest(cellTexts.children)
                                    SelectableText {
                                        id: bodyCell
                                        objectName: "markdown-table-cell"
                                        width: parent.width
                                        padding: 6
                                        text: bodyRow.modelData[parent.index] || ""
                                        textFormat: TextEdit.RichText
                                        horizontalAlignment: view.alignment(parent.index)
                                        selection: view.selection
                                        selectionSeparator: parent.index === 0 ? "\n" : "\t"
                                        selectionBlock: view.selectionBlock
                                        transcript: view.transcript
                                    }
                                }
                            }
                        }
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
