import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A table node in its card: column titles, a rule, then the rows; a table wider than the
// panel scrolls sideways inside the card.
Rectangle {
    id: view
    property var fields: ({})
    readonly property var columns: fields.columns || []
    readonly property var rows: fields.rows || []
    readonly property int cellCount: Math.max(columns.length, rows.reduce((n, r) => Math.max(n, r.length), 0))
    implicitHeight: grid.height + 24
    radius: 12
    color: Qt.darker(view.palette.window, 1.05)
    Flickable {
        id: scroller
        objectName: grid.width > width ? "panel-table-scroll" : ""
        x: 12
        y: 12
        width: view.width - 24
        height: grid.height
        contentWidth: grid.width
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        interactive: grid.width > width
        clip: true
        ScrollBar.horizontal: ScrollBar { policy: grid.width > scroller.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
        // One grid for titles and cells, so a column's values stand under its title.
        Item {
            id: grid
            width: cells.width
            height: cells.height
            Grid {
                id: cells
                columns: Math.max(1, view.cellCount)
                columnSpacing: 16
                rowSpacing: 8
                Repeater {
                    model: view.cellCount
                    PlainLabel {
                        required property int index
                        objectName: "panel-table-title-" + index
                        text: index < view.columns.length ? view.columns[index] : ""
                        textFormat: Text.PlainText
                        font.weight: Font.DemiBold
                        opacity: 0.65
                        // Room for the rule under the titles.
                        bottomPadding: 9
                    }
                }
                Repeater {
                    model: view.rows.length * view.cellCount
                    Label {
                        required property int index
                        readonly property int row: Math.floor(index / view.cellCount)
                        readonly property int column: index % view.cellCount
                        readonly property var cells: view.rows[row]
                        objectName: "panel-table-cell-" + row + "-" + column
                        textFormat: Text.RichText
                        text: column < cells.length ? cells[column] : ""
                        onLinkActivated: (address) => TranscriptUi.openLink(address)
                    }
                }
            }
            Rectangle {
                y: titleMetrics.height + 8
                width: Math.max(grid.width, scroller.width)
                height: 1
                color: view.palette.mid
            }
            FontMetrics { id: titleMetrics; font.weight: Font.DemiBold }
        }
    }
}
