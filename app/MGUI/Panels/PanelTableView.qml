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
        Column {
            id: grid
            spacing: 8
            Row {
                spacing: 16
                Repeater {
                    model: view.columns
                    PlainLabel {
                        required property string modelData
                        title: modelData
                        font.weight: Font.DemiBold
                        opacity: 0.65
                    }
                }
            }
            Rectangle { width: Math.max(grid.width, scroller.width); height: 1; color: view.palette.mid }
            Repeater {
                model: view.rows
                Row {
                    required property var modelData
                    spacing: 16
                    Repeater {
                        model: parent.modelData
                        Label {
                            required property string modelData
                            textFormat: Text.RichText
                            text: modelData
                            onLinkActivated: (address) => TranscriptUi.openLink(address)
                        }
                    }
                }
            }
        }
    }
}
