import QtQuick
import QtQuick.Controls
import MossyGecko.UI
import MossyGecko.Desktop

// Every bundled symbol with its name, in the window's text colour, to check the drawings.
ApplicationWindow {
    id: window
    objectName: "symbols-window"
    required property AppModel appModel
    title: "Symbols"
    width: 1100
    height: 760
    visible: true

    GridView {
        id: grid
        objectName: "symbols-grid"
        anchors.fill: parent
        anchors.margins: 12
        cellWidth: 136
        cellHeight: 64
        model: Symbols.names
        delegate: Column {
            id: cell
            required property string modelData
            width: grid.cellWidth
            spacing: 4
            Symbol {
                objectName: "symbol-" + cell.modelData
                anchors.horizontalCenter: parent.horizontalCenter
                name: cell.modelData
                size: 24
                color: window.palette.text
            }
            PlainLabel {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideMiddle
                font.pixelSize: 10
                title: cell.modelData
            }
        }
    }
}
