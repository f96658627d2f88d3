import QtQuick
import QtQuick.Controls
import MossyGecko.UI

// A table node in its card: column titles, a rule, then the rows; a table wider than the
// panel scrolls sideways inside the card. A table too large to draw whole shows its first rows
// and columns and a line counting the rest; the body rows come a few a frame.
Rectangle {
    id: view
    property var fields: ({})
    readonly property var columns: fields.columns || []
    readonly property var rows: fields.rows || []
    readonly property int cellCount: fields.cellCount || 0
    // Each column as wide as its widest text (titles in their weight), up to a bound past which
    // its cells wrap: every row's cells then stand under their titles, row by row.
    readonly property real widestColumn: 480
    readonly property var columnWidths: {
        const out = [];
        const widest = fields.widest || [];
        // Read so that the widths follow the labels' fonts: the measuring calls are not followed.
        void titleMetrics.font;
        void cellMetrics.font;
        for (let c = 0; c < cellCount; ++c) {
            const title = c < columns.length ? titleMetrics.advanceWidth(columns[c]) : 0;
            const cell = c < widest.length ? cellMetrics.advanceWidth(widest[c]) : 0;
            out.push(Math.min(widestColumn, Math.ceil(Math.max(title, cell, 12)) + 2));
        }
        return out;
    }
    readonly property real gridWidth: columnWidths.reduce((sum, w) => sum + w, 0) + 16 * Math.max(0, cellCount - 1)
    implicitHeight: content.height + 24
    radius: 12
    color: Qt.darker(view.palette.window, 1.05)

    // Measured in the fonts the labels draw in (the style's, not the application's).
    Label { id: titleProbe; visible: false; font.weight: Font.DemiBold }
    Label { id: cellProbe; visible: false }
    FontMetrics { id: titleMetrics; font: titleProbe.font }
    FontMetrics { id: cellMetrics; font: cellProbe.font }

    Column {
        id: content
        x: 12
        y: 12
        width: view.width - 24
        spacing: 6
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
            Column {
                id: grid
                width: Math.max(view.gridWidth, scroller.width)
                spacing: 8
                Row {
                    id: titles
                    spacing: 16
                    Repeater {
                        model: view.cellCount
                        PlainLabel {
                            required property int index
                            objectName: "panel-table-title-" + index
                            width: view.columnWidths[index] || 0
                            text: index < view.columns.length ? view.columns[index] : ""
                            wrapMode: Text.Wrap
                            font.weight: Font.DemiBold
                            opacity: 0.65
                        }
                    }
                }
                Rectangle {
                    width: grid.width
                    height: 1
                    color: view.palette.mid
                }
                // Each body row is made by the incubator, a few a frame.
                Repeater {
                    model: view.rows
                    Loader {
                        id: bodyRow
                        required property var modelData
                        required property int index
                        asynchronous: true
                        // A row made by the incubator can miss the positioners' first pass.
                        onLoaded: {
                            (item as Row).forceLayout();
                            grid.forceLayout();
                        }
                        sourceComponent: Row {
                            spacing: 16
                            Repeater {
                                model: view.cellCount
                                Label {
                                    required property int index
                                    objectName: "panel-table-cell-" + bodyRow.index + "-" + index
                                    width: view.columnWidths[index] || 0
                                    textFormat: Text.RichText
                                    wrapMode: Text.Wrap
                                    text: index < bodyRow.modelData.length ? bodyRow.modelData[index] : ""
                                    onLinkActivated: (address) => TranscriptUi.openLink(address)
                                }
                            }
                        }
                    }
                }
            }
        }
        PlainLabel {
            objectName: "panel-table-more"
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
