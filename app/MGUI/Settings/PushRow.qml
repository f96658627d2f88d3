import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MossyGecko.UI

// A row that opens a further page: its label, then a chevron; a click anywhere on it pushes.
ItemDelegate {
    id: row
    property string label
    Accessible.name: label
    contentItem: RowLayout {
        spacing: 8
        PlainLabel { title: row.label; Layout.fillWidth: true }
        Symbol { name: "chevron.right"; size: 10; color: row.palette.placeholderText; Accessible.ignored: true }
    }
}
