import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A table node in its card: column titles, a rule, then the rows; a table wider than the
// panel scrolls sideways inside the card. A table too large to draw whole shows its first rows
// and columns and a line counting the rest; past its first rows the body rows come a few a frame.
Rectangle {
    id: view
    property var fields: ({})
    readonly property var columns: fields.columns || []
    readonly property var rows: fields.rows || []
    // "row.column" of the cells drawn as rich text; every other cell is plain text.
    readonly property var richCells: fields.richCells || ({})
    readonly property int cellCount: fields.cellCount || 0
    readonly property var columnWidths: sizing.widths
    readonly property var columnOffsets: sizing.offsets
    readonly property real gridWidth: sizing.gridWidth
    implicitHeight: content.height + 24
    radius: 12
    color: Qt.darker(view.palette.window, 1.05)

    // Measured in the fonts the texts draw in: the titles in the style's, the cells in the
    // application's.
    Label { id: titleProbe; visible: false; font.weight: Font.DemiBold }
    Text { id: cellProbe; visible: false }
    PanelTableSizing {
        id: sizing
        titles: view.columns
        cells: view.fields.measure || []
        styledCells: view.fields.measureStyled || []
        count: view.cellCount
        titleFont: titleProbe.font
        cellFont: cellProbe.font
    }

    // Everything stands where bindings put it, not where a positioner's next pass will: a row
    // made by the incubator is drawn in the frame it comes in, and so is what moves for it.
    Item {
        id: content
        x: 12
        y: 12
        width: view.width - 24
        height: more.visible ? more.y + more.height : scroller.height
        Flickable {
            id: scroller
            objectName: view.gridWidth > width ? "panel-table-scroll" : ""
            width: parent.width
            height: grid.height + (bar.visible ? bar.height : 0)
            contentWidth: grid.width
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: view.gridWidth > width
            clip: true
            ScrollBar.horizontal: ScrollBar {
                id: bar
                policy: view.gridWidth > scroller.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                visible: policy === ScrollBar.AlwaysOn
            }
            Item {
                id: grid
                width: Math.max(view.gridWidth, scroller.width)
                height: body.y + body.height
                Item {
                    id: titles
                    width: view.gridWidth
                    height: childrenRect.height
                    Repeater {
                        model: view.cellCount
                        PlainLabel {
                            required property int index
                            objectName: "panel-table-title-" + index
                            x: view.columnOffsets[index] || 0
                            width: view.columnWidths[index] || 0
                            text: index < view.columns.length ? view.columns[index] : ""
                            wrapMode: Text.Wrap
                            font.weight: Font.DemiBold
                            opacity: 0.65
                        }
                    }
                }
                Rectangle {
                    id: rule
                    y: titles.height + 8
                    width: grid.width
                    height: 1
                    color: view.palette.mid
                }
                // Each body row is made by the incubator, a few a frame, and stands right under
                // the one above it; a row not made yet takes no room.
                Item {
                    id: body
                    y: rule.y + rule.height + 8
                    width: view.gridWidth
                    property var last: null
                    height: last ? last.y + last.height : 0
                    Repeater {
                        id: bodyRows
                        model: view.rows
                        // Delegates may come in any order: each is tied to its neighbours as it comes.
                        onItemAdded: (index, item) => {
                            item.above = index > 0 ? bodyRows.itemAt(index - 1) : null;
                            const below = bodyRows.itemAt(index + 1);
                            if (below) below.above = item;
                            if (index === view.rows.length - 1) body.last = item;
                        }
                        Item {
                            id: bodyRow
                            required property var modelData
                            required property int index
                            // The row above, untyped: its own properties are read.
                            property var above: null
                            readonly property bool placed: cells.status === Loader.Ready
                            y: above ? above.y + above.height + (above.height > 0 ? 8 : 0) : 0
                            width: view.gridWidth
                            // Untyped: the loaded row's own height is read.
                            readonly property var made: cells.item
                            height: placed && made ? made.height : 0
                            visible: placed
                            Loader {
                                id: cells
                                // The first rows, a few dozen cells, are made at once: a small
                                // table is whole in its first frame and nothing under it moves.
                                asynchronous: (bodyRow.index + 1) * view.cellCount > 48
                                // One row after the other, from the top: started all at once,
                                // the last would be made first and every row after it would push
                                // it down.
                                active: bodyRow.index === 0 || (bodyRow.above !== null && bodyRow.above.placed)
                                sourceComponent: Item {
                                    id: cellRow
                                    width: view.gridWidth
                                    height: childrenRect.height
                                    // The row's first baseline, the lowest of its cells': every
                                    // cell's first line stands on it, also one whose code or
                                    // fallback font reaches higher than the text's own.
                                    property real firstBaseline: 0
                                    // A cell as low as the row or lower sets it; one gone up
                                    // has the lowest of all found again.
                                    function settle(moved) {
                                        if (moved.firstBaseline >= firstBaseline) {
                                            firstBaseline = moved.firstBaseline;
                                            return;
                                        }
                                        let lowest = 0;
                                        for (let i = 0; i < cellRepeater.count; ++i) {
                                            const cell = cellRepeater.itemAt(i);
                                            if (cell) lowest = Math.max(lowest, cell.firstBaseline);
                                        }
                                        firstBaseline = lowest;
                                    }
                                    Repeater {
                                        id: cellRepeater
                                        model: view.cellCount
                                        onItemAdded: (index, item) => cellRow.settle(item)
                                        // A cell of plain text stays plain; a styled one is rich
                                        // text built from escaped parts.
                                        PlainText {
                                            id: tableCell
                                            required property int index
                                            readonly property bool rich: view.richCells[bodyRow.index + "." + index] === true
                                            readonly property string cell: index < bodyRow.modelData.length ? bodyRow.modelData[index] : ""
                                            objectName: "panel-table-cell-" + bodyRow.index + "-" + index
                                            x: view.columnOffsets[index] || 0
                                            readonly property real firstBaseline: rich ? sizing.styledBaseline(cell, width) : baselineOffset
                                            y: Math.round(cellRow.firstBaseline - firstBaseline)
                                            width: view.columnWidths[index] || 0
                                            wrapMode: Text.Wrap
                                            color: view.palette.text
                                            onFirstBaselineChanged: cellRow.settle(tableCell)
                                            textFormat: rich ? Text.RichText : Text.PlainText
                                            text: rich ? cell : PlainTexts.title(cell)
                                            onLinkActivated: (address) => TranscriptUi.openLink(address)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        PlainLabel {
            id: more
            objectName: "panel-table-more"
            y: scroller.height + 6
            visible: text !== ""
            width: parent.width
            text: view.fields.moreText || ""
            wrapMode: Text.Wrap
            opacity: 0.65
            font.pixelSize: 12
            Accessible.name: text
        }
    }
}
